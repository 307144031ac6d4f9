// Painting a square's image: preparing it once per pixel size, then
// floors, upper overlays, walls and map scenes. The image is the only
// target and every tile lies inside it, so tiles are written with plain
// row stores; the shaped tiles go through the shape masks and the
// toolkit's masked fill (which writes a tile of its mask's size inside the
// image with plain row stores too), the map scenes, which reach past their
// tile and the image, through the toolkit.
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/SharedArray.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/PixelFill.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/scene/OffscreenSoftwareRenderer.h"
#include "tarnwick/morvith3/worldmap/FloorColours.h"
#include "tarnwick/morvith3/worldmap/MapSquareRenderer.h"
#include "tarnwick/morvith3/worldmap/MapZoneData.h"
#include "tarnwick/morvith3/worldmap/OverlayShapeMasks.h"
#include "tarnwick/morvith3/worldmap/SquareImageCache.h"
#include "tarnwick/morvith3/worldmap/SquareTexture.h"

namespace mrth::tarnwick {
namespace {

// The draw asks for 1 to 8 pixels per tile (clampWorldMapZoom).
constexpr std::int32_t SquarePaintMaxSize = 8;

constexpr std::uint32_t SquareOpaque = 0xFF000000u;

}  // namespace

// The painting's helpers, in a named namespace rather than an anonymous
// one: the renderer's Paint, declared in its header, holds a SquareCanvas.
namespace squarepaint {

// Stands in for the planes of an entry whose tiles are not decoded (or
// that has no level): every tile empty.
constexpr std::array<std::uint16_t, MapSquareData::TilesPerPlane> NoFloorTiles{};

// Values worked out once per key in one painting: a key takes the slot of
// its low bits, and another key there replaces it (only worked out again,
// never wrong). NoKey is never asked for.
template <class Value, std::size_t Slots, std::int32_t NoKey>
class PaintMemo {
    static_assert((Slots & (Slots - 1)) == 0);

public:
    PaintMemo() { m_keys.fill(NoKey); }

    template <class Make>
    const Value& get(std::int32_t key, Make make) {
        const std::size_t slot = static_cast<std::uint32_t>(key) & (Slots - 1);
        if (m_keys[slot] != key) {
            m_keys[slot] = key;
            m_values[slot] = make(key);
        }
        return m_values[slot];
    }

private:
    std::array<std::int32_t, Slots> m_keys;
    std::array<Value, Slots> m_values;  // read only under their key
};

// Floor overlay colours by stored overlay value (not 0).
class FloorColourCache {
public:
    FloorColourCache(std::uint32_t background, TextureColourSource* textures)
        : m_background(background), m_textures(textures) {}

    std::uint32_t operator()(std::uint16_t stored) {
        return m_colours.get(stored, [this](std::int32_t value) {
            return floorColourToRgb(value - 1, m_background, m_textures);
        });
    }

private:
    PaintMemo<std::uint32_t, 256, 0> m_colours;  // 0 is no overlay
    std::uint32_t m_background;
    TextureColourSource* m_textures;
};

// What painting reads of a location definition, by location id.
class LocationLooks {
public:
    const MapLocationLook& operator()(std::int32_t id) { return m_looks.get(id, mapLocationLook); }

private:
    // Location ids are smart numbers: -1 and up.
    PaintMemo<MapLocationLook, 256, std::numeric_limits<std::int32_t>::min()> m_looks;
};

// The image being painted and what its floors are painted from; the
// toolkit is bound to the image, and paints the shaped tiles through the
// masks (OverlayShapeMasks::drawTile).
struct SquareCanvas {
    std::uint32_t* pixels;
    std::size_t stride;  // pixels a row: 64 x size
    std::int32_t size;
    std::uint32_t background;
    const SquareTexture& texture;
    const OverlayShapeMasks& masks;
    PixToolkit& toolkit;
    FloorColourCache& colours;
    LocationLooks& locations;

