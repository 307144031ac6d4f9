// The minimap's image of one level: the floors the scene paints, then the
// walls, doors, diagonal walls and map scenes of the locations on them.
// Runs once per level, scale change or invalidation, never per frame.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>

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
// By its flags: whether a tile's own floors show on its level, and whether
// the tile of the level above shows there as a deck.
constexpr bool OwnShown(std::uint8_t flags) {
    return (flags & (SeenFromBelow | HiddenFromMinimap)) == 0;
}
constexpr bool DeckShown(std::uint8_t aboveFlags) {
    return (aboveFlags & SeenFromBelow) != 0;
}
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

constexpr auto LevelFlags = static_cast<std::size_t>(Minimap::RegionTiles) * Minimap::RegionTiles;
// The flags of a level the client has none for.
constexpr std::array<std::uint8_t, LevelFlags> NoFlags{};

const std::uint8_t* FlagsOf(const MinimapHost& host, std::int32_t level) {
    const std::span<const std::uint8_t> flags = host.tileFlags(level);
    return flags.size() >= LevelFlags ? flags.data() : NoFlags.data();
}

// A level's tile flags, read to choose which tiles are painted.
class LevelTiles {
public:
    LevelTiles(const MinimapHost& host, std::int32_t level)
        : m_flags(level <= TopLevel ? FlagsOf(host, level) : NoFlags.data()) {}
    // Cell (x, y) at x x 104 + y.
    const std::uint8_t* flags() const { return m_flags; }
    std::uint8_t flags(std::int32_t x, std::int32_t y) const {
        return m_flags[static_cast<std::size_t>(x * Minimap::RegionTiles + y)];
    }

private:
    const std::uint8_t* m_flags;
};

// Whether drawTileMinimap paints every pixel of the tile's block: a flat
// floor, or a shaped one whose underlay has a colour.
bool CoversBlock(const SceneMinimapTile& tile) {
    return tile.floor == SceneMinimapTile::FlatFloor ||
           (tile.floor == SceneMinimapTile::ShapedFloor && tile.underlay != 0);
}

