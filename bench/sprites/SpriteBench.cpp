// The sprite paths, each beside a reference in the same run:
//   BlitSprite of a 256 x 256 sprite and of a full 1280 x 720 one beside
//   memcpy of the same bytes; DrawSprite (transparent pixels skipped) of the
//   same beside SDL2's colour-keyed surface blit of the same sprite;
//   DrawSpriteAlpha and DrawSpriteRotatedScaled in Mpixel/s, beside a plain
//   per-pixel copy of the same count;
//   SpriteData::decode in MB/s beside memcpy of the file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <SDL.h>

#include "cachebuilder/SpriteArchiveWriter.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/pix/SpriteData.h"

namespace {

using mrth::SharedArray;
using mrth::tarnwick::SoftwarePixToolkit;
using mrth::tarnwick::Sprite;

constexpr std::int32_t CanvasWidth = 1280;
constexpr std::int32_t CanvasHeight = 720;

struct Canvas {
    Canvas()
        : pixels(SharedArray<std::uint32_t>::Make(std::size_t{CanvasWidth} * CanvasHeight,
                                                  0xFF336699u)),
          toolkit(pixels, CanvasWidth, CanvasHeight) {}
    SharedArray<std::uint32_t> pixels;
    SoftwarePixToolkit toolkit;
};

// An interface-like sprite: mostly opaque, a transparent pixel in eight.
// No opaque pixel is black (SDL's key compares the colour without alpha).
Sprite MakeSprite(std::int32_t width, std::int32_t height) {
    Sprite sprite(width, height);
    for (std::size_t i = 0; i < sprite.m_pixels.size(); ++i) {
        sprite.m_pixels[i] =
            i % 8 == 7 ? 0 : 0xFF000001u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    }
    return sprite;
}

void CountPixels(benchmark::State& state, double pixels) {
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * pixels / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pixels * 4));
}

void SpriteArgs(benchmark::internal::Benchmark* b) {
    b->Args({256, 256})->Args({CanvasWidth, CanvasHeight});
}

// DrawSprite or BlitSprite of the whole sprite at the canvas's corner.
void BM_UnscaledDraw(benchmark::State& state,
                     void (SoftwarePixToolkit::*draw)(const Sprite&, std::int32_t, std::int32_t)) {
    Canvas canvas;
    const Sprite sprite = MakeSprite(static_cast<std::int32_t>(state.range(0)),
                                     static_cast<std::int32_t>(state.range(1)));
    for (auto _ : state) {
        (canvas.toolkit.*draw)(sprite, 0, 0);
        benchmark::ClobberMemory();
    }
    CountPixels(state, static_cast<double>(sprite.m_pixels.size()));
}
BENCHMARK_CAPTURE(BM_UnscaledDraw, DrawSprite, &SoftwarePixToolkit::DrawSprite)->Apply(SpriteArgs);
BENCHMARK_CAPTURE(BM_UnscaledDraw, BlitSprite, &SoftwarePixToolkit::BlitSprite)->Apply(SpriteArgs);

// Row by row, as the sprite lands in the canvas.
void BM_ReferenceMemcpyRows(benchmark::State& state) {
    Canvas canvas;
    const Sprite sprite = MakeSprite(static_cast<std::int32_t>(state.range(0)),
                                     static_cast<std::int32_t>(state.range(1)));
    for (auto _ : state) {
        for (std::int32_t row = 0; row < sprite.m_height; ++row) {
            std::memcpy(canvas.pixels.data() + std::size_t{CanvasWidth} * row,
                        sprite.m_pixels.data() + std::size_t(sprite.m_width) * row,
                        std::size_t(sprite.m_width) * 4);
        }
        benchmark::ClobberMemory();
    }
    CountPixels(state, static_cast<double>(sprite.m_pixels.size()));
}
BENCHMARK(BM_ReferenceMemcpyRows)->Apply(SpriteArgs);

