// Merging 12 model parts of 500 vertices each (6,000 in all, neighbours
// sharing an edge) beside a memcpy of the merged arrays and beside a
// position-hash merge that gives the same indices. A scratch refill plus a
// 20-transform frame on 2,000 vertices beside a memcpy of the vertices.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cachebuilder/AnimFileWriter.h"
#include "tarnwick/morvith3/model/AnimFrameSet.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/model/Skeleton.h"

namespace {

using namespace mrth::tarnwick;

// Sizes of the grid parts. The loops in GridPart and the face indices both rely on vertices being
// stored row by row, Columns to a row.
constexpr std::int32_t PartCount = 12;
constexpr std::int32_t Columns = 25;  // 25 × 20 = 500 vertices a part
constexpr std::int32_t Rows = 20;
constexpr std::int32_t Spacing = 16;

// Part p covers columns 24p … 24p + 24: its first column is the previous
// part's last.
std::shared_ptr<const ModelData> GridPart(std::int32_t p) {
    auto data = std::make_shared<ModelData>();
    for (std::int32_t r = 0; r < Rows; ++r) {
        for (std::int32_t c = 0; c < Columns; ++c) {
            data->m_vertexX.push_back(((Columns - 1) * p + c) * Spacing);
            // Heights run from 0 down to -39 and repeat with the remainder, so the surface is
            // uneven rather than flat.
            data->m_vertexY.push_back(-((c * 7 + r * 3) % 40));
            data->m_vertexZ.push_back(r * Spacing);
        }
    }
    data->m_vertexCount = Columns * Rows;
    // Both loops stop one short of the edge, because each cell reaches one row down and one column
    // right. The last cell starts at v = 18 * 25 + 23 = 473 and its far corner is 499, the last
    // vertex.
    for (std::int32_t r = 0; r + 1 < Rows; ++r) {
        for (std::int32_t c = 0; c + 1 < Columns; ++c) {
            const std::int32_t v = r * Columns + c;
            // Each cell is cut into two triangles along the diagonal from v + 1 to v + Columns.
            // Cell 0 gives (0, 1, 25) and (1, 26, 25). A part has 19 * 24 * 2 = 912 faces.
            for (const auto& [a, b, d] : {std::array{v, v + 1, v + Columns},
                                          std::array{v + 1, v + Columns + 1, v + Columns}}) {
                data->m_faceA.push_back(a);
                data->m_faceB.push_back(b);
                data->m_faceC.push_back(d);
            }
        }
    }
    data->m_faceCount = static_cast<std::int32_t>(data->m_faceA.size());
    // One colour entry per face, so this has to come after the face count is known.
    data->m_faceColours =
        makeSharedVector<std::uint16_t>(static_cast<std::size_t>(data->m_faceCount), 0x1234);
    data->m_priority = 5;
    return data;
}

// Built on the first call and kept until the process ends, so the benchmarks that call this all
// merge the same parts.
const std::vector<std::shared_ptr<const ModelData>>& Parts() {
    static const std::vector<std::shared_ptr<const ModelData>> parts = [] {
        std::vector<std::shared_ptr<const ModelData>> built;
        for (std::int32_t p = 0; p < PartCount; ++p) built.push_back(GridPart(p));
        return built;
    }();
    return parts;
}

// The merged model is released at the end of each iteration, so its allocation and freeing are
// part of the measured time. One item is one whole merge, not a vertex or a face.
void BM_Merge(benchmark::State& state) {
    std::int32_t vertices = 0;
    for (auto _ : state) {
        const std::shared_ptr<ModelData> merged = ModelData::merge(Parts());
        vertices = merged->m_vertexCount;
        benchmark::DoNotOptimize(merged.get());
    }
    state.counters["vertices"] = vertices;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The same indices through a hash of positions: the cost of the merge's
// output without its linear search.
void BM_HashMergeReference(benchmark::State& state) {
    struct Position {
        std::int32_t x, y, z;
        bool operator==(const Position&) const = default;
    };
    // Each coordinate passes through uint32 first, so a negative height is not sign-extended when
    // widened to size_t. Collisions cost only time, since equality compares all three coordinates.
    struct PositionHash {
        std::size_t operator()(const Position& p) const {
            return (std::size_t(std::uint32_t(p.x)) * 73856093u) ^
                   (std::size_t(std::uint32_t(p.y)) * 19349663u) ^
                   (std::size_t(std::uint32_t(p.z)) * 83492791u);
        }
    };
    // Merged once before the loop, so the reference result adds nothing to the timing.
    const std::shared_ptr<ModelData> expected = ModelData::merge(Parts());
    std::vector<std::int32_t> faceA, faceB, faceC, xs, ys, zs;
    std::unordered_map<Position, std::int32_t, PositionHash> seen;
    for (auto _ : state) {
        // The containers outlive the iterations. Clearing the vectors keeps their capacity, so
        // after the first pass they no longer grow, whereas BM_Merge makes a new model each time.
        seen.clear();
        faceA.clear();
        faceB.clear();
        faceC.clear();
        xs.clear();
        ys.clear();
        zs.clear();
        const auto find = [&](const ModelData& part, std::int32_t v) {
            const auto at = static_cast<std::size_t>(v);
            const Position p{part.m_vertexX[at], part.m_vertexY[at], part.m_vertexZ[at]};
            // The number of positions kept so far is offered as the new index. A new position
            // takes it and is appended; a known one returns its earlier index and adds nothing.
            // The first two faces, (0, 1, 25) and (1, 26, 25), become (0, 1, 2) and (1, 3, 2).
            const auto [it, added] = seen.try_emplace(p, static_cast<std::int32_t>(xs.size()));
            if (added) {
                xs.push_back(p.x);
                ys.push_back(p.y);
                zs.push_back(p.z);
            }
            return it->second;
        };
        // Indices are given out in order of first use, so this order of parts, faces and corners
        // A, B, C decides the numbering. Changing it would break the comparison with the merge
        // below.
        for (const auto& part : Parts()) {
            for (std::size_t f = 0; f < static_cast<std::size_t>(part->m_faceCount); ++f) {
                faceA.push_back(find(*part, part->m_faceA[f]));
                faceB.push_back(find(*part, part->m_faceB[f]));
                faceC.push_back(find(*part, part->m_faceC[f]));
            }
        }
        benchmark::DoNotOptimize(faceC.data());
    }
    // Compares the last iteration's result, outside the timing. A difference in the first corners
    // or the x coordinates marks the run as failed.
    if (faceA != expected->m_faceA || xs != expected->m_vertexX)
        state.SkipWithError("the hash merge gives other indices");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// A copy of the merged model's vertex and face arrays.
void BM_MemcpyMergedArrays(benchmark::State& state) {
    const std::shared_ptr<ModelData> merged = ModelData::merge(Parts());
    // These point into the merged model, which must stay alive for the whole loop. All six hold
    // 32-bit values, hence the 4 bytes per element in the copy.
    const std::vector<std::int32_t>* arrays[] = {&merged->m_vertexX, &merged->m_vertexY,
                                                 &merged->m_vertexZ, &merged->m_faceA,
                                                 &merged->m_faceB,   &merged->m_faceC};
    std::vector<std::vector<std::int32_t>> targets;
    // Targets get their full size here, so the loop times copying and no allocation.
    for (const auto* array : arrays) targets.emplace_back(array->size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < std::size(arrays); ++i)
            std::memcpy(targets[i].data(), arrays[i]->data(), arrays[i]->size() * 4);
        benchmark::DoNotOptimize(targets.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy calls.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The group index is v / 100, so AnimatedVertices must not exceed 100 * FrameTransforms, or the
// constructor would write past the last group.
constexpr std::int32_t AnimatedVertices = 2000;
constexpr std::int32_t FrameTransforms = 20;

// 2,000 vertices in 20 label groups of 100; a frame of 20 transforms
// (origin, translate, rotate, scale in turn), each on one group.
struct AnimatedModel {
    std::shared_ptr<Model> model = Model::create();
    AnimFrameSet frames;

    AnimatedModel() {
        model->m_vertexCount = AnimatedVertices;
        model->m_vertexGroups = std::make_shared<std::vector<std::vector<std::int32_t>>>(
            static_cast<std::size_t>(FrameTransforms));
        // Vertices lie in rows of 50. Vertex 123 gets x = 23 * 8 = 184, y = -16 and z = 4 * 5 =
        // 20, and goes into group 1.
        for (std::int32_t v = 0; v < AnimatedVertices; ++v) {
            model->m_vertexX.push_back(v % 50 * 8);
            model->m_vertexY.push_back(-(v / 50) * 8);
            model->m_vertexZ.push_back(v % 7 * 5);
            (*model->m_vertexGroups)[static_cast<std::size_t>(v / 100)].push_back(v);
        }
        mrth::test::SkeletonRecord skeleton;
        mrth::test::FrameRecord frame{1, {}, {}};
        // Transform t has type t % 4 and names the single label t, so the four types occur five
        // times each and every group is moved once. Each adds one flag and three values; t = 5
        // adds 8, 15 and 105.
        for (std::int32_t t = 0; t < FrameTransforms; ++t) {
            skeleton.types.push_back(static_cast<std::uint8_t>(t % 4));
            skeleton.labels.push_back({static_cast<std::uint8_t>(t)});
            frame.flags.push_back(7);
            for (const std::int32_t value : {3 + t, 20 - t, 100 + t}) frame.values.push_back(value);
        }
        auto decoded = std::make_shared<Skeleton>();
        std::string error;
        (void)decoded->decode(1, mrth::test::EncodeSkeleton(skeleton), error);
        // A single frame is enough, because the benchmark animates with index 0 only. The skeleton
        // is decoded before it, since the frame's decode takes it as an argument.
        frames.m_frames.resize(1);
        (void)frames.m_frames[0].decode(mrth::test::EncodeFrame(frame), decoded, error);
    }
};

// The refill is timed together with the animation, because animate works on the model that the
// refill returns. Building the source model and decoding the frame happen before the loop.
void BM_RefillAndFrame(benchmark::State& state) {
    AnimatedModel animated;
    for (auto _ : state) {
        const std::shared_ptr<Model> scratch =
            animated.model->toSharedSequenceModel(AlphaSharing::Shared);
        scratch->animate(animated.frames, 0);
        benchmark::DoNotOptimize(scratch->m_vertexX.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_MemcpyVertices(benchmark::State& state) {
    AnimatedModel animated;
    std::vector<std::int32_t> x(AnimatedVertices), y(AnimatedVertices), z(AnimatedVertices);
    for (auto _ : state) {
        // Each of the three copies moves 2,000 * 4 = 8,000 bytes, so an iteration copies 24,000.
        std::memcpy(x.data(), animated.model->m_vertexX.data(), x.size() * 4);
        std::memcpy(y.data(), animated.model->m_vertexY.data(), y.size() * 4);
        std::memcpy(z.data(), animated.model->m_vertexZ.data(), z.size() * 4);
        benchmark::DoNotOptimize(z.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK(BM_Merge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HashMergeReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyMergedArrays)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefillAndFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyVertices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