    // The top-left pixel of tile (x, y): y grows upwards.
    [[nodiscard]] std::uint32_t* cell(std::int32_t x, std::int32_t y) const {
        return pixels + static_cast<std::size_t>(top(y)) * stride +
               static_cast<std::size_t>(x * size);
    }
    // The image row of tile row y's top.
    [[nodiscard]] std::int32_t top(std::int32_t y) const {
        return (MapSquareData::SquareSide - 1 - y) * size;
    }
    // Tile (x, y) by its shape's mask: colour0 where the mask is 0, colour1
    // elsewhere; colour0 0 leaves those pixels.
    void drawShapedTile(std::int32_t x, std::int32_t y, std::uint32_t colour0, std::uint32_t colour1,
                        std::int32_t shape, std::int32_t rotation) const {
        masks.drawTile(x * size, top(y), colour0, colour1, size, size, shape, rotation, toolkit);
    }
};

// Cell writers for tiles of S pixels (0: the canvas's size, at run time).
template <std::int32_t S>
std::int32_t cellSize(const SquareCanvas& canvas) {
    return S != 0 ? S : canvas.size;
}

template <std::int32_t S>
void fillCell(const SquareCanvas& canvas, std::uint32_t* cell, std::uint32_t colour) {
    const std::int32_t s = cellSize<S>(canvas);
    for (std::int32_t r = 0; r < s; ++r, cell += canvas.stride) {
        if constexpr (S != 0) {
            for (std::int32_t c = 0; c < S; ++c) cell[c] = colour;
        } else {
            FillPixels(cell, static_cast<std::size_t>(s), colour);
        }
    }
}

// Calls paint with the tile size as a constant where it is one the map
// draws at (1, 2, 4, 8), else with 0: the size read at run time.
template <class Paint>
void withCellSize(std::int32_t size, Paint paint) {
    switch (size) {
        case 1:
            paint(std::integral_constant<std::int32_t, 1>{});
            break;
        case 2:
            paint(std::integral_constant<std::int32_t, 2>{});
            break;
        case 4:
            paint(std::integral_constant<std::int32_t, 4>{});
            break;
        case 8:
            paint(std::integral_constant<std::int32_t, 8>{});
            break;
        default:
            paint(std::integral_constant<std::int32_t, 0>{});
            break;
    }
}

// Bits y0 .. y0 + side - 1 of a column word.
std::uint64_t tileRows(std::int32_t y0, std::int32_t side) {
    const std::uint64_t rows = side >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << side) - 1;
    return rows << y0;
}

// One row of tiles of level 0, tiles (0..63, y).
struct FloorRow {
    const std::uint16_t* underlays;
    const std::uint16_t* overlays;
    const std::uint8_t* shapes;  // read only where an overlay is
    const std::uint8_t* rotations;
    const std::uint32_t* ground;  // null without a ground texture
};

// Level 0 of tile (x, y), the row's, its cell whole: the underlay (the
// ground texture, or the background without one or without an underlay)
// under the overlay by its shape.
template <std::int32_t S>
void paintFloorTile(const SquareCanvas& canvas, const FloorRow& row, std::int32_t x,
                    std::int32_t y, std::uint32_t* cell) {
    const auto at = static_cast<std::size_t>(x);
    const std::uint32_t underlay = row.underlays[at] != 0 && row.ground != nullptr
                                       ? row.ground[at] | SquareOpaque
                                       : canvas.background;
    const std::uint16_t stored = row.overlays[at];
    if (stored == 0) {
        fillCell<S>(canvas, cell, underlay);
        return;
    }
    const std::uint32_t overlay = canvas.colours(stored);
    const std::int32_t shape = row.shapes[at];
    if (shape == 0) {
        fillCell<S>(canvas, cell, overlay);
        return;
    }
    // A shape without a mask shows the underlay, so the image stays opaque.
    const std::int32_t rotation = row.rotations[at];
    if (OverlayShapeMasks::maskIndex(shape, rotation) < 0) {
        fillCell<S>(canvas, cell, underlay);
    } else {
        canvas.drawShapedTile(x, y, underlay, overlay, shape, rotation);
    }
}

#if defined(__SSE2__)
// Tiles x .. x + 7 of the row whose overlays have no shape (most of a
// square) as one colour each, four and four: the underlays, or one
// overlay's colour when it covers all eight. Gives the tiles with some
// other overlay to paint over them (the low bit of each bit pair, by
// tile), or -1 when a shape is among the eight: those are painted tile by
// tile.
std::int32_t plainFloorGroup(const SquareCanvas& canvas, const FloorRow& row, std::int32_t x,
                             __m128i (&colours)[2]) {
    const auto at = static_cast<std::size_t>(x);
    if (row.shapes != nullptr) {
        std::uint64_t shapes = 0;
        std::memcpy(&shapes, row.shapes + at, sizeof shapes);
        if (shapes != 0) return -1;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.overlays + at));
    const std::int32_t bare = _mm_movemask_epi8(_mm_cmpeq_epi16(stored, zero));
    const std::uint16_t first = row.overlays[at];
    if (bare == 0 && _mm_movemask_epi8(_mm_cmpeq_epi16(
                         stored, _mm_set1_epi16(static_cast<short>(first)))) == 0xFFFF) {
        colours[0] = colours[1] = _mm_set1_epi32(static_cast<int>(canvas.colours(first)));
        return 0;
    }
    const __m128i background = _mm_set1_epi32(static_cast<int>(canvas.background));
    if (row.ground == nullptr) {
        colours[0] = colours[1] = background;
    } else {
        // 16 bits of ones for a tile without an underlay, widened to 32.
        const __m128i none = _mm_cmpeq_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.underlays + at)), zero);
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(SquareOpaque));
        const __m128i noneHalves[2] = {_mm_unpacklo_epi16(none, none),
                                       _mm_unpackhi_epi16(none, none)};
        for (std::size_t half = 0; half < 2; ++half) {
            const __m128i ground = _mm_or_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.ground + at + 4 * half)),
                opaque);
            colours[half] = _mm_or_si128(_mm_and_si128(noneHalves[half], background),
                                         _mm_andnot_si128(noneHalves[half], ground));
        }
    }
    return ~bare & 0x5555;
}

