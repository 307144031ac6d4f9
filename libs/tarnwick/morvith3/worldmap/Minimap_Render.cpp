// The minimap's image of one level: the floors the scene paints, then the
// walls, doors, diagonal walls and map scenes of the locations on them.
// Runs once per level, scale change or invalidation, never per frame.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <type_traits>

#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/PixelFill.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/scene/SceneRecords.h"
#include "tarnwick/morvith3/worldmap/MapSquareData.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t RenderBlack = 0xFF000000;
// Tile flags: seen from the level below (a bridge's deck), hidden.
constexpr std::uint8_t SeenFromBelow = 0x08;
constexpr std::uint8_t HiddenFromMinimap = 0x10;
// The tiles painted: the region's edge rows and columns stay black.
constexpr std::int32_t FirstPaintedTile = 1;
constexpr std::int32_t LastPaintedTile = 102;
constexpr std::int32_t TopLevel = 3;
constexpr std::uint32_t DiagonalDoorColour = 0xFFEE0000;
constexpr std::uint32_t DiagonalWallColour = 0xFFEEEEEE;

struct LineColours {
    std::uint32_t wall = 0;
    std::uint32_t door = 0;
};

// Small scales draw their lines dimmer, so that walls one pixel apart do
// not merge into a white block.
LineColours LineColoursAt(std::int32_t scale) {
    if (scale < 4) return {0xFFD8D8D8, 0xFFD80000};
    return {0xFFFFFFFF, 0xFFFF0000};
}

enum class Edge { West, North, East, South };

// The location id of a scene tag's low 32 id bits.
std::int32_t LocationId(SceneTagValue tag) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(SceneObjectTag::getId(tag)));
}

struct Placement {
    std::int32_t shape = 0;
    std::int32_t rotation = 0;
};

Placement PlacementOf(const Scene& scene, std::int32_t level, std::int32_t x, std::int32_t y,
                      SceneTagValue tag) {
    const std::int32_t placement = scene.getObjectPlacement(level, x, y, tag);
    return {placement & 0x1F, (placement >> 6) & 3};
}

}  // namespace

std::uint32_t* Minimap::blockAt(std::int32_t x, std::int32_t y) {
    const std::int64_t row = Margin + std::int64_t{RegionTiles - 1 - y} * m_scale;
    return m_image.data() + row * m_side + Margin + std::int64_t{x} * m_scale;
}

namespace {

// Stands for a tile the image does not show or the scene does not have.
constexpr SceneMinimapTile NothingShown{};
constexpr auto LevelFlags = static_cast<std::size_t>(Minimap::RegionTiles) * Minimap::RegionTiles;
// The flags of a level the client has none for.
constexpr std::array<std::uint8_t, LevelFlags> NoFlags{};

// The colour a floor alone leaves on its whole block (black under a shaped
// one, which is painted over it later).
std::uint32_t BlockColour(const SceneMinimapTile& floor) {
    const std::uint32_t colour = floor.colour;
    return floor.floor == SceneMinimapTile::FlatFloor ? colour : RenderBlack;
}

// A plane's minimap entries over the scene's extent.
struct EntryGrid {
    const SceneMinimapTile* tiles = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;

    EntryGrid(const Scene& scene, std::int32_t plane) {
        const std::span<const SceneMinimapTile> entries = scene.minimapTiles(plane);
        if (entries.empty()) return;
        tiles = entries.data();
        width = scene.width();
        height = scene.height();
    }
    const SceneMinimapTile& at(std::int32_t x, std::int32_t y) const {
        return x < width && y < height ? tiles[x * height + y] : NothingShown;
    }
};

// What of a tile the image shows: its own level's entry unless the tile is
// seen from below or hidden, and over it the level above's where that is a
// bridge's deck seen from this level.
struct ShownTile {
    const SceneMinimapTile* own = &NothingShown;
    const SceneMinimapTile* deck = &NothingShown;

