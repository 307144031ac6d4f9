// The main thread's share of every frame: the 1280 x 720 canvas written
// into the upload texture, its vertices written, and the canvas drawn into
// the back buffer (llvmpipe, so the GPU's work is CPU time here).
// Reference: memcpy of the canvas's bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "platform/Application.h"
#include "rendertest/BenchMainContext.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"

namespace {

constexpr std::int32_t Width = 1280;
constexpr std::int32_t Height = 720;

class IdleApplication final : public mrth::Application {
public:
    void OnFrame() override {}
};

// One hidden window with its main context and one renderer for the run.
struct Device {
    Device() : window(mrth::test::CreateBenchMainContext(64, false)), renderer(application) {
        mrth::render::GetRenderDevice()->MutableCaps().asyncProgramCreation = false;
        renderer.CreateResources();
        renderer.EnsureUiTargets(Width, Height);
        renderer.SetCanvasPlacement(0, 0, 64, 64);
    }
    std::unique_ptr<mrth::os::OsGlWindow> window;
    IdleApplication application;
    mrth::tarnwick::GpuRenderer renderer;
};

void BM_CanvasUploadAndDraw(benchmark::State& state) {
    static Device device;
    mrth::render::ImmediateRenderContext& context = *mrth::render::GetRenderDevice()->MainContext();
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(Width) * Height, 0xFF336699u);
    for (auto _ : state) {
        if (!context.BeginFrame(false)) state.SkipWithError("no device frame");
        device.renderer.UploadDirtyTiles(canvas.data());
        device.renderer.FinishUpload();
        device.renderer.DrawFrame();
        context.EndFrame({});
        context.Finish();
    }
    state.SetBytesProcessed(state.iterations() * Width * Height * 4);
}
BENCHMARK(BM_CanvasUploadAndDraw)->Unit(benchmark::kMicrosecond);

void BM_ReferenceCanvasMemcpy(benchmark::State& state) {
    const std::vector<std::uint32_t> canvas(static_cast<std::size_t>(Width) * Height, 1u);
    std::vector<std::uint32_t> copy(canvas.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), canvas.data(), canvas.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * Width * Height * 4);
}
BENCHMARK(BM_ReferenceCanvasMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

// The model emitter benchmark shares this main (ModelEmitBench.cpp).
BENCHMARK_MAIN();
