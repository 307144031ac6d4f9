// The square renderer's costs on the builder-made area
// (worldmapinfo/WorldMapFixture.h), beside references in the same run:
//   BM_PaintSquare/N: the village square's image painted from its decoded
//   tiles at N = 1, 2, 4, 8 pixels a tile, and BM_PrepareSquare/N the same
//   from nothing (its tile file decoded, its ground texture read, the
//   image painted and cached), beside BM_MemsetSquare/N, a memset of an
//   image of the same bytes; figures in Mpixel/s;
//   BM_WorstFrame/N: a 512 x 334 view at N pixels a tile right after a
//   zoom change, when every visible square is missing from the cache
//   (squares painted, drawn and their elements drawn), in ms against a
//   16 ms frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/ErrorStatus.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/worldmap/FloorColours.h"
#include "tarnwick/morvith3/worldmap/MapSquareData.h"
#include "tarnwick/morvith3/worldmap/MapSquareRenderer.h"
#include "tarnwick/morvith3/worldmap/OverlayShapeMasks.h"
#include "tarnwick/morvith3/worldmap/SquareImageCache.h"
#include "tarnwick/morvith3/worldmap/SquareTexture.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "worldmapinfo/WorldMapRig.h"

namespace {

using mrth::SharedArray;
using mrth::tarnwick::OverlayShapeMasks;
using mrth::tarnwick::SoftwarePixToolkit;
using mrth::tarnwick::SquareImageCache;

constexpr std::int32_t PaintBenchSquareTiles = 64;
constexpr std::int32_t PaintBenchViewWidth = 512;
constexpr std::int32_t PaintBenchViewHeight = 334;
constexpr double PaintBenchFrameMs = 16.0;

// Each run makes its own rig: a static one would outlive the definition
// tables and the image cache it clears at exit.
struct PaintBenchArea {
    PaintBenchArea() { loaded = rig.load(); }
    mrth::test::WorldMapRig rig;
    bool loaded = false;
};

void CountPaintedPixels(benchmark::State& state, std::int32_t size) {
    const double side = PaintBenchSquareTiles * size;
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * side * side / 1e6, benchmark::Counter::kIsRate);
}

// The village square's tiles decoded and its ground texture read, as the
// painting takes them; the texture is empty when its file did not arrive.
mrth::tarnwick::SquareTexture LoadVillage(mrth::test::WorldMapRig& rig,
                                          const mrth::tarnwick::MapSquareRenderer& village) {
    mrth::ErrorStatus status;
    for (int attempt = 0; attempt < 2 && !village.squareData()->isLoaded(); ++attempt)
        village.squareData()->loadTiles(rig.geographyArchive(), status);
    std::shared_ptr<mrth::tarnwick::Buffer> file;
    static_cast<void>(rig.groundArchive().requestGroup(1));
    static_cast<void>(rig.groundArchive().getFileFlat(file, 1, true));
    return file ? mrth::tarnwick::loadSquareTexture(*file) : mrth::tarnwick::SquareTexture();
}

void BM_PaintSquare(benchmark::State& state) {
    PaintBenchArea area;
    mrth::test::WorldMapRig& rig = area.rig;
    const auto size = static_cast<std::int32_t>(state.range(0));
    const mrth::tarnwick::MapSquareRenderer& village = *rig.area().renderer(1, 0);
    OverlayShapeMasks masks(size);
    masks.get();
    const mrth::tarnwick::SquareTexture texture = LoadVillage(rig, village);
    if (!village.squareData()->hasTiles() || texture.empty()) {
        state.SkipWithError("the village's files did not arrive");
        return;
    }
    for (auto _ : state) {
        auto image = village.paintImage(size, masks, rig.mapScenes(), texture, nullptr);
        benchmark::DoNotOptimize(image.get());
    }
    CountPaintedPixels(state, size);
}
BENCHMARK(BM_PaintSquare)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

void BM_PrepareSquare(benchmark::State& state) {
    PaintBenchArea area;
    mrth::test::WorldMapRig& rig = area.rig;
    const auto size = static_cast<std::int32_t>(state.range(0));
    mrth::tarnwick::MapSquareRenderer& village = *rig.area().renderer(1, 0);
    OverlayShapeMasks masks(size);
    masks.get();
    SquareImageCache& cache = SquareImageCache::instance();
    // Once for the files to arrive.
    village.prepare(size, masks, rig.mapScenes(), rig.geographyArchive(), rig.groundArchive(),
                    nullptr);
    for (auto _ : state) {
        cache.clear();
        village.prepare(size, masks, rig.mapScenes(), rig.geographyArchive(), rig.groundArchive(),
                        nullptr);
        benchmark::DoNotOptimize(cache.entries());
    }
    if (cache.entries() != 1) state.SkipWithError("the square did not paint");
    CountPaintedPixels(state, size);
}
BENCHMARK(BM_PrepareSquare)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