// Eight cells side by side from cell, one colour each.
template <std::int32_t S>
void fillEightCells(const SquareCanvas& canvas, std::uint32_t* cell, const __m128i (&colours)[2]) {
    if constexpr (S == 1) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell), colours[0]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 4), colours[1]);
    } else if constexpr (S == 2) {
        const __m128i pairs[4] = {
            _mm_unpacklo_epi32(colours[0], colours[0]), _mm_unpackhi_epi32(colours[0], colours[0]),
            _mm_unpacklo_epi32(colours[1], colours[1]), _mm_unpackhi_epi32(colours[1], colours[1])};
        for (std::int32_t r = 0; r < S; ++r, cell += canvas.stride) {
            for (std::size_t i = 0; i < 4; ++i)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 4 * i), pairs[i]);
        }
    } else if constexpr (S == 4 || S == 8) {
        const __m128i each[8] = {
            _mm_shuffle_epi32(colours[0], 0x00), _mm_shuffle_epi32(colours[0], 0x55),
            _mm_shuffle_epi32(colours[0], 0xAA), _mm_shuffle_epi32(colours[0], 0xFF),
            _mm_shuffle_epi32(colours[1], 0x00), _mm_shuffle_epi32(colours[1], 0x55),
            _mm_shuffle_epi32(colours[1], 0xAA), _mm_shuffle_epi32(colours[1], 0xFF)};
        for (std::int32_t r = 0; r < S; ++r, cell += canvas.stride) {
            for (std::size_t i = 0; i < 8; ++i) {
                for (std::size_t part = 0; part < S / 4; ++part)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + S * i + 4 * part), each[i]);
            }
        }
    } else {
        std::uint32_t each[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(each), colours[0]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(each + 4), colours[1]);
        const std::int32_t s = cellSize<S>(canvas);
        for (std::size_t i = 0; i < 8; ++i)
            fillCell<S>(canvas, cell + s * static_cast<std::int32_t>(i), each[i]);
    }
}
#endif

