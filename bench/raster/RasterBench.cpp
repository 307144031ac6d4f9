// The software triangle fillers at 765 x 503, beside plain row stores of
// the same spans in the same run: flat, gouraud with block and per-pixel
// colours, and the perspective-textured filler (slot 9) over a 128 x 128
// texture. Triangles of about 10, 100 and 10,000 pixels (right triangles
// with legs 5, 15 and 142). Figures in triangles/s and Mpixel/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/TextureRecordWriter.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"

namespace {

using mrth::SharedArray;
using mrth::tarnwick::Rasteriser3D;
using mrth::tarnwick::SoftwareRasteriser3D;

constexpr std::int32_t Width = 765, Height = 503;
constexpr std::int32_t Left = 300, Top = 200;

enum class Filler { Flat, GouraudBlock, GouraudPixel, Textured };

struct Bench {
    SharedArray<std::uint32_t> pixels =
        SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(Width) * Height);
    SoftwareRasteriser3D rasteriser{pixels, Width, Height};

    // Kept winding: (0,0), (0,leg), (leg,0) from the corner.
    void draw(Filler filler, std::int32_t leg) {
        const std::int32_t y1 = Top, y2 = Top + leg, y3 = Top;
        const std::int32_t x1 = Left, x2 = Left, x3 = Left + leg;
        switch (filler) {
            case Filler::Flat:
                rasteriser.fillFlatTriangle(y1, y2, y3, x1, x2, x3, 0xFF808080u);
                break;
            case Filler::GouraudBlock:
            case Filler::GouraudPixel:
                rasteriser.fillGouraudTriangle(y1, y2, y3, x1, x2, x3, 0x1020, 0x5A40, 0x9C7F);
                break;
            case Filler::Textured: {
                const std::int32_t z = rasteriser.getZoom();
                const std::int32_t px = Left - rasteriser.m_centreX,
                                   py = Top - rasteriser.m_centreY;
                rasteriser.fillTexturedTriangle(y1, y2, y3, x1, x2, x3, 100, 60, 120, px, px + 128,
                                                px, py, py, py + 128, z, z + 40, z + 20, 0);
                break;
            }
        }
    }

    // Spans of the triangle as drawn: (row offset, start, length).
    std::vector<std::array<std::int32_t, 3>> spans(std::int32_t leg) {
        std::fill(pixels.begin(), pixels.end(), 0u);
        draw(Filler::Flat, leg);
        std::vector<std::array<std::int32_t, 3>> out;
        for (std::int32_t y = 0; y < Height; ++y) {
            std::int32_t first = -1, count = 0;
            for (std::int32_t x = 0; x < Width; ++x) {
                if (pixels[static_cast<std::size_t>(y * Width + x)] == 0) continue;
                if (first < 0) first = x;
                ++count;
            }
            if (count > 0) out.push_back({y * Width, first, count});
        }
        return out;
    }
};

std::vector<mrth::test::ConfigFile> SampleTextureFiles() {
    std::vector<mrth::test::ConfigFile> files;
    for (const auto& record : mrth::test::SampleTextures())
        files.push_back(
            {0, static_cast<std::int32_t>(files.size()), mrth::test::EncodeTextureRecord(record)});
    return files;
}

std::vector<mrth::test::ConfigFile> SampleSpriteFiles() {
    std::vector<mrth::test::ConfigFile> files;
    std::int32_t id = mrth::test::SampleTextureSpriteFirstId;
    for (const auto& layout : mrth::test::SampleTextureSprites())
        files.push_back({id++, 0, mrth::test::EncodeSpriteArchive(layout)});
    return files;
}

std::shared_ptr<mrth::tarnwick::TextureProvider> SampleProvider() {
    static mrth::test::InMemoryArchive textures(SampleTextureFiles(), 9, {});
    static mrth::test::InMemoryArchive sprites(SampleSpriteFiles(), 8, {});
    return std::make_shared<mrth::tarnwick::TextureProvider>(textures.archive(), sprites.archive(),
                                                             20, 1.0, 128);
}

void Count(benchmark::State& state, std::size_t pixelsPerTriangle) {
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["triangles/s"] = benchmark::Counter(iterations, benchmark::Counter::kIsRate);
    state.counters["Mpixel/s"] = benchmark::Counter(
        iterations * static_cast<double>(pixelsPerTriangle) / 1e6, benchmark::Counter::kIsRate);
    state.counters["pixels"] = static_cast<double>(pixelsPerTriangle);
}

std::size_t PixelCount(Bench& bench, std::int32_t leg) {
    std::size_t total = 0;
    for (const auto& span : bench.spans(leg)) total += static_cast<std::size_t>(span[2]);
    return total;
}

void BM_Filler(benchmark::State& state, Filler filler) {
    Rasteriser3D::setBrightness(0.8);
    if (filler == Filler::Textured) Rasteriser3D::setTextureProvider(SampleProvider());
    Bench bench;
    if (filler == Filler::GouraudPixel) bench.rasteriser.clearBlockColours();
    const auto leg = static_cast<std::int32_t>(state.range(0));
    const std::size_t count = PixelCount(bench, leg);
    for (auto _ : state) {
        bench.draw(filler, leg);
        benchmark::DoNotOptimize(bench.pixels.data());
        benchmark::ClobberMemory();
    }
    Count(state, count);
    Rasteriser3D::setTextureProvider(nullptr);
}

// The reference: the same spans stored by a plain loop.
void BM_RowStores(benchmark::State& state) {
    Bench bench;
    const auto spans = bench.spans(static_cast<std::int32_t>(state.range(0)));
    std::size_t count = 0;
    for (const auto& span : spans) count += static_cast<std::size_t>(span[2]);
    std::uint32_t* const pixels = bench.pixels.data();
    for (auto _ : state) {
        for (const auto& span : spans) {
            std::uint32_t* row = pixels + span[0] + span[1];
            for (std::int32_t i = 0; i < span[2]; ++i) row[i] = 0xFF808080u;
        }
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    Count(state, count);
}

void Legs(benchmark::internal::Benchmark* b) {
    b->Arg(5)->Arg(15)->Arg(142);
}

BENCHMARK(BM_RowStores)->Apply(Legs);
BENCHMARK_CAPTURE(BM_Filler, Flat, Filler::Flat)->Apply(Legs);
BENCHMARK_CAPTURE(BM_Filler, GouraudBlock, Filler::GouraudBlock)->Apply(Legs);
BENCHMARK_CAPTURE(BM_Filler, GouraudPixel, Filler::GouraudPixel)->Apply(Legs);
BENCHMARK_CAPTURE(BM_Filler, Textured, Filler::Textured)->Apply(Legs);

}  // namespace

BENCHMARK_MAIN();