    // The deck's flat floor covers the block.
    std::uint32_t colour() const {
        return deck->floor == SceneMinimapTile::FlatFloor ? deck->colour : BlockColour(*own);
    }
    std::uint8_t floors() const { return own->floor | deck->floor; }
    std::uint8_t records() const { return own->records | deck->records; }
};

class ShownTiles {
public:
    ShownTiles(const Scene& scene, const MinimapHost& host, std::int32_t level)
        : m_own(scene, level),
          m_above(scene, level + 1),
          m_ownFlags(FlagsOf(host, level)),
          m_aboveFlags(level < TopLevel ? FlagsOf(host, level + 1) : NoFlags.data()) {}

    ShownTile at(std::int32_t x, std::int32_t y) const {
        const std::size_t cell = cellOf(x, y);
        ShownTile tile;
        if ((m_ownFlags[cell] & (SeenFromBelow | HiddenFromMinimap)) == 0)
            tile.own = &m_own.at(x, y);
        if ((m_aboveFlags[cell] & SeenFromBelow) != 0) tile.deck = &m_above.at(x, y);
        return tile;
    }

    // Most tiles show their own level's entry alone, and the band walks
    // them with these: the own level's entries, when they hold every
    // painted tile (else null), entry (x, y) at x x ownStride() + y, and
    // the flags, cell (x, y) at x x 104 + y.
    const SceneMinimapTile* ownEntries() const {
        return m_own.width > LastPaintedTile && m_own.height > LastPaintedTile ? m_own.tiles
                                                                               : nullptr;
    }
    std::ptrdiff_t ownStride() const { return m_own.height; }
    const std::uint8_t* ownFlags() const { return m_ownFlags; }
    const std::uint8_t* aboveFlags() const { return m_aboveFlags; }
    static bool alone(std::uint8_t ownFlags, std::uint8_t aboveFlags) {
        return ((ownFlags & (SeenFromBelow | HiddenFromMinimap)) | (aboveFlags & SeenFromBelow)) ==
               0;
    }

private:
    static const std::uint8_t* FlagsOf(const MinimapHost& host, std::int32_t level) {
        const std::span<const std::uint8_t> flags = host.tileFlags(level);
        return flags.size() >= LevelFlags ? flags.data() : NoFlags.data();
    }
    static std::size_t cellOf(std::int32_t x, std::int32_t y) {
        return static_cast<std::size_t>(x * Minimap::RegionTiles + y);
    }