// Level 0 of the side x side tiles from (x0, y0), row by row from the top
// of the image, eight tiles at a time where they are plain.
template <std::int32_t S>
void paintFloorTiles(const SquareCanvas& canvas, const MapSquareData& entry, std::int32_t x0,
                     std::int32_t y0, std::int32_t side) {
    const std::span<const std::uint16_t> underlayPlane = entry.underlayPlane();
    const std::span<const std::uint16_t> overlayPlane = entry.overlayPlane(0);
    const std::uint16_t* const underlays =
        underlayPlane.empty() ? NoFloorTiles.data() : underlayPlane.data();
    const std::uint16_t* const overlays =
        overlayPlane.empty() ? NoFloorTiles.data() : overlayPlane.data();
    const std::uint8_t* const shapes = entry.overlayShapePlane(0).data();
    const std::uint8_t* const rotations = entry.overlayRotationPlane(0).data();
    const bool textured = !canvas.texture.empty();
    const std::int32_t s = cellSize<S>(canvas);
    for (std::int32_t y = y0 + side - 1; y >= y0; --y) {
        const auto first = static_cast<std::size_t>(y * MapSquareData::SquareSide);
        const FloorRow row{underlays + first, overlays + first,
                           shapes != nullptr ? shapes + first : nullptr,
                           rotations != nullptr ? rotations + first : nullptr,
                           textured ? canvas.texture.row(y) : nullptr};
        std::uint32_t* cell = canvas.cell(x0, y);
        std::int32_t x = x0;
#if defined(__SSE2__)
        for (; x + 8 <= x0 + side; x += 8, cell += 8 * s) {
            __m128i colours[2];
            const std::int32_t covered = plainFloorGroup(canvas, row, x, colours);
            if (covered < 0) {
                for (std::int32_t i = 0; i < 8; ++i)
                    paintFloorTile<S>(canvas, row, x + i, y, cell + i * s);
                continue;
            }
            fillEightCells<S>(canvas, cell, colours);
            for (auto bits = static_cast<std::uint32_t>(covered); bits != 0; bits &= bits - 1) {
                const std::int32_t i = std::countr_zero(bits) / 2;
                fillCell<S>(canvas, cell + i * s,
                            canvas.colours(row.overlays[static_cast<std::size_t>(x + i)]));
            }
        }
#endif
        for (; x < x0 + side; ++x, cell += s) paintFloorTile<S>(canvas, row, x, y, cell);
    }
}

// The overlays of the levels above 0 of the tiles that have any, over
// what is painted below them.
template <std::int32_t S>
void paintUpperOverlayTiles(const SquareCanvas& canvas, const MapSquareData& entry, std::int32_t x0,
                            std::int32_t y0, std::int32_t side) {
    const std::uint64_t rows = tileRows(y0, side);
    for (std::int32_t x = x0; x < x0 + side; ++x) {
        for (std::uint64_t bits = entry.upperOverlayColumn(x) & rows; bits != 0; bits &= bits - 1) {
            const auto y = static_cast<std::int32_t>(std::countr_zero(bits));
            const auto tile = static_cast<std::size_t>(y * MapSquareData::SquareSide + x);
            std::uint32_t* const cell = canvas.cell(x, y);
            for (std::int32_t level = 1; level < entry.planeCount(); ++level) {
                const std::span<const std::uint16_t> overlays = entry.overlayPlane(level);
                if (overlays.empty() || overlays[tile] == 0) continue;
                const std::uint32_t colour = canvas.colours(overlays[tile]);
                const std::int32_t shape = entry.overlayShapePlane(level)[tile];
                if (shape == 0) {
                    fillCell<S>(canvas, cell, colour);
                    continue;
                }
                // Colour 0 leaves what lies below the mask's 0s; a shape
                // without a mask draws nothing.
                canvas.drawShapedTile(x, y, 0, colour, shape,
                                      entry.overlayRotationPlane(level)[tile]);
            }
        }
    }
}

// A map scene by its id, drawn 2 x 2 tiles of s pixels (the wide ones a
// pixel more); no sprite for an id outside the set (-1 among them).
struct MapSceneDraw {
    const IndexedSprite* sprite;
    std::int32_t side;
};
MapSceneDraw mapSceneOf(const MapSceneSprites& mapScenes, std::int32_t id, std::int32_t s) {
    if (id < 0 || static_cast<std::size_t>(id) >= mapScenes.size()) return {nullptr, 0};
    const bool wide =
        id == MapSquareRenderer::WideMapScenes[0] || id == MapSquareRenderer::WideMapScenes[1];
    return {mapScenes[static_cast<std::size_t>(id)].get(), 2 * s + (wide ? 1 : 0)};
}

