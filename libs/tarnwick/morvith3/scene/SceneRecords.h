#pragma once
// The records a scene tile holds. Each is made in one allocation with its
// reference count (std::make_shared) and held through shared handles: a
// tile holds one reference to each record on it, and a game object that
// spans several tiles is referenced by each of them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/scene/SceneNodeQueue.h"
#include "tarnwick/morvith3/scene/TileModel.h"

namespace mrth::tarnwick {

class Renderable;

// The highlight store's 8-byte record, attached to tiles and objects.
struct SceneHighlight {
    static constexpr std::uint16_t OutlineModel = 1;
    static constexpr std::uint16_t OutlineTile = 2;
    static constexpr std::uint16_t FillModel = 4;
    static constexpr std::uint16_t FillTile = 8;
    static constexpr std::uint16_t AfterScene = 16;
    static constexpr std::uint16_t AllEdges = 32;
    static constexpr std::uint16_t AnchorTiles = 128;
    static constexpr std::uint16_t SingleTile = 256;

    std::uint16_t colour = 0;  // 16-bit HSL
    std::uint16_t outlineWidth = 0;
    std::uint16_t fillAlpha = 0;  // low 8 bits used
    std::uint16_t flags = 0;

    // Whether it marks its tile and the tile fill's alpha are
    // HighlightStyle::marksTile and HighlightStyle::tileFillAlpha.
    std::int32_t getTileOutlineWidth() const {
        return (flags & OutlineTile) != 0 ? outlineWidth : 0;
    }
};
static_assert(sizeof(SceneHighlight) == 8);

// A flat floor: four corner colours (16-bit HSL, or 12345678 hidden) in
// the order SW, SE, NE, NW.
struct TilePaint {
    std::uint32_t minimapColour = 0;
    std::array<std::int32_t, 4> colours{};
    std::int32_t texture = -1;
    bool flat = false;
};

// What the minimap's image needs of one tile, kept by the scene beside its
// tiles so that a render reads one compact grid rather than every tile's
// records.
struct SceneMinimapTile {
    // What the floor paints: nothing (no floor, or a flat one without a
    // colour), its colour over the whole block, or its colour on its cells
    // and its underlay, when that has a colour, on the rest.
    static constexpr std::uint8_t NoFloor = 0;
    static constexpr std::uint8_t FlatFloor = 1;
    static constexpr std::uint8_t ShapedFloor = 2;
    // Records bits.
    static constexpr std::uint8_t Wall = 1;
    static constexpr std::uint8_t LocationObject = 2;  // a location whose south-west tile it is
    static constexpr std::uint8_t GroundDecoration = 4;
    static constexpr std::uint8_t Highlighted = 8;  // an active highlight (getTileMarker)
    static constexpr std::uint8_t Locations = Wall | LocationObject | GroundDecoration;

