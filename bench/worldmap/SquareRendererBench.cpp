// The square renderer's costs on the builder-made area
// (worldmapinfo/WorldMapFixture.h), beside references in the same run:
//   BM_PaintSquare/N: the village square's image painted from its decoded
//   tiles at N = 1, 2, 4, 8 pixels a tile (at 1 from its tile file's bytes:
//   see PlanSize), and BM_PrepareSquare/N the same
//   from nothing (its tile file decoded, its ground texture read, the
//   image painted and cached), beside BM_PlainSquareImage/N, the same
//   image by plain loops, and BM_MemsetSquare/N, a memset of an image of
//   the same bytes; figures in Mpixel/s;
//   BM_WorstFrame/N: a 512 x 334 view at N pixels a tile right after a
//   zoom change, when every visible square is missing from the cache
//   (squares painted, drawn and their elements drawn), in ms against a
//   16 ms frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/ErrorStatus.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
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

// At one pixel a tile the painting replays a plan made as the tile file is
// decoded. The program decodes the file again for each painting (prepare
// lets go of the tiles once the image is cached), so at this size both
// sides decode the file in their timed loops: the plan's making is timed.
constexpr std::int32_t PlanSize = 1;
// Type and target square before a tile file's records.
constexpr std::uint64_t TileFileHeaderBytes = 3;

