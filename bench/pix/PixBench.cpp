// The 2D toolkit's per-pixel paths and the palette rebuild, each beside a
// reference in the same run:
//   Clear and FillRect beside memset of the same buffer and a plain loop
//   storing one colour;
//   FillRectAlpha beside the blend worked one channel at a time with its
//   division per pixel;
//   FillCircleAlpha beside a distance test of every pixel of its box;
//   the palette rebuild beside 196,608 plain pow calls (its channels).
// Figures in Mpixel/s (pixels written per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/SharedArray.h"
#include "pixtestcard/ReferenceBlend.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"

namespace {

using mrth::SharedArray;
using mrth::tarnwick::SoftwarePixToolkit;

constexpr std::uint32_t OpaqueBackground = 0xFF336699u;

struct Canvas {
    Canvas(std::int32_t width, std::int32_t height)
        : pixels(SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(width) * height,
                                                  OpaqueBackground)),
          toolkit(pixels, width, height) {}
    SharedArray<std::uint32_t> pixels;
    SoftwarePixToolkit toolkit;
};

void CountPixels(benchmark::State& state, double pixelsPerIteration) {
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * pixelsPerIteration / 1e6,
                           benchmark::Counter::kIsRate);
}

void SizeArgs(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})->Args({1920, 1080});
}

