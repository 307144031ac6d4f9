// Recording a frame's scene objects for the main thread: 5,000 model draws
// through the recording model renderer (whole-model tests, one 72-byte
// command each), beside a plain copy of the same number of records.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/Application.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/pix/RenderTargetSource.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/GpuRasteriser3D.h"
#include "tarnwick/morvith3/scene/GpuSceneRenderer.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"

namespace {

using namespace mrth::tarnwick;

// Two benchmarks share one draw count, so their per-frame times compare directly. The first builds
// a renderer, rasteriser and scene around stub application and target classes, then refills one
// frame record on each pass and counts the commands that arrive. The second copies as many
// DrawCommand values between two vectors, as a floor for writing that much data.
constexpr int Draws = 5'000;
constexpr int DistinctModels = 50;

class BenchApplication final : public mrth::Application {
public:
    void OnFrame() override {}
};

class BenchTargets final : public RenderTargetSource {
public:
    SoftwareFrame& CurrentFrame() override { return frame; }
    std::int32_t DisplayWidth() const override { return 1280; }
    std::int32_t DisplayHeight() const override { return 720; }
    SoftwareFrame frame;
};

// A closed box of 12 faces, 64 units a side.
std::shared_ptr<Model> makeBox(std::int32_t colour) {
    auto model = Model::create();
    // The bits of k choose the corner: bit 0 picks x, bit 1 y, bit 2 z. Corner 5 (binary 101) is
    // (32, -64, 32). The face table below relies on this numbering.
    for (int k = 0; k < 8; ++k) {
        model->m_vertexX.push_back((k & 1) ? 32 : -32);
        model->m_vertexY.push_back((k & 2) ? 0 : -64);
        model->m_vertexZ.push_back((k & 4) ? 32 : -32);
    }
    model->m_vertexCount = 8;
    // Each pair of triangles covers one side: the first pair uses corners 0 to 3, which all have z
    // = -32.
    const int faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                              {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (const auto& face : faces) {
        model->m_faceA.push_back(face[0]);
        model->m_faceB.push_back(face[1]);
        model->m_faceC.push_back(face[2]);
        model->m_faceColourA.push_back(colour);
        model->m_faceColourB.push_back(colour + 1);
        model->m_faceColourC.push_back(colour + 2);
    }
    model->m_faceCount = 12;
    return model;
}

void BM_RecordSceneModels(benchmark::State& state) {
    Rasteriser3D::initTables();
    BenchApplication application;
    GpuRenderer renderer(application);
    FramePresenter presenter;
    BenchTargets targets;
    GpuRasteriser3D raster(renderer, targets, presenter);
    raster.setViewport(0, 0, 1280, 720);
    raster.setDrawDistance(50);
    GpuSceneRenderer scene(raster);
    GpuModelRenderer& models = scene.gpuModels();
    std::vector<std::shared_ptr<Model>> boxes;
    // A step of 3 keeps the colours apart, since makeBox uses three consecutive values: 100 to
    // 102, then 103 to 105.
    for (int k = 0; k < DistinctModels; ++k) boxes.push_back(makeBox(100 + k * 3));
    GpuFrameRecord& record = renderer.RecordingRecord();
    std::int32_t frame = 0;
    std::size_t commands = 0;
    for (auto _ : state) {
        // The loop never ends a frame, so it must empty the lists itself; otherwise they would
        // grow with every pass and the count below would cover several frames.
        record.commands.clear();
        record.modelUploads.clear();
        record.modelReleases.clear();
        scene.beginScene(++frame, true);
        for (int k = 0; k < Draws; ++k) {
            Model& box = *boxes[static_cast<std::size_t>(k % DistinctModels)];
            // The offsets run from -2000 to 2000 and from 800 to 6000. Their periods, 41 and 53,
            // share no factor with the 50 models, so no two draws in a frame repeat both model and
            // position.
            models.drawRenderable(box, k * 37, 0, 65536, 0, 65536, (k % 41 - 20) * 100, 300,
                                  800 + (k % 53) * 100, 0, 0, nullptr, false);
        }
        // Counts what was really recorded, so draws that leave no command lower bytes_per_frame.
        commands = record.commands.size();
        benchmark::DoNotOptimize(record.commands.data());
    }
    state.SetItemsProcessed(state.iterations() * Draws);
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["bytes_per_frame"] = static_cast<double>(commands * sizeof(DrawCommand));
    // An inverted rate is seconds per model: 5,000 models in 250 microseconds give 5e-8, printed
    // as 50n.
    state.counters["ns_per_model"] =
        benchmark::Counter(static_cast<double>(state.iterations() * Draws),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordSceneModels)->Unit(benchmark::kMicrosecond);

void BM_ReferenceMemcpyRecords(benchmark::State& state) {
    std::vector<DrawCommand> source(Draws);
    std::vector<DrawCommand> target(Draws);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), sizeof(DrawCommand) * Draws);
        benchmark::DoNotOptimize(target.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Draws);
    state.counters["bytes_per_frame"] = static_cast<double>(sizeof(DrawCommand) * Draws);
}
BENCHMARK(BM_ReferenceMemcpyRecords)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