// The image at S pixels a tile: black, then each painted tile's floors by
// Scene::drawTileMinimap, its own level's unless the tile is seen from
// below or hidden, then the level above's where that is a bridge's deck
// seen from this level. The margins and edge tiles are filled black as
// rows, and a tile's block where its shown floor may leave some of it
// (every block at two pixels a tile, where that is cheaper than the
// branch). locations(x, y, own, deck) runs after each tile whose shown
// floors have location records.
template <std::int32_t S, typename Locations>
void PaintTiles(const Scene& scene, std::int32_t level, std::span<std::uint32_t> image,
                std::int32_t side, const LevelTiles& own, const LevelTiles& above,
                const Locations& locations) {
    // The rows and columns before and after the painted tiles.
    constexpr std::int32_t Before = Minimap::Margin + FirstPaintedTile * S;
    constexpr std::int32_t After = Minimap::Margin + (LastPaintedTile + 1) * S;
    std::uint32_t* const pixels = image.data();
    const auto rowAt = [pixels, side](std::int32_t row) {
        return pixels + static_cast<std::ptrdiff_t>(row) * side;
    };
    FillPixels(pixels, static_cast<std::size_t>(Before) * side, RenderBlack);
    FillPixels(rowAt(After), static_cast<std::size_t>(side - After) * side, RenderBlack);
    // A row's columns after the painted tiles and the next row's before
    // them are one run.
    const std::size_t between = static_cast<std::size_t>(side - After + Before);
    for (std::int32_t row = Before - 1; row < After; ++row)
        FillPixels(rowAt(row) + After, between, RenderBlack);
    // Locals, which the image's stores cannot alias.
    const std::uint8_t* const ownFlags = own.flags();
    const std::uint8_t* const aboveFlags = above.flags();
    // From a block's first pixel to its last.
    const auto blockPixels = static_cast<std::size_t>(std::int64_t{S - 1} * side + S);
    // The row's tiles whose shown floors have location records, by x.
    std::array<std::int32_t, LastPaintedTile + 1> listed{};
    for (std::int32_t y = FirstPaintedTile; y <= LastPaintedTile; ++y) {
        const std::int32_t top = Minimap::Margin + (Minimap::RegionTiles - 1 - y) * S;
        std::size_t count = 0;
        for (std::int32_t x = FirstPaintedTile; x <= LastPaintedTile; ++x) {
            const std::int32_t first = top * side + Minimap::Margin + x * S;
            const auto cell = static_cast<std::size_t>(x * Minimap::RegionTiles + y);
            const bool ownShown = OwnShown(ownFlags[cell]);
            const bool deckShown = DeckShown(aboveFlags[cell]);
            // Read whether shown or not: the loop then keeps the scene's
            // grid in registers, and drawTileMinimap's look-up is this one.
            const SceneMinimapTile& entry = scene.minimapTile(level, x, y);
            const SceneMinimapTile& ownEntry = ownShown ? entry : NoMinimapTile;
            if (S <= 2 || !CoversBlock(ownEntry))
                FillMinimapBlock<S>(pixels + first, side, RenderBlack);
            // The block's own rows, which hold it whole: drawTileMinimap's
            // check that it lies inside them then needs no work.
            const std::span<std::uint32_t> block(pixels + first, blockPixels);
            if (ownShown) scene.drawTileMinimap(block, 0, side, S, level, x, y);
            if (deckShown) scene.drawTileMinimap(block, 0, side, S, level + 1, x, y);
            const std::uint8_t deckRecords =
                deckShown ? scene.minimapTile(level + 1, x, y).records : 0;
            // Few tiles have locations: a branch costs less than listing
            // every tile.
            if (((ownEntry.records | deckRecords) & SceneMinimapTile::Locations) != 0)
                listed[count++] = x;
        }
        // After the row, so that nothing the loop above reads is written
        // by a call inside it.
        for (std::size_t i = 0; i < count; ++i) locations(listed[i], y);
    }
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
    const LevelTiles own(m_host, level);
    const LevelTiles above(m_host, level + 1);
    const auto locations = [&](std::int32_t x, std::int32_t y) {
        if (OwnShown(own.flags(x, y)) &&
            (scene->minimapTile(level, x, y).records & SceneMinimapTile::Locations) != 0)
            renderTileLocations(*scene, level, x, y);
        if (DeckShown(above.flags(x, y)) &&
            (scene->minimapTile(level + 1, x, y).records & SceneMinimapTile::Locations) != 0)
            renderTileLocations(*scene, level + 1, x, y);
    };
    // Without map scenes everything a tile's locations paint lies inside
    // its own block: they follow each row's floors. Map scenes reach past
    // their tile, so they wait for all the floors.
    const bool withFloors = m_mapScenes.empty();
    const auto rowLocations = [&](std::int32_t x, std::int32_t y) {
        if (withFloors) locations(x, y);
    };
    const std::span<std::uint32_t> image(m_image.data(), m_image.size());
    switch (m_scale) {
        case 2:
            PaintTiles<2>(*scene, level, image, m_side, own, above, rowLocations);
            break;
        case 3:
            PaintTiles<3>(*scene, level, image, m_side, own, above, rowLocations);
            break;
        case 4:
            PaintTiles<4>(*scene, level, image, m_side, own, above, rowLocations);
            break;
        case 5:
            PaintTiles<5>(*scene, level, image, m_side, own, above, rowLocations);
            break;
        case 6:
            PaintTiles<6>(*scene, level, image, m_side, own, above, rowLocations);
            break;
        case 7:
            PaintTiles<7>(*scene, level, image, m_side, own, above, rowLocations);
            break;
        default:
            PaintTiles<8>(*scene, level, image, m_side, own, above, rowLocations);
            break;
    }
    if (withFloors) return;
    for (std::int32_t y = FirstPaintedTile; y <= LastPaintedTile; ++y) {
        for (std::int32_t x = FirstPaintedTile; x <= LastPaintedTile; ++x) locations(x, y);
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
