// Skinning 2,000 vertices of two bones each beside the same vertices through
// one matrix in a plain loop and a memcpy of the vertex arrays; baking 300
// weighted curves of 300 frames on 4 workers (wall time) beside as many
// plain cubic Horner evaluations.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "cachebuilder/SkeletalRecords.h"
#include "core/TPSingleton.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelSkinning.h"
#include "tarnwick/morvith3/model/SkeletalAnimation.h"
#include "tarnwick/morvith3/model/Skeleton.h"

namespace {

using namespace mrth;
using namespace mrth::tarnwick;

// Builds a two-bone skeleton, a synthetic model and an encoded curve file in memory, then times
// skinning and animation baking on them. The three vertex benchmarks each start from a fresh
// SkinnedModel, so their times compare like for like. The bake loads CurveFile against the same
// skeleton through a worker pool and waits for it by polling, and the Horner loop counts the same
// 90,000 items per iteration, which makes the two item rates comparable.
constexpr std::int32_t VertexCount = 2000;

// Bone 0 is the root, with parent -1, and bone 1 hangs from it. Returns null when the decoder
// refuses the encoded record.
std::shared_ptr<const Skeleton> TwoBoneSkeleton() {
    test::SkeletonFileRecord record;
    record.bones.bones = {{-1, {test::IdentityPose(1, 2, 3)}}, {0, {test::IdentityPose(0, 4, 0)}}};
    auto skeleton = std::make_shared<Skeleton>();
    std::string error;
    return skeleton->decode(1, test::EncodeSkeletonWithBones(record), error) ? skeleton : nullptr;
}

std::shared_ptr<Model> SkinnedModel() {
    auto model = Model::create();
    model->m_vertexCount = VertexCount;
    // Each vertex is bound to both bones, with weights that add up to 255, so no vertex gets by
    // with a single matrix.
    model->m_skinBones = makeSharedVector<std::vector<std::int32_t>>(VertexCount, {0, 1});
    model->m_skinWeights = makeSharedVector<std::vector<std::int32_t>>(VertexCount, {200, 55});
    for (std::int32_t v = 0; v < VertexCount; ++v) {
        // The differing moduli spread the points without a random source: vertex 100 is (3, -47,
        // 7).
        model->m_vertexX.push_back(v % 97);
        model->m_vertexY.push_back(-(v % 53));
        model->m_vertexZ.push_back(v % 31);
    }
    return model;
}

void BM_ApplyBones(benchmark::State& state) {
    const auto skeleton = TwoBoneSkeleton();
    auto model = SkinnedModel();
    // The bind poses undone by the animated matrices: skin matrices of the
    // identity, so the vertices stay as they are from one run to the next.
    for (auto _ : state) {
        for (std::int32_t b = 0; b < 2; ++b) {
            AnimBone& bone = *skeleton->m_bones->getBone(b);
            // The model-space bind pose can serve as a local matrix only for the root, which has
            // no parent. Bone 1 needs one relative to bone 0, so it is overwritten below with the
            // (0, 4, 0) offset from its own pose record.
            bone.setAnimatedLocal(bone.getModelBindPose(0));
            if (b == 1)
                bone.setAnimatedLocal(
                    Matrix4::FromRotationTranslation({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 4, 0}));
        }
        applyBones(*model, *skeleton->m_bones, 0);
        benchmark::DoNotOptimize(model->m_vertexX.data());
    }
    state.SetItemsProcessed(state.iterations() * VertexCount);
}
BENCHMARK(BM_ApplyBones)->Unit(benchmark::kMicrosecond);

void BM_OneMatrixReference(benchmark::State& state) {
    auto model = SkinnedModel();
    Matrix4 a = Matrix4::identity();
    // One entry away from the identity, so the matrix is not a pure no-op.
    a.m[3][0] = 1.5f;
    for (auto _ : state) {
        for (std::int32_t v = 0; v < VertexCount; ++v) {
            transformVertexBySkin(a, model->m_vertexX[static_cast<std::size_t>(v)],
                                  model->m_vertexY[static_cast<std::size_t>(v)],
                                  model->m_vertexZ[static_cast<std::size_t>(v)]);
        }
        benchmark::DoNotOptimize(model->m_vertexX.data());
    }
    state.SetItemsProcessed(state.iterations() * VertexCount);
}
BENCHMARK(BM_OneMatrixReference)->Unit(benchmark::kMicrosecond);

void BM_MemcpyVertices(benchmark::State& state) {
    const auto model = SkinnedModel();
    // Three planes one after another: x from element 0, y from 2,000 and z from 4,000, at 8,000
    // bytes each.
    std::vector<std::int32_t> out(3 * VertexCount);
    for (auto _ : state) {
        std::memcpy(out.data(), model->m_vertexX.data(), VertexCount * 4);
        std::memcpy(out.data() + VertexCount, model->m_vertexY.data(), VertexCount * 4);
        std::memcpy(out.data() + 2 * VertexCount, model->m_vertexZ.data(), VertexCount * 4);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MemcpyVertices)->Unit(benchmark::kMicrosecond);

// Encodes 300 curves of 11 keys, placed at 0, 30 and so on up to 300, so the last key falls on
// endFrame.
std::vector<std::uint8_t> CurveFile() {
    test::SkeletalAnimationRecord record;
    record.endFrame = 300;
    for (int i = 0; i < 300; ++i) {
        test::CurveRecord curve;
        curve.target = 1;
        curve.index = 0;
        // Cycles through 1 to 9, so curves 0 and 9 drive the same property of the same target.
        curve.property = 1 + i % 9;
        curve.weighted = true;
        for (int k = 0; k <= 10; ++k) {
            // The value varies with both key and curve, so neighbouring curves differ: key 2 of
            // curve 5 gets 19 % 11 = 8.
            curve.keys.push_back({k * 30, static_cast<float>((k * 7 + i) % 11),
                                  5.0f + static_cast<float>(k % 3), 2.0f,
                                  4.0f + static_cast<float>(i % 5), -1.0f});
        }
        record.curves.push_back(curve);
    }
    return test::EncodeSkeletalAnimation(record);
}

void BM_BakeOnFourWorkers(benchmark::State& state) {
    // Made outside the loop so that starting the threads is not timed, and declared before the
    // animations so that it outlives them.
    TPSingleton pool(4);
    const auto skeleton = TwoBoneSkeleton();
    const std::vector<std::uint8_t> file = CurveFile();
    for (auto _ : state) {
        // A new object each time, so every iteration decodes and bakes from the start; its
        // construction and destruction are timed too.
        SkeletalAnimation animation(1, skeleton);
        animation.load(file, pool);
        while (animation.poll() != CacheResult::Ready) std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * 300 * 300);
}
// The baking runs on pool threads, which the calling thread's CPU time would not show, so wall
// time is what counts.
BENCHMARK(BM_BakeOnFourWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HornerReference(benchmark::State& state) {
    const float c[4] = {0.25f, 1.5f, -0.75f, 0.125f};
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < 300 * 300; ++i) {
            const float t = static_cast<float>(i % 300) * (1.0f / 300.0f);
            // Horner's form needs three multiplications and three additions. At i = 150, t is
            // about 0.5 and the term about 0.828.
            sum += ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 300 * 300);
}
BENCHMARK(BM_HornerReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