    EntryGrid m_own;
    EntryGrid m_above;
    const std::uint8_t* m_ownFlags;
    const std::uint8_t* m_aboveFlags;
};

// S pixels of one colour, as whole stores.
template <std::int32_t S>
void FillBlockRow(std::uint32_t* row, std::uint32_t colour) {
    const std::uint64_t two = std::uint64_t{colour} << 32 | colour;
    for (std::int32_t i = 0; i + 2 <= S; i += 2) std::memcpy(row + i, &two, sizeof two);
    if constexpr (S % 2 != 0) row[S - 1] = colour;
}

// Paints the floors of the region's painted tiles a band of tile rows at a
// time, every pixel of the image once or twice: the band's first row tile
// by tile (black margins and edge tiles, each block's colour: a flat
// floor's, else black), copied to the band's other rows, then each tile
// with a shaped floor or a bridge's deck painted whole, its own level's
// floor over black and then the deck. The blocks are painted as
// Scene::drawTileMinimap paints them, with its body
// (PaintMinimapFloorOfSize) and the scene's entries at hand: through the
// scene's checks and look-up tile by tile the image took a tenth longer
// at scales 2 and 4, and a fifth to a half longer with the flat floors
// painted that way too. locations(x, y) runs after each band for its tiles
// with location records. The tiles to paint over are listed rather than
// branched on.
template <std::int32_t S, typename Locations>
void PaintFloorBands(std::uint32_t* image, std::int32_t side, const ShownTiles& shown,
                     const Locations& locations) {
    // The first painted row and column.
    constexpr std::int32_t First = Minimap::Margin + FirstPaintedTile * S;
    const std::int32_t right = Minimap::Margin + (LastPaintedTile + 1) * S;
    const auto rowAt = [image, side](std::int32_t row) {
        return image + static_cast<std::ptrdiff_t>(row) * side;
    };
    const auto black = [](std::uint32_t* from, std::uint32_t* to) {
        if (to > from) FillPixels(from, static_cast<std::size_t>(to - from), RenderBlack);
    };
    // Whole black rows: the first filled, the others copied from it.
    const auto blackRows = [&](std::int32_t first, std::int32_t end) {
        if (first >= end) return;
        black(rowAt(first), rowAt(first + 1));
        for (std::int32_t row = first + 1; row < end; ++row)
            std::copy_n(rowAt(first), side, rowAt(row));
    };
    blackRows(0, First);
    // Tiles with a shaped floor or location records, listed by the band.
    std::array<std::int32_t, LastPaintedTile + 1> listed{};
    // Locals, which the image's stores cannot alias.
    const SceneMinimapTile* const ownEntries = shown.ownEntries();
    const std::ptrdiff_t ownStride = shown.ownStride();
    const std::uint8_t* const ownFlags = shown.ownFlags();
    const std::uint8_t* const aboveFlags = shown.aboveFlags();
    // The band's first row; covered: the own level holds every painted
    // tile. Answers how many tiles it listed.
    const auto firstRow = [&](std::uint32_t* band, std::int32_t y, auto covered) {
        std::size_t count = 0;
        for (std::int32_t x = FirstPaintedTile; x <= LastPaintedTile; ++x) {
            std::uint32_t colour = RenderBlack;
            std::uint8_t floors = 0;
            std::uint8_t records = 0;
            const auto cell = static_cast<std::size_t>(x * Minimap::RegionTiles + y);
            if (decltype(covered)::value && ShownTiles::alone(ownFlags[cell], aboveFlags[cell])) {
                const SceneMinimapTile& alone = ownEntries[x * ownStride + y];
                colour = BlockColour(alone);
                floors = alone.floor;
                records = alone.records;
            } else {
                const ShownTile tile = shown.at(x, y);
                colour = tile.colour();
                floors = tile.floors();
                records = tile.records();
            }
            FillBlockRow<S>(band + Minimap::Margin + x * S, colour);
            listed[count] = x;
            count += ((floors & SceneMinimapTile::ShapedFloor) |
                      (records & SceneMinimapTile::Locations)) != 0
                         ? 1
                         : 0;
        }
        return count;
    };
    for (std::int32_t y = LastPaintedTile; y >= FirstPaintedTile; --y) {
        std::uint32_t* const band = rowAt(Minimap::Margin + (Minimap::RegionTiles - 1 - y) * S);
        FillBlockRow<First>(band, RenderBlack);
        const std::size_t count = ownEntries != nullptr ? firstRow(band, y, std::true_type{})
                                                        : firstRow(band, y, std::false_type{});
        black(band + right, band + side);
        for (std::int32_t i = 1; i < S; ++i)
            std::copy_n(band, side, band + static_cast<std::ptrdiff_t>(i) * side);
        for (std::size_t i = 0; i < count; ++i) {
            const std::int32_t x = listed[i];
            const ShownTile tile = shown.at(x, y);
            std::uint32_t* const block = band + Minimap::Margin + x * S;
            if (tile.deck->floor == SceneMinimapTile::NoFloor) {
                // A shaped floor alone, over black.
                if (tile.own->floor == SceneMinimapTile::ShapedFloor)
                    PaintMinimapFloorOfSize<S>(*tile.own, block, side);
            } else if ((tile.floors() & SceneMinimapTile::ShapedFloor) != 0) {
                // Black, the own floor, then the deck over it.
                for (std::int32_t row = 0; row < S; ++row)
                    FillBlockRow<S>(block + row * side, RenderBlack);
                PaintMinimapFloorOfSize<S>(*tile.own, block, side);
                PaintMinimapFloorOfSize<S>(*tile.deck, block, side);
            }
            if ((tile.records() & SceneMinimapTile::Locations) != 0) locations(x, y);
        }
    }
    blackRows(Minimap::Margin + (LastPaintedTile + 1) * S, side);
}

}  // namespace

