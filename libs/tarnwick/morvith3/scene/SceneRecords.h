#pragma once
// The records a scene tile holds. Each is made in one allocation with its
// reference count (std::make_shared) and held through shared handles: a
// tile holds one reference to each record on it, and a game object that
// spans several tiles is referenced by each of them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    static constexpr std::uint16_t AllCells = 0xFFFF;

    std::uint32_t colour = 0;
    // A shaped floor's underlay when that has a colour (low 24 bits), else
    // 0: its pixels keep their value.
    std::uint32_t underlay = 0;
    // Bit c: cell c of the 4 x 4 grid shows the colour; every cell of a
    // flat floor, none without a floor.
    std::uint16_t cells = 0;
    std::uint8_t floor = NoFloor;
    std::uint8_t records = 0;
};

// The entry of a tile the scene does not have.
inline constexpr SceneMinimapTile NoMinimapTile{};

// The 4 x 4 cell (row by row, 0..15) that pixel (i, j) of a size x size
// block shows: floor(4i / size) x 4 + 4j / size, worked in single precision
// (a sum that rounds up to the next cell does so here too).
constexpr std::int32_t MinimapCell(std::int32_t size, std::int32_t i, std::int32_t j) {
    const float step = 4.0f / static_cast<float>(size);
    // Truncation is floor here: nothing is negative.
    const float rowCells =
        static_cast<float>(static_cast<std::int32_t>(static_cast<float>(i) * step)) * 4.0f;
    const auto cell = static_cast<std::int32_t>(rowCells + static_cast<float>(j) * step);
    return cell < 15 ? cell : 15;
}

// MinimapCell of each pixel for blocks of 1 to 8 pixels, at i x size + j;
// null for a larger one (Scene_Models.cpp).
const std::uint8_t* MinimapCellsOfSize(std::int32_t size);

// 1 << MinimapCell(S, i, j) at i x S + j: the cells' bit of every pixel of
// a block of the sizes the minimap draws at.
template <std::int32_t S>
inline constexpr auto MinimapCellBits = [] {
    std::array<std::uint32_t, static_cast<std::size_t>(S * S)> bits{};
    for (std::int32_t i = 0; i < S; ++i) {
        for (std::int32_t j = 0; j < S; ++j)
            bits[static_cast<std::size_t>(i * S + j)] = 1u << MinimapCell(S, i, j);
    }
    return bits;
}();

// W pixels of a row painted together: SSE registers of two or four. They
// are read and written as vectors of 32-bit pixels, never with memcpy, so
// that the compiler knows a store cannot change anything but pixels: a
// caller's loop then keeps its counts and pointers in registers.
template <std::int32_t W>
struct MinimapLanesOf;
template <>
struct MinimapLanesOf<1> {
    using Type = std::uint32_t;
    using Unaligned = std::uint32_t;
};
template <>
struct MinimapLanesOf<2> {
    typedef std::uint32_t Type __attribute__((vector_size(8)));
    typedef std::uint32_t Unaligned __attribute__((vector_size(8), aligned(4)));
};
template <>
struct MinimapLanesOf<4> {
    typedef std::uint32_t Type __attribute__((vector_size(16)));
    typedef std::uint32_t Unaligned __attribute__((vector_size(16), aligned(4)));
};
template <std::int32_t W>
using MinimapLanes = typename MinimapLanesOf<W>::Type;

template <std::int32_t W>
[[gnu::always_inline]] inline MinimapLanes<W> LoadMinimapLanes(const std::uint32_t* pixels) {
    return *reinterpret_cast<const typename MinimapLanesOf<W>::Unaligned*>(pixels);
}
template <std::int32_t W>
[[gnu::always_inline]] inline void StoreMinimapLanes(std::uint32_t* pixels,
                                                     MinimapLanes<W> lanes) {
    *reinterpret_cast<typename MinimapLanesOf<W>::Unaligned*>(pixels) = lanes;
}
// All ones in the lanes where a equals b.
template <std::int32_t W>
[[gnu::always_inline]] inline MinimapLanes<W> MinimapLanesEqual(MinimapLanes<W> a,
                                                                MinimapLanes<W> b) {
    if constexpr (W == 1) {
        return 0u - static_cast<std::uint32_t>(a == b);
    } else {
        return __builtin_convertvector(a == b, MinimapLanes<W>);
    }
}
// The widest lanes a row of size pixels takes whole.
constexpr std::int32_t MinimapLaneCount(std::int32_t size) {
    return size >= 4 ? 4 : size >= 2 ? 2 : 1;
}