    std::uint32_t colour = 0;
    std::uint32_t underlay = 0;
    std::uint16_t cells = 0;  // bit c: cell c of the 4 x 4 grid shows the colour
    std::uint8_t floor = NoFloor;
    std::uint8_t records = 0;
};

// The 4 x 4 cell (row by row, 0..15) that pixel (i, j) of a size x size
// block shows, at i x size + j, for blocks of 1 to 8 pixels; null for a
// larger one (Scene_Models.cpp).
const std::uint8_t* MinimapCellsOfSize(std::int32_t size);

// Paints a tile's floor into a size x size block, row i at block + i x
// stride, with cellOf(i, j) the cell pixel (i, j) shows and under(row, j)
// what lies under pixel j of a row where a shaped floor leaves it. Inline,
// so that a caller with a fixed size gets fixed loops.
template <typename CellOf, typename Under>
[[gnu::always_inline]] inline void PaintMinimapFloorCells(const SceneMinimapTile& tile,
                                                          std::uint32_t* block,
                                                          std::ptrdiff_t stride, std::int32_t size,
                                                          const CellOf& cellOf,
                                                          const Under& under) {
    // Locals, which the block's stores cannot alias.
    const std::uint32_t colour = tile.colour;
    const std::uint32_t underlay = tile.underlay;
    const std::uint32_t cells = tile.cells;
    if (tile.floor == SceneMinimapTile::FlatFloor) {
        for (std::int32_t i = 0; i < size; ++i) {
            std::uint32_t* const out = block + i * stride;
            for (std::int32_t j = 0; j < size; ++j) out[j] = colour;
        }
        return;
    }
    if (tile.floor != SceneMinimapTile::ShapedFloor) return;
    // Masks rather than branches: the cells follow no pattern a branch
    // predictor could learn. Under an underlay with a colour nothing of
    // the block is kept, so nothing of it is read.
    const auto paint = [&](auto other) {
        for (std::int32_t i = 0; i < size; ++i) {
            std::uint32_t* const out = block + i * stride;
#pragma GCC unroll 8
            for (std::int32_t j = 0; j < size; ++j) {
                const std::uint32_t over = 0u - (cells >> cellOf(i, j) & 1u);
                out[j] = (colour & over) | (other(out, j) & ~over);
            }
        }
    };
    if ((underlay & 0xFFFFFF) != 0) {
        paint([underlay](const std::uint32_t*, std::int32_t) { return underlay; });
    } else {
        paint(under);
    }
}

// The same for a block larger than the cells' tables (Scene_Models.cpp).
void PaintMinimapFloorOfAnySize(const SceneMinimapTile& tile, std::uint32_t* block,
                                std::ptrdiff_t stride, std::int32_t size);

// At 1, 2, 4 and 8 pixels a block the single-precision cell of pixel
// (i, j) is exact: (4i / S) x 4 + 4j / S, a constant in fixed loops.
template <std::int32_t S>
constexpr bool MinimapCellsExact = S == 1 || S == 2 || S == 4 || S == 8;
template <std::int32_t S>
constexpr std::int32_t ExactMinimapCell(std::int32_t i, std::int32_t j) {
    return i * 4 / S * 4 + j * 4 / S;
}

// A shaped floor at a size of the cells' tables, with fixed loops.
template <std::int32_t S>
[[gnu::always_inline]] inline void PaintMinimapShapedFloorOfSize(const SceneMinimapTile& tile,
                                                                 std::uint32_t* block,
                                                                 std::ptrdiff_t stride) {
    static_assert(S >= 1 && S <= 8);
    const auto under = [](const std::uint32_t* row, std::int32_t j) { return row[j]; };
    if constexpr (MinimapCellsExact<S>) {
        PaintMinimapFloorCells(
            tile, block, stride, S,
            [](std::int32_t i, std::int32_t j) { return ExactMinimapCell<S>(i, j); }, under);
    } else {
        const std::uint8_t* const cells = MinimapCellsOfSize(S);
        PaintMinimapFloorCells(
            tile, block, stride, S,
            [cells](std::int32_t i, std::int32_t j) { return cells[i * S + j]; }, under);
    }
}

// Any floor at such a size, always inline: its loops are the size's.
template <std::int32_t S>
[[gnu::always_inline]] inline void PaintMinimapFloorOfSize(const SceneMinimapTile& tile,
                                                           std::uint32_t* block,
                                                           std::ptrdiff_t stride) {
    if (tile.floor == SceneMinimapTile::FlatFloor) {
        const std::uint32_t colour = tile.colour;
        for (std::int32_t i = 0; i < S; ++i) {
            std::uint32_t* const out = block + i * stride;
            for (std::int32_t j = 0; j < S; ++j) out[j] = colour;
        }
    } else if (tile.floor == SceneMinimapTile::ShapedFloor) {
        PaintMinimapShapedFloorOfSize<S>(tile, block, stride);
    }
}

// The same for any size. Inline: with the size a constant at the call
// only that size's loops remain.
[[gnu::always_inline]] inline void PaintMinimapFloor(const SceneMinimapTile& tile,
                                                     std::uint32_t* block, std::ptrdiff_t stride,
                                                     std::int32_t size) {
    switch (size) {
        case 1:
            return PaintMinimapFloorOfSize<1>(tile, block, stride);
        case 2:
            return PaintMinimapFloorOfSize<2>(tile, block, stride);
        case 3:
            return PaintMinimapFloorOfSize<3>(tile, block, stride);
        case 4:
            return PaintMinimapFloorOfSize<4>(tile, block, stride);
        case 5:
            return PaintMinimapFloorOfSize<5>(tile, block, stride);
        case 6:
            return PaintMinimapFloorOfSize<6>(tile, block, stride);
        case 7:
            return PaintMinimapFloorOfSize<7>(tile, block, stride);
        case 8:
            return PaintMinimapFloorOfSize<8>(tile, block, stride);
        default:
            return PaintMinimapFloorOfAnySize(tile, block, stride, size);
    }
}

// Walls, wall decorations, ground decorations and item piles: one of each
// per tile. World x and y are the tile centre in fine units.
struct WallObject {
    std::int32_t height = 0;
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    std::int32_t orientationA = 0;
    std::int32_t orientationB = 0;
    std::int32_t placement = 0;
    std::shared_ptr<Renderable> renderableA;
    std::shared_ptr<Renderable> renderableB;
    std::uint64_t tag = 0;
    SceneHighlight highlight;
};

struct WallDecoration {
    std::int32_t height = 0;
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    std::int32_t orientationA = 0;
    std::int32_t orientationB = 0;
    std::int32_t offsetX = 0;  // added to renderable A's position
    std::int32_t offsetY = 0;
    std::shared_ptr<Renderable> renderableA;
    std::shared_ptr<Renderable> renderableB;
    std::uint64_t tag = 0;
    std::int32_t placement = 0;
    SceneHighlight highlight;
};

struct GroundDecoration {
    std::int32_t height = 0;
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    std::shared_ptr<Renderable> renderable;
    std::uint64_t tag = 0;
    std::int32_t placement = 0;
    SceneHighlight highlight;
};

struct ItemPile {
    std::int32_t height = 0;
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    std::shared_ptr<Renderable> first;
    std::shared_ptr<Renderable> second;
    std::shared_ptr<Renderable> third;
    std::uint64_t tag = 0;
    // The tile's tallest item-bearing object when the pile was added.
    std::int32_t tallestObjectHeight = 0;
    SceneHighlight highlight;
};

// Where a game object is anchored in tiles; entities have none.
struct SceneAnchor {
    std::int32_t x = -1;
    std::int32_t y = -1;
    std::int32_t sizeX = 0;
    std::int32_t sizeY = 0;
};

// A location or per-frame entity spanning minX..maxX, minY..maxY
// (inclusive), linked from each tile of the span on its plane.
struct SceneGameObject {
    std::int32_t plane = 0;
    std::int32_t height = 0;
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    SceneAnchor anchor;
    std::shared_ptr<Renderable> renderable;
    std::int32_t orientation = 0;  // 2048 a turn
    std::int32_t minX = 0;
    std::int32_t maxX = 0;
    std::int32_t minY = 0;
    std::int32_t maxY = 0;
    // Per-frame drawing state.
    std::int32_t lastDrawnFrame = 0;
    std::int32_t distanceKey = 0;
    std::uint64_t tag = 0;
    std::int32_t placement = 0;
    SceneHighlight highlight;
};

// Where an object continues beyond a tile.
inline constexpr std::int32_t EdgeLowerX = 1;
inline constexpr std::int32_t EdgeHigherY = 2;
inline constexpr std::int32_t EdgeHigherX = 4;
inline constexpr std::int32_t EdgeLowerY = 8;

// One tile of one plane; also the node of the scene's draw queue.
class SceneTile final : public SceneNode {
public:
    static constexpr std::int32_t MaxObjects = 5;