// One edge of a tile cell by rotation & 3: west, north, east, south.
void drawWallLine(const SquareCanvas& canvas, std::uint32_t* cell, std::int32_t rotation,
                  std::uint32_t colour) {
    // Which of the cell's corners each edge starts from, and whether it
    // runs across or down.
    struct Edge {
        bool right;
        bool bottom;
        bool across;
    };
    static constexpr Edge Edges[] = {
        {false, false, false}, {false, false, true}, {true, false, false}, {false, true, true}};
    const Edge edge = Edges[rotation & 3];
    const auto last = static_cast<std::size_t>(canvas.size - 1);
    std::uint32_t* pixel =
        cell + (edge.bottom ? last * canvas.stride : 0) + (edge.right ? last : 0);
    const std::size_t step = edge.across ? 1 : canvas.stride;
    for (std::int32_t i = 0; i < canvas.size; ++i, pixel += step) *pixel = colour;
}

// A square's image at one pixel a tile, painted from its plan: it needs
// none of the memos (the plan names each value once). The toolkit is bound
// to the image, and paints the shaped tiles through the masks.
struct OnePixelCanvas {
    std::uint32_t* pixels;
    std::uint32_t background;
    const SquareTexture& texture;
    const OverlayShapeMasks& masks;
    PixToolkit& toolkit;
    TextureColourSource* textures;

    // The tile at a plan's pixel by its shape's mask: colour0 where the
    // mask is 0, colour1 elsewhere; colour0 0 leaves that pixel.
    void drawShapedTile(std::uint16_t pixel, std::uint32_t colour0, std::uint32_t colour1,
                        std::int32_t shape, std::int32_t rotation) const {
        masks.drawTile(pixel % MapSquareData::SquareSide, pixel / MapSquareData::SquareSide,
                       colour0, colour1, 1, 1, shape, rotation, toolkit);
    }
};

// The tiles of a square at one pixel a tile, from its plan: level 0 (the
// ground texture, or the background, whole, then the plan's fills and
// masked tiles), then the upper levels' overlays.
void paintOnePixelTiles(const OnePixelCanvas& canvas, const MapSquareData::OnePixelPlan& plan) {
    using Plan = MapSquareData::OnePixelPlan;
    constexpr std::size_t Pixels = MapSquareData::TilesPerPlane;
    std::uint32_t* const pixels = canvas.pixels;
    std::array<std::uint32_t, 256> slots;
    slots[0] = canvas.background;
    for (std::size_t k = 0; k < plan.overlays.size(); ++k)
        slots[k + 1] = floorColourToRgb(plan.overlays[k] - 1, canvas.background, canvas.textures);
    const bool textured = !canvas.texture.empty();
    if (textured) {
        std::memcpy(pixels, canvas.texture.image(), Pixels * sizeof *pixels);
    } else {
        for (std::size_t i = 0; i < Pixels; ++i) pixels[i] = canvas.background;
    }
#if defined(__SSE2__)
    __m128i fours[256];
    for (std::size_t k = 0; k <= plan.overlays.size(); ++k)
        fours[k] = _mm_set1_epi32(static_cast<int>(slots[k]));
    for (const Plan::Fill& fill : plan.fills[3]) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + fill.pixel), fours[fill.slot]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + fill.pixel + 4), fours[fill.slot]);
    }
    for (const Plan::Fill& fill : plan.fills[2])
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + fill.pixel), fours[fill.slot]);
    for (const Plan::Fill& fill : plan.fills[1])
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels + fill.pixel), fours[fill.slot]);
#else
    for (std::size_t order = 1; order < Plan::FillWidths; ++order) {
        for (const Plan::Fill& fill : plan.fills[order])
            std::fill_n(pixels + fill.pixel, std::size_t{1} << order, slots[fill.slot]);
    }