void BM_MemsetSquare(benchmark::State& state) {
    const auto size = static_cast<std::int32_t>(state.range(0));
    const auto side = static_cast<std::size_t>(PaintBenchSquareTiles * size);
    std::vector<std::uint32_t> image(side * side);
    for (auto _ : state) {
        std::memset(image.data(), 0x5A, image.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    CountPaintedPixels(state, size);
}
BENCHMARK(BM_MemsetSquare)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

// The same square's level 0 by a plain loop: each tile's cell filled pixel
// by pixel with the ground texel (or the background), the overlay's colour,
// or the two through the tile's shape mask. The overlay colours are looked
// up before the run; no upper overlays, walls or map scenes: less than the
// painting does.
void BM_PlainSquareFill(benchmark::State& state) {
    PaintBenchArea area;
    mrth::test::WorldMapRig& rig = area.rig;
    const auto size = static_cast<std::int32_t>(state.range(0));
    const mrth::tarnwick::MapSquareRenderer& village = *rig.area().renderer(1, 0);
    OverlayShapeMasks masks(size);
    masks.get();
    const mrth::tarnwick::SquareTexture texture = LoadVillage(rig, village);
    const mrth::tarnwick::MapSquareData& tiles = *village.squareData();
    if (!tiles.hasTiles() || texture.empty() || tiles.overlayShapePlane(0).empty()) {
        state.SkipWithError("the village's files did not arrive");
        return;
    }
    const std::uint32_t background = village.backgroundColour();
    const std::span<const std::uint16_t> underlays = tiles.underlayPlane();
    const std::span<const std::uint16_t> overlays = tiles.overlayPlane(0);
    const std::span<const std::uint8_t> shapes = tiles.overlayShapePlane(0);
    const std::span<const std::uint8_t> rotations = tiles.overlayRotationPlane(0);
    std::vector<std::uint32_t> colours(65536, background);
    for (const std::uint16_t stored : overlays) {
        if (stored != 0)
            colours[stored] = mrth::tarnwick::floorColourToRgb(stored - 1, background, nullptr);
    }
    const std::int32_t side = PaintBenchSquareTiles * size;
    std::vector<std::uint32_t> image(static_cast<std::size_t>(side) * side);
    for (auto _ : state) {
        for (std::int32_t y = 0; y < PaintBenchSquareTiles; ++y) {
            for (std::int32_t x = 0; x < PaintBenchSquareTiles; ++x) {
                const auto tile = static_cast<std::size_t>(y * PaintBenchSquareTiles + x);
                const std::uint32_t underlay =
                    underlays[tile] != 0 ? texture.row(y)[x] | 0xFF000000u : background;
                const std::uint32_t overlay = colours[overlays[tile]];
                const std::int32_t index =
                    overlays[tile] == 0 ? -2
                    : shapes[tile] == 0 ? -3
                                        : OverlayShapeMasks::maskIndex(shapes[tile], rotations[tile]);
                const std::uint8_t* const mask = index >= 0 ? masks.mask(index).data() : nullptr;
                std::uint32_t* const cell =
                    image.data() + static_cast<std::size_t>((PaintBenchSquareTiles - 1 - y) * size) * side +
                    x * size;
                for (std::int32_t r = 0; r < size; ++r) {
                    for (std::int32_t c = 0; c < size; ++c) {
                        std::uint32_t colour = index == -3 ? overlay : underlay;
                        if (mask != nullptr && mask[r * size + c] != 0) colour = overlay;
                        cell[r * side + c] = colour;
                    }
                }
            }
        }
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    CountPaintedPixels(state, size);
}
BENCHMARK(BM_PlainSquareFill)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

// The view centred on the corner where four squares meet, so that the
// most squares are visible at once.
void BM_WorstFrame(benchmark::State& state) {
    PaintBenchArea loaded;
    mrth::test::WorldMapRig& rig = loaded.rig;
    const auto zoom = static_cast<std::int32_t>(state.range(0));
    const std::int32_t halfWidth = (PaintBenchViewWidth / zoom + 1) / 2;
    const std::int32_t halfHeight = (PaintBenchViewHeight / zoom + 1) / 2;
    const std::int32_t left = PaintBenchSquareTiles - halfWidth;
    const std::int32_t bottom = PaintBenchSquareTiles - halfHeight;
    const std::int32_t right = PaintBenchSquareTiles + halfWidth;
    const std::int32_t top = PaintBenchSquareTiles + halfHeight;
    auto pixels = SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(PaintBenchViewWidth) * PaintBenchViewHeight);
    SoftwarePixToolkit screen(pixels, PaintBenchViewWidth, PaintBenchViewHeight);
    mrth::tarnwick::WorldMapAreaData& area = rig.area();
    SquareImageCache& cache = SquareImageCache::instance();
    area.draw(left, bottom, right, top, 0, PaintBenchViewWidth, PaintBenchViewHeight, screen);  // files arrive
    double worstMs = 0;
    for (auto _ : state) {
        cache.clear();
        const auto start = std::chrono::steady_clock::now();
        screen.FillRect(0, 0, PaintBenchViewWidth, PaintBenchViewHeight, 0);
        area.draw(left, bottom, right, top, 0, PaintBenchViewWidth, PaintBenchViewHeight, screen);
        area.drawElements(left, bottom, right, top, 0, PaintBenchViewWidth, PaintBenchViewHeight, {}, {}, 0, 50, true,
                          screen);
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        worstMs = std::max(worstMs, ms);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["squares"] = static_cast<double>(cache.entries());
    state.counters["worst_ms"] = worstMs;
    state.counters["of_16ms"] = worstMs / PaintBenchFrameMs;
}
BENCHMARK(BM_WorstFrame)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
