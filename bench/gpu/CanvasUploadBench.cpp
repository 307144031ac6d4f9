// The main thread's share of every frame: the 1280 x 720 canvas written
// into the upload texture (whole, or by tiles through a pixel-unpack
// buffer), its vertices written, and the canvas drawn into the back buffer
// (llvmpipe, so the GPU's work is CPU time here).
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

// One device a process: both canvas benchmarks share it.
Device& TheDevice() {
    static Device device;
    return device;
}

void BM_CanvasUploadAndDraw(benchmark::State& state) {
    Device& device = TheDevice();
    device.renderer.SetUsePixelUnpackBuffers(false);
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

// The tile path on an interface-like canvas: a band of panels along the
// bottom and one down the right (about a quarter of the tiles), the rest
// transparent. Every empty tile is scanned each frame.
void BM_CanvasTilePathUploadAndDraw(benchmark::State& state) {
    Device& device = TheDevice();
    device.renderer.SetUsePixelUnpackBuffers(true);
    mrth::render::ImmediateRenderContext& context = *mrth::render::GetRenderDevice()->MainContext();
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(Width) * Height, 0u);
    for (std::int32_t y = 0; y < Height; ++y) {
        for (std::int32_t x = 0; x < Width; ++x) {
            if (y >= Height - 160 || x >= Width - 224) {
                canvas[static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x)] =
                    0xFF336699u;
            }
        }
    }
    for (auto _ : state) {
        if (!context.BeginFrame(false)) state.SkipWithError("no device frame");
        device.renderer.EnsureUiTargets(Width, Height);
        device.renderer.BeginUpload();
        device.renderer.UploadDirtyTiles(canvas.data());
        device.renderer.FinishUpload();
        device.renderer.DrawFrame();
        context.EndFrame({});
        context.Finish();
    }
    device.renderer.SetUsePixelUnpackBuffers(false);
    state.SetBytesProcessed(state.iterations() * Width * Height * 4);
}
BENCHMARK(BM_CanvasTilePathUploadAndDraw)->Unit(benchmark::kMicrosecond);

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