#endif
    for (const Plan::Fill& fill : plan.fills[0]) pixels[fill.pixel] = slots[fill.slot];
    for (const Plan::MaskedTile& tile : plan.maskedTiles) {
        // Without masks a shaped tile draws nothing: the cleared image shows.
        if (!canvas.masks.isBuilt()) {
            pixels[tile.pixel] = 0;
            continue;
        }
        const std::uint32_t underlay =
            tile.ground && textured ? canvas.texture.image()[tile.pixel] : canvas.background;
        canvas.drawShapedTile(tile.pixel, underlay, slots[tile.slot], tile.shape, tile.rotation);
    }
    for (const Plan::MaskedTile& tile : plan.upperOverlays) {
        if (tile.shape == 0) {
            pixels[tile.pixel] = slots[tile.slot];
        } else {
            canvas.drawShapedTile(tile.pixel, 0, slots[tile.slot], tile.shape, tile.rotation);
        }
    }
}

}  // namespace squarepaint

// One image being painted: the canvas, and the toolkit bound to the image
// for the map scenes.
struct MapSquareRenderer::Paint {
    PixToolkit& toolkit;
    const squarepaint::SquareCanvas& canvas;
    const MapSceneSprites& mapScenes;

    std::int32_t size() const { return canvas.size; }
    std::int32_t left(std::int32_t x) const { return x * canvas.size; }
    std::int32_t top(std::int32_t y) const { return (SquareSide - 1 - y) * canvas.size; }
};

void MapSquareRenderer::prepare(std::int32_t size, const OverlayShapeMasks& masks,
                                const MapSceneSprites& mapScenes, Archive& geography,
                                Archive& ground, TextureColourSource* textures) {
    m_pixelsPerTile = size;
    if (!m_squareData && m_zones.empty()) return;
    if (size < 1 || size > SquarePaintMaxSize) return;
    SquareImageCache& cache = SquareImageCache::instance();
    if (cache.get(m_squareX, m_squareY, size)) return;

    const bool tilesLoaded = loadTilesAndIcons(geography);
    const std::int32_t group = m_squareData ? m_squareData->groupId() : m_zones.front()->groupId();
    if (ground.requestGroup(group) != CacheResult::Ready || !tilesLoaded) return;
    std::shared_ptr<Buffer> file;
    SquareTexture texture;
    if (ground.getFileFlat(file, group, false) == CacheResult::Ready && file)
        texture = loadSquareTexture(*file);

    cache.put(m_squareX, m_squareY, size, paintImage(size, masks, mapScenes, texture, textures));
    releaseTiles();
}

std::shared_ptr<const Sprite> MapSquareRenderer::paintImage(std::int32_t size,
                                                            const OverlayShapeMasks& masks,
                                                            const MapSceneSprites& mapScenes,
                                                            const SquareTexture& texture,
                                                            TextureColourSource* textures) const {
    if (size < 1 || size > SquarePaintMaxSize) return nullptr;
    const std::int32_t side = size * SquareSide;
    const auto count = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    // With the masks built every pixel is painted, so the image is not
    // cleared first; without them shaped tiles leave theirs at 0.
    SharedArray<std::uint32_t> pixels;
    if (masks.isBuilt()) pixels = SharedArray<std::uint32_t>::TryMakeForOverwrite(count);
    if (pixels.empty()) pixels = SharedArray<std::uint32_t>::Make(count);
    auto image = std::make_shared<Sprite>(std::move(pixels), side, side);
    OffscreenSoftwareRenderer& offscreen = OffscreenSoftwareRenderer::worldMapInstance();
    PixToolkit& toolkit = offscreen.toolkit();
    toolkit.Init(image->m_pixels, side, side);
    offscreen.rasteriser().setTarget(image->m_pixels, side, side);
    const MapSquareData::OnePixelPlan* const plan =
        size == 1 && m_squareData ? m_squareData->onePixelPlan() : nullptr;
    if (plan != nullptr) {
        const squarepaint::OnePixelCanvas canvas{image->m_pixels.data(), m_backgroundColour,
                                                 texture, masks, toolkit, textures};
        squarepaint::paintOnePixelTiles(canvas, *plan);
        drawLocationsAtOnePixel(toolkit, canvas.pixels, mapScenes, *plan);
    } else {
        paintEachTile(image->m_pixels.data(), size, masks, mapScenes, texture, textures, toolkit);
    }
    // Let go of the image: the cache decides how long it lives.
    toolkit.Init({}, 0, 0);
    offscreen.rasteriser().setTarget({}, 0, 0);
    return image;
}

