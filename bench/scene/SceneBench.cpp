// The scene's per-frame entity churn: 2,000 entities added across the
// region and cleared again, beside the same handles pushed into and cleared
// from a std::vector. And Scene::buildModels over a full region: walls
// along every fourth row meeting their neighbours, objects and ground
// decorations from the builder's sample models.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/SampleModels.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::int32_t Entities = 2000;

// Has no model to give, so the churn measures the scene's own bookkeeping and no model work.
class Figure final : public Renderable {
public:
    std::shared_ptr<Model> getModel() override { return nullptr; }
    bool isModel() const override { return false; }
    bool isModelData() const override { return false; }
    bool isDynamicObject() const override { return true; }
};

void BM_EntityChurn(benchmark::State& state) {
    Scene scene(4, 104, 104, 25);
    scene.initPlane(0);
    std::vector<std::shared_ptr<Renderable>> figures;
    // Made before the loop, so the timing leaves out these allocations.
    for (std::int32_t i = 0; i < Entities; ++i) figures.push_back(std::make_shared<Figure>());
    for (auto _ : state) {
        for (std::int32_t i = 0; i < Entities; ++i) {
            // Both positions depend only on i modulo 100, and 37 and 53 share no factor with 100.
            // That gives 100 distinct spots with 20 entities on each; i = 1 lands at 37 * 128 + 90
            // = 4826 and 53 * 128 + 30 = 6814.
            const std::int32_t x = (i * 37 % 100) * 128 + 90;
            const std::int32_t y = (i * 53 % 100) * 128 + 30;
            scene.addEntitySized(0, x, y, 0, 60, figures[static_cast<std::size_t>(i)],
                                 i * 97 % 2048, static_cast<std::uint64_t>(i), (i & 1) != 0,
                                 SceneHighlight{}, SceneAnchor{});
        }
        // Part of the timed work, and needed so that each iteration starts without the previous
        // 2,000 entities.
        scene.clearEntities();
    }
    state.SetItemsProcessed(state.iterations() * Entities);
}

void BM_VectorChurnReference(benchmark::State& state) {
    std::vector<std::shared_ptr<Renderable>> figures;
    for (std::int32_t i = 0; i < Entities; ++i) figures.push_back(std::make_shared<Figure>());
    // Kept outside the loop: clear() leaves the capacity, so after the first iteration no push
    // reallocates and the reference counts make up most of the work.
    std::vector<std::shared_ptr<Renderable>> list;
    for (auto _ : state) {
        for (const auto& figure : figures) list.push_back(figure);
        benchmark::DoNotOptimize(list.data());
        list.clear();
    }
    state.SetItemsProcessed(state.iterations() * Entities);
}

std::shared_ptr<ModelData> wallBox() {
    auto data = std::make_shared<ModelData>();
    for (std::int32_t corner = 0; corner < 8; ++corner) {
        // The three bits of the corner number pick x, y and z: corner 5 (binary 101) is (64, 0,
        // 16), corner 2 is (-64, -240, -16).
        data->m_vertexX.push_back((corner & 1) != 0 ? 64 : -64);
        data->m_vertexY.push_back((corner & 2) != 0 ? -240 : 0);
        data->m_vertexZ.push_back((corner & 4) != 0 ? 16 : -16);
    }
    data->m_vertexCount = 8;
    // Each row goes round the edge of one side, and all six turn the same way seen from outside;
    // reordering a row would flip or twist its triangles.
    const std::int32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        // Splits the quad along its first diagonal: {0, 2, 3, 1} becomes (0, 2, 3) and (0, 3, 1).
        for (const auto& [a, b, c] : {std::array{q[0], q[1], q[2]}, std::array{q[0], q[2], q[3]}}) {
            data->m_faceA.push_back(a);
            data->m_faceB.push_back(b);
            data->m_faceC.push_back(c);
        }
    }
    // Six sides of two triangles; must equal the length of the three index lists and of the
    // colours.
    data->m_faceCount = 12;
    data->m_faceColours = makeSharedVector<std::uint16_t>(12, 0x2468);
    data->m_ambient = 64;
    data->m_contrast = 768;
    return data;
}

void fillRegion(Scene& scene, const std::vector<std::shared_ptr<ModelData>>& samples) {
    scene.clear();
    std::size_t next = 0;
    // Hands out the samples in turn, shared between objects and decorations, as a fresh copy each
    // time. The list must not be empty, or the modulo divides by zero.
    const auto sample = [&samples, &next] {
        return samples[next++ % samples.size()]->copyWithOwnRenderTypes();
    };
    // Runs from 1 to 102, leaving the outermost tiles of the 104 x 104 region empty.
    for (std::int32_t x = 1; x < 103; ++x) {
        for (std::int32_t y = 1; y < 103; ++y) {
            ScenePlacement at;
            at.x = x;
            at.y = y;
            at.tag = SceneObjectTag::makeLocation(x, y, 0, false, 1, 0);
            // The first match wins, so a tile gets at most one thing: (3, 8) a wall although 3 + 8
            // isn't tested, (3, 7) an object as 10 divides by 5, (7, 5) a decoration as 35 divides
            // by 7.
            if (y % 4 == 0) {
                scene.addWallObject(at, wallBox(), nullptr, 1, 0);
            } else if ((x + y) % 5 == 0) {
                at.tag = SceneObjectTag::makeLocation(x, y, 0, false, 2, 2);
                scene.addGameObject(at, 1, 1, sample(), 0);
            } else if ((x * y) % 7 == 0) {
                at.tag = SceneObjectTag::makeLocation(x, y, 0, false, 3, 3);
                scene.addGroundDecoration(at, sample());
            }
        }
    }
}

void BM_BuildModelsFullRegion(benchmark::State& state) {
    std::vector<std::shared_ptr<ModelData>> samples;
    for (std::int32_t id = 0; id < 16; ++id) {
        std::string error;
        const auto file = mrth::test::SampleModelFile(id);
        // A sample that fails to decode is left out; the run is skipped only when none remain.
        if (auto data = ModelData::decode(file, error)) samples.push_back(std::move(data));
    }
    if (samples.empty()) {
        state.SkipWithError("no sample model decoded");
        return;
    }
    Scene scene(4, 104, 104, 25);
    for (auto _ : state) {
        // Refilling copies thousands of models, so it is kept off the clock; each buildModels then
        // starts from newly placed ones.
        state.PauseTiming();
        fillRegion(scene, samples);
        state.ResumeTiming();
        scene.buildModels();
    }
}

}  // namespace

BENCHMARK(BM_EntityChurn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorChurnReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildModelsFullRegion)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