void BM_Clear(benchmark::State& state) {
    Canvas canvas(static_cast<std::int32_t>(state.range(0)),
                  static_cast<std::int32_t>(state.range(1)));
    for (auto _ : state) {
        canvas.toolkit.Clear();
        benchmark::DoNotOptimize(canvas.pixels.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, static_cast<double>(canvas.pixels.size()));
}
BENCHMARK(BM_Clear)->Apply(SizeArgs);

void BM_FillRect(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const auto height = static_cast<std::int32_t>(state.range(1));
    Canvas canvas(width, height);
    std::uint32_t colour = 0x102030;
    for (auto _ : state) {
        canvas.toolkit.FillRect(0, 0, width, height, colour++);
        benchmark::DoNotOptimize(canvas.pixels.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, static_cast<double>(width) * height);
}
BENCHMARK(BM_FillRect)->Apply(SizeArgs);

void BM_ReferenceMemset(benchmark::State& state) {
    Canvas canvas(static_cast<std::int32_t>(state.range(0)),
                  static_cast<std::int32_t>(state.range(1)));
    for (auto _ : state) {
        std::memset(canvas.pixels.data(), 0, canvas.pixels.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(canvas.pixels.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, static_cast<double>(canvas.pixels.size()));
}
BENCHMARK(BM_ReferenceMemset)->Apply(SizeArgs);

// One colour stored a pixel at a time, as a plain loop compiles.
void BM_ReferenceFillLoop(benchmark::State& state) {
    Canvas canvas(static_cast<std::int32_t>(state.range(0)),
                  static_cast<std::int32_t>(state.range(1)));
    std::uint32_t colour = 0xFF102030u;
    for (auto _ : state) {
        std::fill_n(canvas.pixels.data(), canvas.pixels.size(), colour++);
        benchmark::DoNotOptimize(canvas.pixels.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, static_cast<double>(canvas.pixels.size()));
}
BENCHMARK(BM_ReferenceFillLoop)->Apply(SizeArgs);

// Over an opaque canvas (four pixels a step), then over one whose pixels
// are empty and translucent by turns: no four are alike, so each pixel
// takes the one-pixel path, where the output alpha and so the division
// vary.
void BM_FillRectAlpha(benchmark::State& state) {
    Canvas canvas(1280, 720);
    if (state.range(0) == 1) {
        for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
            canvas.pixels[i] =
                (i & 1) != 0 ? 0u : static_cast<std::uint32_t>(i % 250 + 1) << 24 | 0x445566;
        }
    }
    for (auto _ : state) {
        canvas.toolkit.FillRectAlpha(0, 0, 1280, 720, 0x80C040, 96);
        benchmark::DoNotOptimize(canvas.pixels.data());
        benchmark::ClobberMemory();
        if (state.range(0) == 1) {
            state.PauseTiming();
            for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
                canvas.pixels[i] =
                    (i & 1) != 0 ? 0u : static_cast<std::uint32_t>(i % 250 + 1) << 24 | 0x445566;
            }
            state.ResumeTiming();
        }
    }
    CountPixels(state, 1280.0 * 720.0);
}
BENCHMARK(BM_FillRectAlpha)->ArgName("halfEmpty")->Arg(0)->Arg(1);

// The blend rule one channel at a time, with its division per pixel, over
// the same opaque canvas.
void BM_ReferencePerChannelBlend(benchmark::State& state) {
    Canvas canvas(1280, 720);
    for (auto _ : state) {
        std::uint32_t* const pixels = canvas.pixels.data();
        for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
            pixels[i] = mrth::test::ReferenceBlendOver(pixels[i], 0x80C040, 96);
        }
        benchmark::DoNotOptimize(canvas.pixels.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, 1280.0 * 720.0);
}
BENCHMARK(BM_ReferencePerChannelBlend);

constexpr std::int32_t DiscRadius = 300;

double DiscPixels() {
    double count = 0;
    const double r = DiscRadius;
    for (std::int64_t dy = -DiscRadius; dy <= DiscRadius; ++dy) {
        for (std::int64_t dx = -DiscRadius; dx <= DiscRadius; ++dx) {
            if (dx * dx + dy * dy - std::max(std::llabs(dx), std::llabs(dy)) <= r * r) ++count;
        }
    }
    return count;
}

void BM_FillCircleAlpha(benchmark::State& state) {
    Canvas canvas(1280, 720);
    for (auto _ : state) {
        canvas.toolkit.FillCircleAlpha(640, 360, DiscRadius, 0x80C040, 96);
        benchmark::DoNotOptimize(canvas.pixels.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, DiscPixels());
}
BENCHMARK(BM_FillCircleAlpha);

// The same disc by testing each pixel of its bounding box.
void BM_ReferenceDistanceTestDisc(benchmark::State& state) {
    Canvas canvas(1280, 720);
    const std::int64_t r2 = std::int64_t{DiscRadius} * DiscRadius;
    for (auto _ : state) {
        for (std::int64_t dy = -DiscRadius; dy <= DiscRadius; ++dy) {
            std::uint32_t* const row = canvas.pixels.data() + (360 + dy) * 1280 + 640;
            for (std::int64_t dx = -DiscRadius; dx <= DiscRadius; ++dx) {
                if (dx * dx + dy * dy - std::max(std::llabs(dx), std::llabs(dy)) <= r2) {
                    row[dx] = mrth::test::ReferenceBlendOver(row[dx], 0x80C040, 96);
                }
            }
        }
        benchmark::DoNotOptimize(canvas.pixels.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, DiscPixels());
}
BENCHMARK(BM_ReferenceDistanceTestDisc);

void BM_PaletteRebuild(benchmark::State& state) {
    double exponent = 0.6;
    for (auto _ : state) {
        mrth::tarnwick::Rasteriser3D::buildHslPalette(exponent);
        benchmark::DoNotOptimize(mrth::tarnwick::Rasteriser3D::getHslPalette());
        exponent = exponent > 0.9 ? 0.6 : exponent + 0.01;
    }
}
BENCHMARK(BM_PaletteRebuild)->Unit(benchmark::kMicrosecond);

// What a rebuild costs with a pow call for each of its 196,608 channels.
void BM_Reference196608Pow(benchmark::State& state) {
    double exponent = 0.6;
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < 196608; ++i) {
            sum += static_cast<std::uint32_t>(
                std::pow(static_cast<double>(i & 255) * 0.00390625, exponent) * 256.0);
        }
        benchmark::DoNotOptimize(sum);
        exponent = exponent > 0.9 ? 0.6 : exponent + 0.01;
    }
}
BENCHMARK(BM_Reference196608Pow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
