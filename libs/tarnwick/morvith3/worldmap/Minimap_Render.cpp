// The minimap's image of one level: the floors the scene paints, then the
// walls, doors, diagonal walls and map scenes of the locations on them.
// Runs once per level, scale change or invalidation, never per frame.
#include <algorithm>

#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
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
constexpr std::int32_t DiagonalWallShape = 9;
constexpr std::int32_t CornerPostShape = 3;
constexpr std::int32_t SideWallShape = 0;
constexpr std::int32_t CornerWallShape = 2;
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

void Minimap::render(std::int32_t level, const Scene* scene) {
    if (m_image.size() == 0) return;
    std::fill(m_image.begin(), m_image.end(), RenderBlack);
    if (scene == nullptr || !validLevel(level)) return;
    const LineColours colours = LineColoursAt(m_scale);
    m_wallColour = colours.wall;
    m_doorColour = colours.door;
    // Whether the tile's own level shows, and whether the level above has a
    // bridge's deck there, seen from this one.
    struct Shown {
        bool own;
        bool deck;
    };
    const auto shown = [&](std::int32_t x, std::int32_t y) {
        return Shown{
            (m_host.tileFlags(level, x, y) & (SeenFromBelow | HiddenFromMinimap)) == 0,
            level < TopLevel && (m_host.tileFlags(level + 1, x, y) & SeenFromBelow) != 0};
    };
    const auto floors = [&](std::int32_t x, std::int32_t y, Shown tile) {
        if (tile.own) paintTile(*scene, level, x, y);
        if (tile.deck) paintTile(*scene, level + 1, x, y);
    };
    const auto locations = [&](std::int32_t x, std::int32_t y, Shown tile) {
        if (tile.own) renderTileLocations(*scene, level, x, y);
        if (tile.deck) renderTileLocations(*scene, level + 1, x, y);
    };
    if (m_mapScenes.empty()) {
        // Without map scenes everything paints inside its own tile's block:
        // one visit a tile, in the scene's memory order (y fastest), gives
        // the same image as the two passes.
        for (std::int32_t x = FirstPaintedTile; x <= LastPaintedTile; ++x) {
            for (std::int32_t y = FirstPaintedTile; y <= LastPaintedTile; ++y) {
                const Shown tile = shown(x, y);
                floors(x, y, tile);
                locations(x, y, tile);
            }
        }
        return;
    }
    // Map scenes reach past their tile: all floors first, then the
    // locations row by row.
    for (std::int32_t x = FirstPaintedTile; x <= LastPaintedTile; ++x) {
        for (std::int32_t y = FirstPaintedTile; y <= LastPaintedTile; ++y) floors(x, y, shown(x, y));
    }
    for (std::int32_t y = FirstPaintedTile; y <= LastPaintedTile; ++y) {
        for (std::int32_t x = FirstPaintedTile; x <= LastPaintedTile; ++x)
            locations(x, y, shown(x, y));
    }
}

void Minimap::paintTile(const Scene& scene, std::int32_t level, std::int32_t x, std::int32_t y) {
    const std::int32_t first = static_cast<std::int32_t>(blockAt(x, y) - m_image.data());
    scene.drawTileMinimap({m_image.data(), m_image.size()}, first, m_side, m_scale, level, x, y);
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
        } else if (at.shape == DiagonalWallShape) {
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
    if (shape == SideWallShape || shape == CornerWallShape) line(Sides[rotation]);
    if (shape == CornerWallShape) line(CornerSecondSides[rotation]);
    if (shape == CornerPostShape) {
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