// The village square's tile file, kept by the archive.
std::shared_ptr<mrth::tarnwick::Buffer> VillageTileFile(
    mrth::test::WorldMapRig& rig, const mrth::tarnwick::MapSquareRenderer& village) {
    const mrth::tarnwick::MapSquareData& data = *village.squareData();
    std::shared_ptr<mrth::tarnwick::Buffer> file;
    static_cast<void>(
        rig.geographyArchive().getFile(file, data.groupId(), data.fileId(), nullptr, true));
    return file;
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
    const std::shared_ptr<mrth::tarnwick::Buffer> file = VillageTileFile(rig, village);
    if (!village.squareData()->hasTiles() || texture.empty() || !file) {
        state.SkipWithError("the village's files did not arrive");
        return;
    }
    mrth::tarnwick::MapSquareData& tiles = *village.squareData();
    const bool decodes = size == PlanSize;
    mrth::ErrorStatus status;
    for (auto _ : state) {
        if (decodes) {
            file->setPosition(0);
            tiles.unpackArea(*file, status);
        }
        auto image = village.paintImage(size, masks, rig.mapScenes(), texture, nullptr);
        benchmark::DoNotOptimize(image.get());
    }
    if (status.Failed() || (decodes && tiles.onePixelPlan() == nullptr))
        state.SkipWithError("the village's tile file did not decode with its plan");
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

// The same bytes through the same decoder, without the plan the decoding
// makes for painting at one pixel a tile.
class TilesWithoutPlan final : public mrth::tarnwick::MapSquareData {
public:
    explicit TilesWithoutPlan(std::int32_t planes) { m_planeCount = planes; }

    bool decode(mrth::tarnwick::Buffer& file) {
        resetTiles();
        file.clearOverrun();
        file.setPosition(TileFileHeaderBytes);
        return readTiles(file, 0, 0, SquareSide);
    }
};

// The same square's whole image by plain loops from its decoded tiles:
// level 0 tile by tile, each cell pixel by pixel the ground texel (or the
// background), the overlay's colour, or the two through its shape's mask;
// each upper level's overlays over it; then per tile its walls, and its map
// scenes sampled as the toolkit's scaled blit samples them, cut at the
// image's edges. The overlay colours and the locations' looks are looked
// up before the run; no plan of the square.
class PlainSquareImage {
public:
    PlainSquareImage(const mrth::tarnwick::MapSquareData& tiles, std::uint32_t background,
                     const mrth::tarnwick::SquareTexture& texture, const OverlayShapeMasks& masks,
                     const mrth::tarnwick::MapSceneSprites& mapScenes, std::int32_t size)
        : m_tiles(tiles),
          m_background(background),
          m_texture(texture),
          m_masks(masks),
          m_mapScenes(mapScenes),
          m_size(size),
          m_side(PaintBenchSquareTiles * size),
          m_levels(std::min(tiles.planeCount(), mrth::tarnwick::MapSquareData::MaxPlanes)),
          m_colours(65536, background),
          m_image(static_cast<std::size_t>(m_side) * static_cast<std::size_t>(m_side)) {
        bind();
        for (std::int32_t level = 0; level < m_levels; ++level) {
            for (const std::uint16_t stored : m_overlays[static_cast<std::size_t>(level)]) {
                if (stored != 0)
                    m_colours[stored] =
                        mrth::tarnwick::floorColourToRgb(stored - 1, background, nullptr);
            }
        }
        // Location ids are smart numbers, -1 and up: look k is id k - 1's.
        for (std::int32_t y = 0; y < PaintBenchSquareTiles; ++y) {
            for (std::int32_t x = 0; x < PaintBenchSquareTiles; ++x) {
                for (const mrth::tarnwick::MapLocation& location : tiles.tileLocations(x, y)) {
                    const auto at = static_cast<std::size_t>(location.id + 1);
                    if (at >= m_looks.size()) m_looks.resize(at + 1);
                    m_looks[at] = mrth::tarnwick::mapLocationLook(location.id);
                }
            }
        }
    }

    std::span<const std::uint32_t> image() const { return m_image; }

    // The tiles' arrays again, after they were decoded anew.
    void bind() {
        m_underlays = m_tiles.underlayPlane();
        for (std::int32_t level = 0; level < m_levels; ++level) {
            const auto at = static_cast<std::size_t>(level);
            m_overlays[at] = m_tiles.overlayPlane(level);
            m_shapes[at] = m_tiles.overlayShapePlane(level);
            m_rotations[at] = m_tiles.overlayRotationPlane(level);
        }
    }

    void paint() {
        for (std::int32_t y = 0; y < PaintBenchSquareTiles; ++y) {
            for (std::int32_t x = 0; x < PaintBenchSquareTiles; ++x) paintGround(x, y);
        }
        for (std::int32_t level = 1; level < m_levels; ++level) {
            for (std::int32_t y = 0; y < PaintBenchSquareTiles; ++y) {
                for (std::int32_t x = 0; x < PaintBenchSquareTiles; ++x) paintUpper(level, x, y);
            }
        }
        for (std::int32_t x = 0; x < PaintBenchSquareTiles; ++x) {
            for (std::int32_t y = 0; y < PaintBenchSquareTiles; ++y) paintLocations(x, y);
        }
    }

private:
    static constexpr std::uint32_t Opaque = 0xFF000000u;

    std::uint32_t* cell(std::int32_t x, std::int32_t y) {
        return m_image.data() +
               static_cast<std::size_t>((PaintBenchSquareTiles - 1 - y) * m_size) * m_side +
               x * m_size;
    }
    const mrth::tarnwick::MapLocationLook& look(std::int32_t id) const {
        return m_looks[static_cast<std::size_t>(id + 1)];
    }
    static std::size_t tileOf(std::int32_t x, std::int32_t y) {
        return static_cast<std::size_t>(y * PaintBenchSquareTiles + x);
    }
    // The overlay's shape mask; null for a shape without one.
    const std::uint8_t* mask(std::size_t level, std::size_t tile) const {
        const std::int32_t index =
            OverlayShapeMasks::maskIndex(m_shapes[level][tile], m_rotations[level][tile]);
        return index >= 0 ? m_masks.mask(index).data() : nullptr;
    }

    // Locals, which the image's stores cannot alias.
    void paintGround(std::int32_t x, std::int32_t y) {
        const std::size_t tile = tileOf(x, y);
        const std::uint32_t underlay =
            m_underlays[tile] != 0 ? m_texture.row(y)[x] | Opaque : m_background;
        const std::uint16_t stored = m_overlays[0][tile];
        const std::uint32_t overlay = m_colours[stored];
        const bool shaped = stored != 0 && m_shapes[0][tile] != 0;
        const std::uint8_t* const shape = shaped ? mask(0, tile) : nullptr;
        // A shape without a mask shows the underlay.
        const std::uint32_t whole = stored != 0 && !shaped ? overlay : underlay;
        const std::int32_t s = m_size;
        const auto side = static_cast<std::size_t>(m_side);
        std::uint32_t* const pixels = cell(x, y);
        for (std::int32_t r = 0; r < s; ++r) {
            for (std::int32_t c = 0; c < s; ++c) {
                const bool over = shape != nullptr && shape[r * s + c] != 0;
                pixels[r * side + c] = over ? overlay : whole;
            }
        }
    }

    // A level's overlay over what is below: whole, through its shape's
    // mask, or not at all for a shape without one.
    void paintUpper(std::int32_t level, std::int32_t x, std::int32_t y) {
        const std::size_t tile = tileOf(x, y);
        const auto at = static_cast<std::size_t>(level);
        const std::uint16_t stored = m_overlays[at][tile];
        if (stored == 0) return;
        const bool shaped = m_shapes[at][tile] != 0;
        const std::uint8_t* const shape = shaped ? mask(at, tile) : nullptr;
        if (shaped && shape == nullptr) return;
        const std::uint32_t overlay = m_colours[stored];
        const std::int32_t s = m_size;
        const auto side = static_cast<std::size_t>(m_side);
        std::uint32_t* const pixels = cell(x, y);
        for (std::int32_t r = 0; r < s; ++r) {
            for (std::int32_t c = 0; c < s; ++c) {
                if (shape == nullptr || shape[r * s + c] != 0) pixels[r * side + c] = overlay;
            }
        }
    }

    // Every level's walls in order, then its map scenes. Edges by rotation:
    // west, north, east, south; an L wall's first edge in the wall colour
    // whatever the location; a post the corner: top-left, top-right,
    // bottom-right, bottom-left; a diagonal falls from the top-left on odd
    // rotations, else rises from the bottom-left.
    void paintLocations(std::int32_t x, std::int32_t y) {
        namespace shapes = mrth::tarnwick::maplocationshape;
        using Renderer = mrth::tarnwick::MapSquareRenderer;
        const std::span<const mrth::tarnwick::MapLocation> locations = m_tiles.tileLocations(x, y);
        const std::int32_t last = m_size - 1;
        const auto side = static_cast<std::size_t>(m_side);
        std::uint32_t* const pixels = cell(x, y);
        const auto edge = [&](std::int32_t rotation, std::uint32_t colour) {
            const std::int32_t which = rotation & 3;
            for (std::int32_t k = 0; k <= last; ++k) {
                const std::int32_t row = which == 1 ? 0 : which == 3 ? last : k;
                const std::int32_t column = which == 0 ? 0 : which == 2 ? last : k;
                pixels[static_cast<std::size_t>(row) * side + column] = colour;
            }
        };
        for (const mrth::tarnwick::MapLocation& location : locations) {
            if (!mrth::tarnwick::isWallShape(location.shape) ||
                location.shape == shapes::DiagonalCorner)
                continue;
            const std::uint32_t colour = look(location.id).interactive
                                             ? Renderer::DoorColour
                                             : Renderer::WallColour;
            const std::int32_t rotation = location.rotation;
            if (location.shape == shapes::StraightWall) {
                edge(rotation, colour);
            } else if (location.shape == shapes::LWall) {
                edge(rotation, Renderer::WallColour);
                edge(rotation + 1, colour);
            } else if (location.shape == shapes::WallPost) {
                const std::int32_t row = rotation >= 2 ? last : 0;
                const std::int32_t column = rotation == 1 || rotation == 2 ? last : 0;
                pixels[static_cast<std::size_t>(row) * side + column] = colour;
            } else {
                const bool falls = (rotation & 1) != 0;
                for (std::int32_t k = 0; k <= last; ++k)
                    pixels[static_cast<std::size_t>(falls ? k : last - k) * side + k] = colour;
            }
        }
        for (const mrth::tarnwick::MapLocation& location : locations) {
            if (!mrth::tarnwick::isCentrepieceShape(location.shape) &&
                !mrth::tarnwick::isGroundDecorationShape(location.shape))
                continue;
            const std::int32_t id = look(location.id).mapSceneId;
            if (id < 0 || static_cast<std::size_t>(id) >= m_mapScenes.size()) continue;
            const mrth::tarnwick::IndexedSprite* const sprite =
                m_mapScenes[static_cast<std::size_t>(id)].get();
            if (sprite == nullptr) continue;
            // Two tiles wide, the wide ones a pixel more.
            const bool wide = id == Renderer::WideMapScenes[0] || id == Renderer::WideMapScenes[1];
            drawMapScene(*sprite, x * m_size, (PaintBenchSquareTiles - 1 - y) * m_size,
                         2 * m_size + (wide ? 1 : 0));
        }
    }

    // Destination pixel (left + c, top + r) shows the full image's pixel
    // (c, r) x full / extent, in 16.16; index 0 is clear.
    void drawMapScene(const mrth::tarnwick::IndexedSprite& sprite, std::int32_t left,
                      std::int32_t top, std::int32_t extent) {
        const std::int64_t stepX = std::int64_t{sprite.m_fullWidth} * 65536 / extent;
        const std::int64_t stepY = std::int64_t{sprite.m_fullHeight} * 65536 / extent;
        if (stepX <= 0 || stepY <= 0) return;
        for (std::int32_t r = 0; r < extent; ++r) {
            const std::int32_t py = top + r;
            const std::int64_t v = (r * stepY >> 16) - sprite.m_yOffset;
            if (py < 0 || py >= m_side || v < 0 || v >= sprite.m_height) continue;
            for (std::int32_t c = 0; c < extent; ++c) {
                const std::int32_t px = left + c;
                const std::int64_t u = (c * stepX >> 16) - sprite.m_xOffset;
                if (px < 0 || px >= m_side || u < 0 || u >= sprite.m_width) continue;
                const std::uint8_t index =
                    sprite.m_indices[static_cast<std::size_t>(v * sprite.m_width + u)];
                if (index != 0)
                    m_image[static_cast<std::size_t>(py) * m_side + px] = sprite.m_palette[index];
            }
        }
    }

    const mrth::tarnwick::MapSquareData& m_tiles;
    std::uint32_t m_background;
    const mrth::tarnwick::SquareTexture& m_texture;
    const OverlayShapeMasks& m_masks;
    const mrth::tarnwick::MapSceneSprites& m_mapScenes;
    std::int32_t m_size;
    std::int32_t m_side;
    std::int32_t m_levels;
    std::span<const std::uint16_t> m_underlays;
    std::array<std::span<const std::uint16_t>, mrth::tarnwick::MapSquareData::MaxPlanes> m_overlays;
    std::array<std::span<const std::uint8_t>, mrth::tarnwick::MapSquareData::MaxPlanes> m_shapes;
    std::array<std::span<const std::uint8_t>, mrth::tarnwick::MapSquareData::MaxPlanes> m_rotations;
    std::vector<std::uint32_t> m_colours;  // by stored overlay value
    std::vector<mrth::tarnwick::MapLocationLook> m_looks;
    std::vector<std::uint32_t> m_image;
};

void BM_PlainSquareImage(benchmark::State& state) {
    PaintBenchArea area;
    mrth::test::WorldMapRig& rig = area.rig;
    const auto size = static_cast<std::int32_t>(state.range(0));
    const mrth::tarnwick::MapSquareRenderer& village = *rig.area().renderer(1, 0);
    OverlayShapeMasks masks(size);
    masks.get();
    const mrth::tarnwick::SquareTexture texture = LoadVillage(rig, village);
    const std::shared_ptr<mrth::tarnwick::Buffer> file = VillageTileFile(rig, village);
    TilesWithoutPlan tiles(village.squareData()->planeCount());
    if (!village.squareData()->hasTiles() || texture.empty() || !file || !tiles.decode(*file) ||
        tiles.overlayPlane(0).empty()) {
        state.SkipWithError("the village's files did not arrive");
        return;
    }
    PlainSquareImage plain(tiles, village.backgroundColour(), texture, masks, rig.mapScenes(),
                           size);
    plain.paint();
    const auto painted = village.paintImage(size, masks, rig.mapScenes(), texture, nullptr);
    if (!std::ranges::equal(plain.image(), painted->m_pixels)) {
        state.SkipWithError("the plain loops' image differs from the painting's");
        return;
    }
    const bool decodes = size == PlanSize;
    bool decoded = true;
    for (auto _ : state) {
        if (decodes) {
            decoded = tiles.decode(*file) && decoded;
            plain.bind();
        }
        plain.paint();
        benchmark::DoNotOptimize(plain.image().data());
        benchmark::ClobberMemory();
    }
    if (!decoded) state.SkipWithError("the village's tile file did not decode");
    CountPaintedPixels(state, size);
}
BENCHMARK(BM_PlainSquareImage)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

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
