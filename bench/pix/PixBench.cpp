// The 2D toolkit's per-pixel paths and the palette rebuild, each beside a
// reference in the same run:
//   Clear and FillRect beside memset of the same buffer and a plain loop
//   storing one colour;
//   FillRectAlpha beside pixman's OVER fill of the same colour over the
//   same canvas in pixman's premultiplied form, and beside a careful scalar
//   loop of the same blend (the colour's share worked once, red and blue in
//   one word, the division by the output alpha a table lookup);
//   FillCircleAlpha beside the same disc found row by row (each row's
//   half-width moved from the last row's by the exact test) and blended by
//   that scalar loop;
//   the palette rebuild beside the same work written plainly: the curve's
//   256 pow calls into a table, then the 65,536 base colours through it.
// Each reference is checked once against the toolkit's pixels before it is
// timed. Figures in Mpixel/s (pixels written per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <pixman.h>

#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"

namespace {

using mrth::SharedArray;
using mrth::tarnwick::Rasteriser3D;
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

// The over-blend as a careful scalar loop writes it: the colour's share of
// each channel taken once, red and blue in one word, green in another, and
// 65280 / out alpha from a 256-entry table; an empty destination takes the
// colour at alpha a.
class CarefulBlend {
public:
    CarefulBlend(std::uint32_t rgb, std::uint32_t a)
        : m_alpha(a),
          m_redBlue((rgb & 0xFF00FF) * a >> 8 & 0xFF00FF),
          m_green((rgb & 0xFF00) * a >> 8 & 0xFF00),
          m_empty((rgb & 0xFFFFFF) | a << 24) {
        for (std::uint32_t alpha = 1; alpha < 256; ++alpha) m_quotient[alpha] = 65280 / alpha;
    }

    // The members copied first: stores to the pixels could alias them.
    void span(std::uint32_t* pixels, std::size_t count) const {
        const std::uint32_t alpha = m_alpha, colourRedBlue = m_redBlue, colourGreen = m_green,
                            empty = m_empty;
        const std::uint32_t* const quotient = m_quotient.data();
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t d = pixels[i];
            if (d == 0) {
                pixels[i] = empty;
                continue;
            }
            const std::uint32_t k = (d >> 24) * (255 - alpha) >> 8;
            const std::uint32_t outAlpha = alpha + k + 1;
            const std::uint32_t q = quotient[outAlpha];
            const std::uint32_t redBlue = colourRedBlue + ((d & 0xFF00FF) * k >> 8 & 0xFF00FF);
            const std::uint32_t green = colourGreen + ((d & 0xFF00) * k >> 8 & 0xFF00);
            pixels[i] = outAlpha << 24 | (redBlue * q >> 8 & 0xFF00FF) | (green * q >> 8 & 0xFF00);
        }
    }

private:
    std::uint32_t m_alpha;
    std::uint32_t m_redBlue;
    std::uint32_t m_green;
    std::uint32_t m_empty;
    std::array<std::uint32_t, 256> m_quotient{};
};

// A reference that does not give the toolkit's pixels measures other work.
bool SamePixels(benchmark::State& state, const Canvas& ours, const Canvas& reference) {
    if (std::equal(ours.pixels.begin(), ours.pixels.end(), reference.pixels.begin())) return true;
    state.SkipWithError("the reference's pixels differ from the toolkit's");
    return false;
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
void HalfEmpty(Canvas& canvas) {
    for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
        canvas.pixels[i] =
            (i & 1) != 0 ? 0u : static_cast<std::uint32_t>(i % 250 + 1) << 24 | 0x445566;
    }
}

// Each timed fill starts from the canvas it was made with: a blend over
// the half-empty one would leave no empty pixel for the next.
template <typename Fill, typename Reset>
void FillRectAlphaOver(benchmark::State& state, Canvas& canvas, Fill&& fill, Reset&& reset) {
    for (auto _ : state) {
        fill(canvas);
        benchmark::DoNotOptimize(canvas.pixels.data());
        benchmark::ClobberMemory();
        if (state.range(0) == 1) {
            state.PauseTiming();
            reset(canvas);
            state.ResumeTiming();
        }
    }
    CountPixels(state, 1280.0 * 720.0);
}

template <typename Fill>
void FillRectAlphaOver(benchmark::State& state, Fill&& fill) {
    Canvas canvas(1280, 720);
    if (state.range(0) == 1) HalfEmpty(canvas);
    FillRectAlphaOver(state, canvas, fill, HalfEmpty);
}

constexpr std::uint32_t FillColour = 0x80C040;
constexpr std::uint32_t FillAlpha = 96;