void MapSquareRenderer::paintEachTile(std::uint32_t* pixels, std::int32_t size,
                                      const OverlayShapeMasks& masks,
                                      const MapSceneSprites& mapScenes,
                                      const SquareTexture& texture, TextureColourSource* textures,
                                      PixToolkit& toolkit) const {
    const std::int32_t side = size * SquareSide;
    squarepaint::FloorColourCache colours(m_backgroundColour, textures);
    squarepaint::LocationLooks locations;
    const squarepaint::SquareCanvas canvas{pixels,
                                           static_cast<std::size_t>(side),
                                           size,
                                           m_backgroundColour,
                                           texture,
                                           masks,
                                           toolkit,
                                           colours,
                                           locations};
    const Paint paint{toolkit, canvas, mapScenes};
    if (m_squareData) {
        paintSquare(paint);
    } else {
        paintZones(paint);
    }
}

void MapSquareRenderer::paintSquare(const Paint& paint) const {
    const MapSquareData& entry = *m_squareData;
    paintFloor(paint, entry, 0, 0, SquareSide);
    paintUpperOverlays(paint, entry, 0, 0, SquareSide);
    drawLocations(paint, entry, 0, 0, SquareSide);
}

void MapSquareRenderer::paintZones(const Paint& paint) const {
    constexpr std::int32_t Side = MapZoneData::ZoneSide;
    // A bit a tile by column, as MapSquareData::locationColumn.
    std::array<std::uint64_t, SquareSide> covered{};
    for (const std::shared_ptr<MapZoneData>& zone : m_zones) {
        const std::int32_t x0 = zone->getTargetZoneX() * Side;
        const std::int32_t y0 = zone->getTargetZoneY() * Side;
        paintFloor(paint, *zone, x0, y0, Side);
        paintUpperOverlays(paint, *zone, x0, y0, Side);
        for (std::int32_t x = x0; x < x0 + Side; ++x)
            covered[static_cast<std::size_t>(x)] |= squarepaint::tileRows(y0, Side);
    }
    squarepaint::withCellSize(paint.size(), [&](auto size) {
        for (std::int32_t x = 0; x < SquareSide; ++x) {
            for (std::uint64_t bits = ~covered[static_cast<std::size_t>(x)]; bits != 0;
                 bits &= bits - 1) {
                const auto y = static_cast<std::int32_t>(std::countr_zero(bits));
                squarepaint::fillCell<size()>(paint.canvas, paint.canvas.cell(x, y),
                                              m_backgroundColour);
            }
        }
    });
    for (const std::shared_ptr<MapZoneData>& zone : m_zones)
        drawLocations(paint, *zone, zone->getTargetZoneX() * Side, zone->getTargetZoneY() * Side,
                      Side);
}

void MapSquareRenderer::paintFloor(const Paint& paint, const MapSquareData& entry, std::int32_t x0,
                                   std::int32_t y0, std::int32_t side) const {
    squarepaint::withCellSize(paint.size(), [&](auto size) {
        squarepaint::paintFloorTiles<size()>(paint.canvas, entry, x0, y0, side);
    });
}

void MapSquareRenderer::paintUpperOverlays(const Paint& paint, const MapSquareData& entry,
                                           std::int32_t x0, std::int32_t y0,
                                           std::int32_t side) const {
    squarepaint::withCellSize(paint.size(), [&](auto size) {
        squarepaint::paintUpperOverlayTiles<size()>(paint.canvas, entry, x0, y0, side);
    });
}

void MapSquareRenderer::drawLocations(const Paint& paint, const MapSquareData& entry,
                                      std::int32_t x0, std::int32_t y0, std::int32_t side) const {
    const std::uint64_t rows = squarepaint::tileRows(y0, side);
    for (std::int32_t x = x0; x < x0 + side; ++x) {
        for (std::uint64_t bits = entry.locationColumn(x) & rows; bits != 0; bits &= bits - 1) {
            const auto y = static_cast<std::int32_t>(std::countr_zero(bits));
            if (drawWalls(paint, entry, x, y)) drawMapScenes(paint, entry, x, y);
        }
    }
}