void Minimap::render(std::int32_t level, const Scene* scene) {
    if (m_image.size() == 0) return;
    if (scene == nullptr || !validLevel(level)) {
        FillPixels(m_image.data(), m_image.size(), RenderBlack);
        return;
    }
    const LineColours colours = LineColoursAt(m_scale);
    m_wallColour = colours.wall;
    m_doorColour = colours.door;
    const ShownTiles shown(*scene, m_host, level);
    const auto locations = [&](std::int32_t x, std::int32_t y) {
        const ShownTile tile = shown.at(x, y);
        if ((tile.own->records & SceneMinimapTile::Locations) != 0)
            renderTileLocations(*scene, level, x, y);
        if ((tile.deck->records & SceneMinimapTile::Locations) != 0)
            renderTileLocations(*scene, level + 1, x, y);
    };
    // Without map scenes everything a tile's locations paint lies inside
    // its own block: they follow each band's floors. Map scenes reach past
    // their tile, so they wait for all the floors and go row by row.
    const bool inBands = m_mapScenes.empty();
    const auto bandLocations = [&](std::int32_t x, std::int32_t y) {
        if (inBands) locations(x, y);
    };
    std::uint32_t* const image = m_image.data();
    switch (m_scale) {
        case 2:
            PaintFloorBands<2>(image, m_side, shown, bandLocations);
            break;
        case 3:
            PaintFloorBands<3>(image, m_side, shown, bandLocations);
            break;
        case 4:
            PaintFloorBands<4>(image, m_side, shown, bandLocations);
            break;
        case 5:
            PaintFloorBands<5>(image, m_side, shown, bandLocations);
            break;
        case 6:
            PaintFloorBands<6>(image, m_side, shown, bandLocations);
            break;
        case 7:
            PaintFloorBands<7>(image, m_side, shown, bandLocations);
            break;
        default:
            PaintFloorBands<8>(image, m_side, shown, bandLocations);
            break;
    }
    if (inBands) return;
    for (std::int32_t y = FirstPaintedTile; y <= LastPaintedTile; ++y) {
        for (std::int32_t x = FirstPaintedTile; x <= LastPaintedTile; ++x) {
            if ((shown.at(x, y).records() & SceneMinimapTile::Locations) != 0) locations(x, y);
        }
    }
}

void Minimap::renderTileLocations(const Scene& scene, std::int32_t level, std::int32_t x,
                                  std::int32_t y) {
    if (const SceneTagValue tag = scene.getWallTag(level, x, y); tag != 0) {
        const Placement at = PlacementOf(scene, level, x, y, tag);
        const std::shared_ptr<const LocType> type = getLocType(LocationId(tag));
        if (type->m_mapSceneId != -1) {
            drawMapScene(type->m_mapSceneId, type->m_sizeX, type->m_sizeY, x, y,
                         SceneLayer::WallOrObject);
        } else {
            paintWall(x, y, at.shape, at.rotation,
                      SceneObjectTag::isInteractable(tag) ? m_doorColour : m_wallColour);
        }
    }
    if (const SceneTagValue tag = scene.getGameObjectTag(level, x, y); tag != 0) {
        const Placement at = PlacementOf(scene, level, x, y, tag);
        const std::shared_ptr<const LocType> type = getLocType(LocationId(tag));
        if (type->m_mapSceneId != -1) {
            drawMapScene(type->m_mapSceneId, type->m_sizeX, type->m_sizeY, x, y,
                         SceneLayer::WallOrObject);
        } else if (at.shape == maplocationshape::DiagonalWall) {
            paintDiagonal(x, y, at.rotation,
                          SceneObjectTag::isInteractable(tag) ? DiagonalDoorColour
                                                              : DiagonalWallColour);
        }
    }
    if (const SceneTagValue tag = scene.getGroundDecorationTag(level, x, y); tag != 0) {
        const std::shared_ptr<const LocType> type = getLocType(LocationId(tag));
        if (type->m_mapSceneId != -1) {
            drawMapScene(type->m_mapSceneId, type->m_sizeX, type->m_sizeY, x, y,
                         SceneLayer::GroundDecoration);
        }
    }
}