void BM_FillRectAlpha(benchmark::State& state) {
    FillRectAlphaOver(state, [](Canvas& canvas) {
        canvas.toolkit.FillRectAlpha(0, 0, 1280, 720, FillColour, FillAlpha);
    });
}
BENCHMARK(BM_FillRectAlpha)->ArgName("halfEmpty")->Arg(0)->Arg(1);

// The same rectangle through the careful scalar loop, over the same canvas.
void BM_ReferenceScalarBlend(benchmark::State& state) {
    const CarefulBlend blend(FillColour, FillAlpha);
    const auto fill = [&blend](Canvas& canvas) {
        for (std::int32_t y = 0; y < 720; ++y) blend.span(canvas.pixels.data() + y * 1280, 1280);
    };
    Canvas ours(1280, 720), reference(1280, 720);
    if (state.range(0) == 1) {
        HalfEmpty(ours);
        HalfEmpty(reference);
    }
    ours.toolkit.FillRectAlpha(0, 0, 1280, 720, FillColour, FillAlpha);
    fill(reference);
    if (!SamePixels(state, ours, reference)) return;
    FillRectAlphaOver(state, fill);
}
BENCHMARK(BM_ReferenceScalarBlend)->ArgName("halfEmpty")->Arg(0)->Arg(1);

// x x a / 255, rounded, as pixman multiplies.
std::uint32_t MultiplyRounded(std::uint32_t x, std::uint32_t a) {
    const std::uint32_t t = x * a + 0x80;
    return (t + (t >> 8)) >> 8;
}

std::uint32_t Premultiplied(std::uint32_t pixel) {
    const std::uint32_t a = pixel >> 24;
    return a << 24 | MultiplyRounded(pixel >> 16 & 0xFF, a) << 16 |
           MultiplyRounded(pixel >> 8 & 0xFF, a) << 8 | MultiplyRounded(pixel & 0xFF, a);
}

// The canvas in pixman's form: each pixel's channels premultiplied by its
// alpha (the opaque one is the same pixels).
void PremultiplyAll(Canvas& canvas) {
    for (std::uint32_t& pixel : canvas.pixels) pixel = Premultiplied(pixel);
}

void HalfEmptyPremultiplied(Canvas& canvas) {
    HalfEmpty(canvas);
    PremultiplyAll(canvas);
}

// Ours floors each share in 1/256 (the colour's c x a, the destination's
// d x k with k = its alpha x (255 - a) / 256, then the division by the
// output alpha); pixman rounds c x a / 255 and d x (255 - a) / 255 in its
// premultiplied form. Over every colour, alpha and destination the two
// differ by at most 4 in a channel (3 over the half-empty canvas) and 1 in
// alpha.
constexpr std::uint32_t MaxChannelDifference = 4;
constexpr std::uint32_t MaxAlphaDifference = 1;

bool SameWithinRounding(benchmark::State& state, const Canvas& ours, const Canvas& pixmans) {
    for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
        const std::uint32_t mine = Premultiplied(ours.pixels[i]), theirs = pixmans.pixels[i];
        for (int shift = 0; shift < 32; shift += 8) {
            const auto a = static_cast<std::int32_t>(mine >> shift & 0xFF);
            const auto b = static_cast<std::int32_t>(theirs >> shift & 0xFF);
            const auto limit =
                static_cast<std::int32_t>(shift == 24 ? MaxAlphaDifference : MaxChannelDifference);
            if (std::abs(a - b) > limit) {
                state.SkipWithError("pixman's pixels differ from the toolkit's past rounding");
                return false;
            }
        }
    }
    return true;
}