void MapSquareRenderer::drawLocationsAtOnePixel(PixToolkit& toolkit, std::uint32_t* pixels,
                                                const MapSceneSprites& mapScenes,
                                                const MapSquareData::OnePixelPlan& plan) const {
    // By location slot: the colour of its walls, its map scene and side.
    std::array<std::uint32_t, 256> walls;
    std::array<squarepaint::MapSceneDraw, 256> scenes;
    for (std::size_t k = 0; k < plan.locationIds.size(); ++k) {
        const MapLocationLook& look = plan.locationLooks[k];
        walls[k + 1] = look.interactive ? DoorColour : WallColour;
        scenes[k + 1] = squarepaint::mapSceneOf(mapScenes, look.mapSceneId, 1);
    }
    for (const MapSquareData::OnePixelPlan::LocationMark& mark : plan.locations) {
        if (mark.wall) {
            pixels[mark.pixel] = walls[mark.slot];
        } else if (const squarepaint::MapSceneDraw& scene = scenes[mark.slot];
                   scene.sprite != nullptr) {
            // Past its tile and the image: the toolkit clips it.
            toolkit.DrawIndexedSpriteScaled(*scene.sprite, mark.pixel % SquareSide,
                                            mark.pixel / SquareSide, scene.side, scene.side);
        }
    }
}

bool MapSquareRenderer::drawWalls(const Paint& paint, const MapSquareData& entry, std::int32_t x,
                                  std::int32_t y) const {
    const squarepaint::SquareCanvas& canvas = paint.canvas;
    const auto last = static_cast<std::ptrdiff_t>(paint.size() - 1);
    const auto stride = static_cast<std::ptrdiff_t>(canvas.stride);
    std::uint32_t* const cell = canvas.cell(x, y);
    bool mapScenes = false;
    for (const MapLocation& location : entry.tileLocations(x, y)) {
        const std::int32_t shape = location.shape;
        if (maplocationshape::isMapScene(shape)) {
            mapScenes = true;
            continue;
        }
        // A diagonal corner draws nothing.
        if (!maplocationshape::isDrawnWall(shape)) continue;
        const std::uint32_t colour =
            canvas.locations(location.id).interactive ? DoorColour : WallColour;
        const std::int32_t rotation = location.rotation;
        switch (shape) {
            case maplocationshape::StraightWall:
                squarepaint::drawWallLine(canvas, cell, rotation, colour);
                break;
            case maplocationshape::LWall:
                squarepaint::drawWallLine(canvas, cell, rotation, WallColour);
                squarepaint::drawWallLine(canvas, cell, rotation + 1, colour);
                break;
            case maplocationshape::WallPost: {
                // The corner by rotation: top-left, top-right, bottom-right,
                // bottom-left.
                const std::ptrdiff_t column = rotation == 1 || rotation == 2 ? last : 0;
                const std::ptrdiff_t row = rotation >= 2 ? last : 0;
                cell[row * stride + column] = colour;
                break;
            }
            default: {
                // A diagonal: odd rotations fall from the top-left, even
                // ones rise from the bottom-left.
                const bool falls = (rotation & 1) != 0;
                std::uint32_t* pixel = falls ? cell : cell + last * stride;
                const std::ptrdiff_t step = falls ? stride + 1 : 1 - stride;
                for (std::ptrdiff_t k = 0; k <= last; ++k, pixel += step) *pixel = colour;
                break;
            }
        }
    }
    return mapScenes;
}

void MapSquareRenderer::drawMapScenes(const Paint& paint, const MapSquareData& entry,
                                      std::int32_t x, std::int32_t y) const {
    const std::int32_t s = paint.size();
    for (const MapLocation& location : entry.tileLocations(x, y)) {
        if (!maplocationshape::isMapScene(location.shape)) continue;
        const squarepaint::MapSceneDraw scene = squarepaint::mapSceneOf(
            paint.mapScenes, paint.canvas.locations(location.id).mapSceneId, s);
        if (scene.sprite == nullptr) continue;
        // Past its tile and the image: the toolkit clips it.
        paint.toolkit.DrawIndexedSpriteScaled(*scene.sprite, paint.left(x), paint.top(y),
                                              scene.side, scene.side);
    }
}

}  // namespace mrth::tarnwick
