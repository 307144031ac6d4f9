// The per-frame cost the game client's render context adds to a frame
// before any drawing: clearing the frame being drawn and handing it over
// with Rebind (to a presenter that is shut down, so the hand-over does not
// wait for a main thread). Reference: memset of the same pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"

namespace {

constexpr std::int32_t Width = 1280;
constexpr std::int32_t Height = 720;

void BM_ContextClearAndRebind(benchmark::State& state) {
    mrth::tarnwick::FramePresenter presenter;
    presenter.shutdown();
    mrth::tarnwick::SoftwareRenderContext context(presenter, Width, Height, 765, 503);
    context.ApplyLayout(0, Width, Height);
    mrth::tarnwick::PixToolkit& toolkit = context.GetPixToolkit();
    for (auto _ : state) {
        toolkit.BeginFrame();
        toolkit.Clear();
        context.Rebind(0, 0);
        benchmark::DoNotOptimize(context.Viewport().Raster().data());
    }
    state.SetBytesProcessed(state.iterations() * Width * Height * 4);
}
BENCHMARK(BM_ContextClearAndRebind);

void BM_ReferenceMemset(benchmark::State& state) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(Width) * Height, 1u);
    for (auto _ : state) {
        std::memset(pixels.data(), 0, pixels.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * Width * Height * 4);
}
BENCHMARK(BM_ReferenceMemset);

}  // namespace

BENCHMARK_MAIN();