    SceneTile(std::int32_t tilePlane, std::int32_t tileX, std::int32_t tileY)
        : plane(tilePlane), x(tileX), y(tileY), renderPlane(tilePlane) {}

    // The first active highlight among the tile's own, the item pile's, the
    // wall decoration's, the wall's and the ground decoration's.
    const SceneHighlight* getHighlight() const;
    // No floor, location, item pile or game object.
    bool isEmpty() const;

    std::int32_t plane;  // lowered by Scene::setBridge
    std::int32_t x;
    std::int32_t y;
    std::int32_t renderPlane;  // the plane whose heights it uses
    std::shared_ptr<TilePaint> paint;
    std::shared_ptr<TileModel> shapedFloor;
    std::shared_ptr<WallObject> wall;
    std::shared_ptr<WallDecoration> wallDecoration;
    std::shared_ptr<GroundDecoration> groundDecoration;
    std::shared_ptr<ItemPile> itemPile;
    SceneHighlight highlight;
    std::int32_t objectCount = 0;
    std::array<std::shared_ptr<SceneGameObject>, MaxObjects> objects;  // insertion order
    std::array<std::int32_t, MaxObjects> edgeFlags{};
    std::int32_t edgeUnion = 0;
    std::int32_t visibleLevel = 0;
    // Per-frame drawing state.
    bool visible = false;
    bool pending = false;
    bool objectsPending = false;
    std::int32_t wallCull = 0;
    std::int32_t wallUncull = 0;
    std::int32_t wallCullMatch = 0;
    std::int32_t finalWallFlags = 0;
    std::shared_ptr<SceneTile> bridgeBelow;
};

struct Occluder {
    std::int32_t minTileX = 0;
    std::int32_t maxTileX = 0;
    std::int32_t minTileY = 0;
    std::int32_t maxTileY = 0;
    std::int32_t type = 0;
    std::int32_t minX = 0;
    std::int32_t maxX = 0;
    std::int32_t minY = 0;
    std::int32_t maxY = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
};

}  // namespace mrth::tarnwick