// Paints a tile's floor into a size x size block (size >= W), row i at
// block + i x stride; bitsOf(i, j) gives the cells' bits of pixels j to
// j + W - 1 of row i. One select for every kind of floor: a pixel whose
// cell is set takes the colour, another the underlay when that has a
// colour and otherwise keeps its value (so nothing changes without a
// floor). A row not a multiple of W ends with lanes overlapping the ones
// before them, which paint them again the same. Inline, so that a caller
// with a fixed size gets fixed loops.
template <std::int32_t W, typename BitsOf>
[[gnu::always_inline]] inline void PaintMinimapFloorLanes(const SceneMinimapTile& tile,
                                                          std::uint32_t* block,
                                                          std::ptrdiff_t stride, std::int32_t size,
                                                          const BitsOf& bitsOf) {
    using Lanes = MinimapLanes<W>;
    const Lanes colour = Lanes{} + tile.colour;
    const Lanes cells = Lanes{} + std::uint32_t{tile.cells};
    const Lanes underlay = Lanes{} + tile.underlay;
    const Lanes kept = MinimapLanesEqual<W>(underlay, Lanes{});
#pragma GCC unroll 8
    for (std::int32_t i = 0; i < size; ++i) {
        std::uint32_t* const out = block + i * stride;
        const auto paint = [&](std::int32_t j) {
            const Lanes bits = bitsOf(i, j);
            const Lanes over = MinimapLanesEqual<W>(cells & bits, bits);
            const Lanes other = (LoadMinimapLanes<W>(out + j) & kept) | underlay;
            StoreMinimapLanes<W>(out + j, (colour & over) | (other & ~over));
        };
        std::int32_t j = 0;
        for (; j + W <= size; j += W) paint(j);
        if (j < size) paint(size - W);
    }
}

// The same for a block larger than the bits' tables (Scene_Models.cpp).
void PaintMinimapFloorOfAnySize(const SceneMinimapTile& tile, std::uint32_t* block,
                                std::ptrdiff_t stride, std::int32_t size);

// One colour over a size S block, row i at block + i x stride: whole
// stores of two or four pixels a row, the last overlapping the one before
// it where S is not a multiple of them.
template <std::int32_t S>
[[gnu::always_inline]] inline void FillMinimapBlock(std::uint32_t* block, std::ptrdiff_t stride,
                                                    std::uint32_t colour) {
    static_assert(S >= 1 && S <= 8);
    constexpr std::int32_t W = MinimapLaneCount(S);
    const MinimapLanes<W> lanes = MinimapLanes<W>{} + colour;
#pragma GCC unroll 8
    for (std::int32_t i = 0; i < S; ++i) {
        std::uint32_t* const out = block + i * stride;
        for (std::int32_t j = 0; j + W <= S; j += W) StoreMinimapLanes<W>(out + j, lanes);
        if constexpr (S % W != 0) StoreMinimapLanes<W>(out + S - W, lanes);
    }
}

// A 2 x 2 block in one register, both rows at once: at two pixels a tile
// a select costs less than a branch on the kind of floor, which the
// floors follow in no pattern a predictor could learn.
[[gnu::always_inline]] inline void PaintMinimapFloorOfTwo(const SceneMinimapTile& tile,
                                                          std::uint32_t* block,
                                                          std::ptrdiff_t stride) {
    using Lanes = MinimapLanes<4>;
    const Lanes colour = Lanes{} + tile.colour;
    const Lanes cells = Lanes{} + std::uint32_t{tile.cells};
    const Lanes underlay = Lanes{} + tile.underlay;
    const Lanes kept = MinimapLanesEqual<4>(underlay, Lanes{});
    const Lanes bits = LoadMinimapLanes<4>(MinimapCellBits<2>.data());
    const Lanes pixels = __builtin_shufflevector(LoadMinimapLanes<2>(block),
                                                 LoadMinimapLanes<2>(block + stride), 0, 1, 2, 3);
    const Lanes over = MinimapLanesEqual<4>(cells & bits, bits);
    const Lanes other = (pixels & kept) | underlay;
    const Lanes painted = (colour & over) | (other & ~over);
    StoreMinimapLanes<2>(block, __builtin_shufflevector(painted, painted, 0, 1));
    StoreMinimapLanes<2>(block + stride, __builtin_shufflevector(painted, painted, 2, 3));
}

// At a size of the bits' tables, always inline: its loops are the size's.
template <std::int32_t S>
[[gnu::always_inline]] inline void PaintMinimapFloorOfSize(const SceneMinimapTile& tile,
                                                           std::uint32_t* block,
                                                           std::ptrdiff_t stride) {
    static_assert(S >= 1 && S <= 8);
    constexpr std::int32_t W = MinimapLaneCount(S);
    const auto bitsOf = [](std::int32_t i, std::int32_t j) {
        return LoadMinimapLanes<W>(MinimapCellBits<S>.data() + i * S + j);
    };
    if constexpr (S == 1) {
        PaintMinimapFloorLanes<W>(tile, block, stride, S, bitsOf);
    } else if constexpr (S == 2) {
        PaintMinimapFloorOfTwo(tile, block, stride);
    } else if (tile.floor == SceneMinimapTile::FlatFloor) {
        // Larger blocks are worth a branch: a flat floor is stores alone.
        FillMinimapBlock<S>(block, stride, tile.colour);
    } else if (tile.floor == SceneMinimapTile::ShapedFloor) {
        PaintMinimapFloorLanes<W>(tile, block, stride, S, bitsOf);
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