void Minimap::paintWall(std::int32_t x, std::int32_t y, std::int32_t shape, std::int32_t rotation,
                        std::uint32_t colour) {
    std::uint32_t* const block = blockAt(x, y);
    const std::int32_t s = m_scale;
    const std::ptrdiff_t side = m_side;
    const auto line = [&](Edge edge) {
        for (std::int32_t i = 0; i < s; ++i) {
            switch (edge) {
                case Edge::West:
                    block[i * side] = colour;
                    break;
                case Edge::North:
                    block[i] = colour;
                    break;
                case Edge::East:
                    block[i * side + s - 1] = colour;
                    break;
                case Edge::South:
                    block[(s - 1) * side + i] = colour;
                    break;
            }
        }
    };
    static constexpr Edge Sides[4] = {Edge::West, Edge::North, Edge::East, Edge::South};
    static constexpr Edge CornerSecondSides[4] = {Edge::North, Edge::East, Edge::South,
                                                  Edge::West};
    if (shape == maplocationshape::StraightWall || shape == maplocationshape::LWall)
        line(Sides[rotation]);
    if (shape == maplocationshape::LWall) line(CornerSecondSides[rotation]);
    if (shape == maplocationshape::WallPost) {
        // Top-left, top-right, bottom-right, bottom-left by rotation.
        const std::ptrdiff_t corners[4] = {0, s - 1, (s - 1) * side + s - 1, (s - 1) * side};
        block[corners[rotation]] = colour;
    }
}

void Minimap::paintDiagonal(std::int32_t x, std::int32_t y, std::int32_t rotation,
                            std::uint32_t colour) {
    std::uint32_t* const block = blockAt(x, y);
    const std::int32_t s = m_scale;
    const std::ptrdiff_t side = m_side;
    // Rotations 1 and 3 run from the top-left corner down to the right, 0
    // and 2 from the bottom-left corner up to the right.
    const bool falling = (rotation & 1) != 0;
    for (std::int32_t i = 0; i < s; ++i) {
        const std::int32_t row = falling ? i : s - 1 - i;
        block[row * side + i] = colour;
    }
}

void Minimap::drawMapScene(std::int32_t mapSceneId, std::int32_t sizeX, std::int32_t sizeY,
                           std::int32_t x, std::int32_t y, SceneLayer layer) {
    // A type may name a map scene the set does not hold: nothing is drawn.
    if (mapSceneId < 0 || static_cast<std::size_t>(mapSceneId) >= m_mapScenes.size()) return;
    const IndexedSprite* const sprite = m_mapScenes[static_cast<std::size_t>(mapSceneId)].get();
    if (sprite == nullptr) return;
    const std::int32_t s = m_scale;
    const auto scaled = [s](std::int32_t size) {
        return static_cast<std::int32_t>(static_cast<float>(size) * static_cast<float>(s) * 0.25f);
    };
    const std::int32_t w = scaled(sprite->m_fullWidth);
    const std::int32_t h = scaled(sprite->m_fullHeight);
    if (w <= 0 || h <= 0) return;
    const std::int32_t left = Margin + x * s + (sizeX * s - w) / 2;
    if (layer == SceneLayer::GroundDecoration) {
        const std::int32_t top = Margin + (RegionTiles - sizeY - y) * s + (sizeY * s - h) / 2;
        m_imageToolkit->DrawIndexedSpriteScaled(*sprite, left, top, w + s, h + s);
    } else {
        const std::int32_t top = Margin + (RegionTiles - 1 - sizeY - y) * s + (sizeY * s - h) / 2;
        m_imageToolkit->DrawIndexedSpriteScaled(*sprite, left, top, w, h);
    }
}

}  // namespace mrth::tarnwick