// SDL's colour-keyed blit of the same sprite into the same canvas: both
// surfaces wrap the same pixels, key 0, no blending, so each pixel is tested
// and copied or skipped as DrawSprite does.
void BM_ReferenceSdlColorKeyBlit(benchmark::State& state) {
    Canvas canvas;
    Sprite sprite = MakeSprite(static_cast<std::int32_t>(state.range(0)),
                               static_cast<std::int32_t>(state.range(1)));
    SDL_Surface* const source = SDL_CreateRGBSurfaceWithFormatFrom(
        sprite.m_pixels.data(), sprite.m_width, sprite.m_height, 32, sprite.m_width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* const target = SDL_CreateRGBSurfaceWithFormatFrom(
        canvas.pixels.data(), CanvasWidth, CanvasHeight, 32, CanvasWidth * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (source == nullptr || target == nullptr || SDL_SetColorKey(source, SDL_TRUE, 0) != 0 ||
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // The same pixels as DrawSprite's, checked once.
    {
        Canvas ours;
        ours.toolkit.DrawSprite(sprite, 0, 0);
        SDL_Rect at{0, 0, sprite.m_width, sprite.m_height};
        SDL_BlitSurface(source, nullptr, target, &at);
        if (std::memcmp(ours.pixels.data(), canvas.pixels.data(),
                        ours.pixels.size() * sizeof(std::uint32_t)) != 0) {
            state.SkipWithError("SDL's blit differs from DrawSprite");
        }
    }
    for (auto _ : state) {
        SDL_Rect at{0, 0, sprite.m_width, sprite.m_height};
        SDL_BlitSurface(source, nullptr, target, &at);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(target);
    SDL_FreeSurface(source);
    CountPixels(state, static_cast<double>(sprite.m_pixels.size()));
}
BENCHMARK(BM_ReferenceSdlColorKeyBlit)->Apply(SpriteArgs);

void BM_DrawSpriteAlpha(benchmark::State& state) {
    Canvas canvas;
    const Sprite sprite = MakeSprite(256, 256);
    for (auto _ : state) {
        canvas.toolkit.DrawSpriteAlpha(sprite, 10, 10, 128);
        benchmark::ClobberMemory();
    }
    CountPixels(state, static_cast<double>(sprite.m_pixels.size()));
}
BENCHMARK(BM_DrawSpriteAlpha);

// 45 degrees at actual size: a box of about twice the sprite's area.
void BM_DrawSpriteRotatedScaled(benchmark::State& state) {
    Canvas canvas;
    const Sprite sprite = MakeSprite(256, 256);
    for (auto _ : state) {
        canvas.toolkit.DrawSpriteRotatedScaled(sprite, 128 * 16, 128 * 16, 400 * 16, 300 * 16, 8192,
                                               4096);
        benchmark::ClobberMemory();
    }
    CountPixels(state, static_cast<double>(sprite.m_pixels.size()));
}
BENCHMARK(BM_DrawSpriteRotatedScaled);

// The cheapest per-pixel loop over the same count: test and copy, left to
// the compiler to vectorise (the rows escape once a pass, not per pixel).
void BM_ReferenceCopyNonZeroLoop(benchmark::State& state) {
    Canvas canvas;
    const Sprite sprite = MakeSprite(256, 256);
    for (auto _ : state) {
        for (std::int32_t row = 0; row < 256; ++row) {
            std::uint32_t* out = canvas.pixels.data() + std::size_t{CanvasWidth} * (row + 10) + 10;
            const std::uint32_t* in = sprite.m_pixels.data() + std::size_t{256} * row;
            for (std::int32_t x = 0; x < 256; ++x) out[x] = in[x] != 0 ? in[x] : out[x];
        }
        benchmark::DoNotOptimize(canvas.pixels.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, 256.0 * 256.0);
}
BENCHMARK(BM_ReferenceCopyNonZeroLoop);

std::vector<std::uint8_t> SpriteFile() {
    mrth::test::SpriteArchiveLayout layout = mrth::test::SampleSpriteArchive(200, 200, 3);
    for (std::uint32_t i = 0; i < 30; ++i) layout.images.push_back(layout.images.front());
    return mrth::test::EncodeSpriteArchive(layout);
}

void BM_SpriteDataDecode(benchmark::State& state) {
    const std::vector<std::uint8_t> file = SpriteFile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(mrth::tarnwick::SpriteData::decode(file));
        benchmark::DoNotOptimize(mrth::tarnwick::SpriteData::allSprites());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_SpriteDataDecode);

void BM_ReferenceMemcpyFile(benchmark::State& state) {
    const std::vector<std::uint8_t> file = SpriteFile();
    std::vector<std::uint8_t> copy(file.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReferenceMemcpyFile);

}  // namespace

BENCHMARK_MAIN();