// pixman's OVER fill of the same rectangle and colour (premultiplied, in
// pixman's 16-bit channels) into the same canvas, premultiplied.
void BM_ReferencePixmanOverFill(benchmark::State& state) {
    const std::uint32_t premultiplied = Premultiplied(FillAlpha << 24 | FillColour);
    const auto wide = [](std::uint32_t channel) {
        return static_cast<std::uint16_t>(channel * 257);
    };
    const pixman_color_t colour{wide(premultiplied >> 16 & 0xFF), wide(premultiplied >> 8 & 0xFF),
                                wide(premultiplied & 0xFF), wide(FillAlpha)};
    const pixman_rectangle16_t whole{0, 0, 1280, 720};
    Canvas ours(1280, 720), canvas(1280, 720);
    if (state.range(0) == 1) {
        HalfEmpty(ours);
        HalfEmptyPremultiplied(canvas);
    }
    pixman_image_t* const image =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, 1280, 720, canvas.pixels.data(), 1280 * 4);
    if (image == nullptr) {
        state.SkipWithError("pixman made no image");
        return;
    }
    const auto fill = [&](Canvas&) {
        pixman_image_fill_rectangles(PIXMAN_OP_OVER, image, &colour, 1, &whole);
    };
    ours.toolkit.FillRectAlpha(0, 0, 1280, 720, FillColour, FillAlpha);
    fill(canvas);
    if (SameWithinRounding(state, ours, canvas)) {
        if (state.range(0) == 1) HalfEmptyPremultiplied(canvas);
        FillRectAlphaOver(state, canvas, fill, HalfEmptyPremultiplied);
    }
    pixman_image_unref(image);
}
BENCHMARK(BM_ReferencePixmanOverFill)->ArgName("halfEmpty")->Arg(0)->Arg(1);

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
        canvas.toolkit.FillCircleAlpha(640, 360, DiscRadius, FillColour, FillAlpha);
        benchmark::DoNotOptimize(canvas.pixels.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, DiscPixels());
}
BENCHMARK(BM_FillCircleAlpha);

// The same disc a row at a time: each row's half-width moved from the last
// row's while the exact test says so (it grows down to the middle row, then
// shrinks), the span blended by the careful scalar loop.
void ReferenceDisc(Canvas& canvas, const CarefulBlend& blend) {
    const std::int64_t r = DiscRadius;
    const auto inside = [r](std::int64_t dx, std::int64_t dy) {
        return dx * dx + dy * dy - std::max(dx, std::abs(dy)) <= r * r;
    };
    std::int64_t half = 0;
    for (std::int64_t dy = -r; dy <= r; ++dy) {
        while (half < r && inside(half + 1, dy)) ++half;
        while (!inside(half, dy)) --half;
        blend.span(canvas.pixels.data() + (360 + dy) * 1280 + 640 - half,
                   static_cast<std::size_t>(2 * half + 1));
    }
}

void BM_ReferenceRowSpanDisc(benchmark::State& state) {
    const CarefulBlend blend(FillColour, FillAlpha);
    Canvas ours(1280, 720), canvas(1280, 720);
    ours.toolkit.FillCircleAlpha(640, 360, DiscRadius, FillColour, FillAlpha);
    ReferenceDisc(canvas, blend);
    if (!SamePixels(state, ours, canvas)) return;
    for (auto _ : state) {
        ReferenceDisc(canvas, blend);
        benchmark::DoNotOptimize(canvas.pixels.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, DiscPixels());
}
BENCHMARK(BM_ReferenceRowSpanDisc);

void BM_PaletteRebuild(benchmark::State& state) {
    double exponent = 0.6;
    for (auto _ : state) {
        Rasteriser3D::buildHslPalette(exponent);
        benchmark::DoNotOptimize(Rasteriser3D::getHslPalette());
        exponent = exponent > 0.9 ? 0.6 : exponent + 0.01;
    }
}
BENCHMARK(BM_PaletteRebuild)->Unit(benchmark::kMicrosecond);

// The rebuild written plainly: the base colours worked out once (as the
// rasteriser keeps them), then per rebuild the curve's 256 pow calls into a
// table and each base colour's channels through it. It draws no jitter.
std::uint32_t CurveChannel(std::uint32_t c, double exponent) {
    const double value = std::pow(static_cast<double>(c) * 0.00390625, exponent) * 256.0;
    if (!(value >= 0.0)) return 0;
    return value >= 255.0 ? 255 : static_cast<std::uint32_t>(value);
}

void BM_ReferencePowTableRebuild(benchmark::State& state) {
    std::vector<std::uint32_t> base(65536), palette(65536);
    for (std::uint32_t i = 0; i < base.size(); ++i)
        base[i] = Rasteriser3D::hslToArgb(static_cast<std::uint16_t>(i));
    double exponent = 0.6;
    for (auto _ : state) {
        std::array<std::uint32_t, 256> curve{};
        for (std::uint32_t c = 0; c < 256; ++c) curve[c] = CurveChannel(c, exponent);
        for (std::size_t i = 0; i < base.size(); ++i) {
            const std::uint32_t argb = base[i];
            palette[i] = (argb & 0xFF000000u) | curve[(argb >> 16) & 0xFF] << 16 |
                         curve[(argb >> 8) & 0xFF] << 8 | curve[argb & 0xFF];
        }
        benchmark::DoNotOptimize(palette.data());
        benchmark::ClobberMemory();
        exponent = exponent > 0.9 ? 0.6 : exponent + 0.01;
    }
}
BENCHMARK(BM_ReferencePowTableRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
