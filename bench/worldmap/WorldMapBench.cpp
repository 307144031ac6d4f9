// One map square's 64 x 64 tiles painted with shaped overlays through the
// shape masks and the toolkit's masked fill, at 1, 2, 4 and 8 pixels a
// tile, beside FillRect of the same tile rectangles in the same run (what
// a square without shaped overlays costs). Figures in Mpixel/s.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/worldmap/OverlayShapeMasks.h"

namespace {

using mrth::SharedArray;
using mrth::tarnwick::OverlayShapeMasks;
using mrth::tarnwick::SoftwarePixToolkit;

constexpr std::int32_t SquareTiles = 64;
constexpr std::uint32_t Underlay = 0xFF405030u;
constexpr std::uint32_t Overlay = 0xFF8090A0u;

struct SquareImage {
    explicit SquareImage(std::int32_t tileSize)
        : side(SquareTiles * tileSize),
          pixels(SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(side) * side)),
          toolkit(pixels, side, side) {}
    std::int32_t side;
    SharedArray<std::uint32_t> pixels;
    SoftwarePixToolkit toolkit;
};

void CountPixels(benchmark::State& state, std::int32_t side) {
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * side * side / 1e6, benchmark::Counter::kIsRate);
}

void BM_DrawTile(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    SquareImage image(n);
    OverlayShapeMasks masks(n);
    masks.get();
    for (auto _ : state) {
        for (std::int32_t x = 0; x < SquareTiles; ++x) {
            for (std::int32_t y = 0; y < SquareTiles; ++y) {
                // Shapes 1 to 11 in turn, every rotation.
                masks.drawTile(x * n, (SquareTiles - 1 - y) * n, Underlay, Overlay, n, n,
                               1 + (x * SquareTiles + y) % 11, y & 3, image.toolkit);
            }
        }
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, image.side);
}
BENCHMARK(BM_DrawTile)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

void BM_FillRect(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    SquareImage image(n);
    for (auto _ : state) {
        for (std::int32_t x = 0; x < SquareTiles; ++x) {
            for (std::int32_t y = 0; y < SquareTiles; ++y) {
                image.toolkit.FillRect(x * n, (SquareTiles - 1 - y) * n, n, n,
                                       (x + y) & 1 ? Underlay : Overlay);
            }
        }
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, image.side);
}
BENCHMARK(BM_FillRect)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
