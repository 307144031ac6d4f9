// Painting a square's image: preparing it once per pixel size, then
// floors, upper overlays, walls and map scenes tile by tile.
#include <array>

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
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

// Location shapes the painting reads.
constexpr std::int32_t SquareStraightWall = 0;
constexpr std::int32_t SquareWallCorner = 1;
constexpr std::int32_t SquareLWall = 2;
constexpr std::int32_t SquareWallPost = 3;
constexpr std::int32_t SquareDiagonalWall = 9;
constexpr std::int32_t SquareCentrepiece = 10;
constexpr std::int32_t SquareDiagonalCentrepiece = 11;
constexpr std::int32_t SquareGroundDecoration = 22;
// Overlay shapes with a mask (drawTile paints nothing for the others).
constexpr std::int32_t SquareLastMaskedShape = 11;

}  // namespace

// One image being painted: the toolkit bound to it and what its tiles
// are painted from.
struct MapSquareRenderer::Paint {
    PixToolkit& toolkit;
    std::int32_t size;
    const OverlayShapeMasks& masks;
    const SquareTexture& texture;
    const MapSceneSprites& mapScenes;
    TextureColourSource* textures;

    std::int32_t left(std::int32_t x) const { return x * size; }
    std::int32_t top(std::int32_t y) const { return (SquareSide - 1 - y) * size; }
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

    cache.put(m_squareX, m_squareY, size,
              paintImage(size, masks, mapScenes, texture, textures));
    releaseTiles();
}

std::shared_ptr<const Sprite> MapSquareRenderer::paintImage(std::int32_t size,
                                                            const OverlayShapeMasks& masks,
                                                            const MapSceneSprites& mapScenes,
                                                            const SquareTexture& texture,
                                                            TextureColourSource* textures) const {
    if (size < 1 || size > SquarePaintMaxSize) return nullptr;
    const std::int32_t side = size * SquareSide;
    auto image = std::make_shared<Sprite>(side, side);
    OffscreenSoftwareRenderer& offscreen = OffscreenSoftwareRenderer::worldMapInstance();
    PixToolkit& toolkit = offscreen.toolkit();
    toolkit.Init(image->m_pixels, side, side);
    offscreen.rasteriser().setTarget(image->m_pixels, side, side);
    const Paint paint{toolkit, size, masks, texture, mapScenes, textures};
    if (m_squareData) {
        paintSquare(paint);
    } else {
        paintZones(paint);
    }
    // Let go of the image: the cache decides how long it lives.
    toolkit.Init({}, 0, 0);
    offscreen.rasteriser().setTarget({}, 0, 0);
    return image;
}

void MapSquareRenderer::paintSquare(const Paint& paint) const {
    const MapSquareData& entry = *m_squareData;
    for (std::int32_t x = 0; x < SquareSide; ++x) {
        for (std::int32_t y = 0; y < SquareSide; ++y) {
            paintFloor(paint, entry, x, y);
            paintUpperOverlays(paint, entry, x, y);
        }
    }
    for (std::int32_t x = 0; x < SquareSide; ++x) {
        for (std::int32_t y = 0; y < SquareSide; ++y) {
            drawWalls(paint, entry, x, y);
            drawMapScenes(paint, entry, x, y);
        }
    }
}

void MapSquareRenderer::paintZones(const Paint& paint) const {
    constexpr std::int32_t Side = MapZoneData::ZoneSide;
    std::array<bool, MapSquareData::TilesPerPlane> covered{};
    for (const std::shared_ptr<MapZoneData>& zone : m_zones) {
        const std::int32_t x0 = zone->getTargetZoneX() * Side;
        const std::int32_t y0 = zone->getTargetZoneY() * Side;
        for (std::int32_t x = x0; x < x0 + Side; ++x) {
            for (std::int32_t y = y0; y < y0 + Side; ++y) {
                paintFloor(paint, *zone, x, y);
                paintUpperOverlays(paint, *zone, x, y);
                covered[static_cast<std::size_t>(x * SquareSide + y)] = true;
            }
        }
    }
    for (std::int32_t x = 0; x < SquareSide; ++x) {
        for (std::int32_t y = 0; y < SquareSide; ++y) {
            if (!covered[static_cast<std::size_t>(x * SquareSide + y)]) {
                paint.toolkit.FillRect(paint.left(x), paint.top(y), paint.size, paint.size,
                                       m_backgroundColour);
            }
        }
    }
    for (const std::shared_ptr<MapZoneData>& zone : m_zones) {
        const std::int32_t x0 = zone->getTargetZoneX() * Side;
        const std::int32_t y0 = zone->getTargetZoneY() * Side;
        for (std::int32_t x = x0; x < x0 + Side; ++x) {
            for (std::int32_t y = y0; y < y0 + Side; ++y) {
                drawWalls(paint, *zone, x, y);
                drawMapScenes(paint, *zone, x, y);
            }
        }
    }
}

void MapSquareRenderer::paintFloor(const Paint& paint, const MapSquareData& entry, std::int32_t x,
                                   std::int32_t y) const {
    const std::int32_t s = paint.size;
    const std::int32_t underlay = entry.underlay(x, y);
    const std::int32_t overlay = entry.overlay(0, x, y);
    if (underlay == 0 && overlay == 0) {
        paint.toolkit.FillRect(paint.left(x), paint.top(y), s, s, m_backgroundColour);
        return;
    }
    std::uint32_t overlayColour = 0;
    const std::int32_t shape = entry.overlayShape(0, x, y);
    if (overlay != 0) {
        overlayColour = floorColourToRgb(overlay - 1, m_backgroundColour, paint.textures);
        if (shape == 0) {
            paint.toolkit.FillRect(paint.left(x), paint.top(y), s, s, overlayColour);
            return;
        }
    }
    const std::uint32_t underlayColour = underlay != 0 && !paint.texture.empty()
                                             ? paint.texture.getPixel(x, y)
                                             : m_backgroundColour;
    // A shape without a mask shows the underlay, so the image stays opaque.
    if (overlay != 0 && shape <= SquareLastMaskedShape) {
        paint.masks.drawTile(paint.left(x), paint.top(y), underlayColour, overlayColour, s, s,
                             shape, entry.overlayRotation(0, x, y), paint.toolkit);
    } else {
        paint.toolkit.FillRect(paint.left(x), paint.top(y), s, s, underlayColour);
    }
}

void MapSquareRenderer::paintUpperOverlays(const Paint& paint, const MapSquareData& entry,
                                           std::int32_t x, std::int32_t y) const {
    for (std::int32_t level = 1; level < entry.planeCount(); ++level) {
        const std::int32_t overlay = entry.overlay(level, x, y);
        if (overlay == 0) continue;
        const std::uint32_t colour =
            floorColourToRgb(overlay - 1, m_backgroundColour, paint.textures);
        const std::int32_t shape = entry.overlayShape(level, x, y);
        if (shape == 0) {
            paint.toolkit.FillRect(paint.left(x), paint.top(y), paint.size, paint.size, colour);
        } else {
            // Colour 0 (alpha 0) leaves the levels below showing.
            paint.masks.drawTile(paint.left(x), paint.top(y), 0, colour, paint.size, paint.size,
                                 shape, entry.overlayRotation(level, x, y), paint.toolkit);
        }
    }
}

void MapSquareRenderer::drawWalls(const Paint& paint, const MapSquareData& entry, std::int32_t x,
                                  std::int32_t y) const {
    if (!entry.hasLocations(x, y)) return;
    const std::int32_t s = paint.size;
    for (std::int32_t level = 0; level < entry.planeCount(); ++level) {
        for (const MapLocation& location : entry.locations(level, x, y)) {
            const std::int32_t shape = location.shape;
            if (shape != SquareStraightWall && shape != SquareWallCorner && shape != SquareLWall &&
                shape != SquareWallPost && shape != SquareDiagonalWall) {
                continue;
            }
            const std::uint32_t colour =
                getLocType(location.id)->m_interactive != 0 ? DoorColour : WallColour;
            const std::int32_t rotation = location.rotation;
            switch (shape) {
                case SquareStraightWall:
                    drawWallLine(paint, x, y, rotation, colour);
                    break;
                case SquareLWall:
                    drawWallLine(paint, x, y, rotation, WallColour);
                    drawWallLine(paint, x, y, rotation + 1, colour);
                    break;
                case SquareWallPost: {
                    const std::int32_t left = paint.left(x);
                    const std::int32_t right = (x + 1) * s - 1;
                    const std::int32_t top = paint.top(y);
                    const std::int32_t bottom = (SquareSide - y) * s - 1;
                    const std::int32_t px = rotation == 0 || rotation == 3 ? left : right;
                    const std::int32_t py = rotation < 2 ? top : bottom;
                    paint.toolkit.DrawHLine(px, py, 1, colour);
                    break;
                }
                case SquareDiagonalWall:
                    for (std::int32_t k = 0; k < s; ++k) {
                        const std::int32_t py = (rotation & 1) != 0
                                                    ? paint.top(y) + k
                                                    : (SquareSide - y) * s - k - 1;
                        paint.toolkit.DrawHLine(paint.left(x) + k, py, 1, colour);
                    }
                    break;
                default:  // a corner piece draws nothing
                    break;
            }
        }
    }
}

void MapSquareRenderer::drawWallLine(const Paint& paint, std::int32_t x, std::int32_t y,
                                     std::int32_t rotation, std::uint32_t colour) const {
    const std::int32_t s = paint.size;
    switch (rotation & 3) {
        case 0:  // west edge
            paint.toolkit.DrawVLine(paint.left(x), paint.top(y), s, colour);
            break;
        case 1:  // north edge
            paint.toolkit.DrawHLine(paint.left(x), paint.top(y), s, colour);
            break;
        case 2:  // east edge
            paint.toolkit.DrawVLine((x + 1) * s - 1, paint.top(y), s, colour);
            break;
        default:  // south edge
            paint.toolkit.DrawHLine(paint.left(x), (SquareSide - y) * s - 1, s, colour);
            break;
    }
}

void MapSquareRenderer::drawMapScenes(const Paint& paint, const MapSquareData& entry,
                                      std::int32_t x, std::int32_t y) const {
    if (!entry.hasLocations(x, y)) return;
    const std::int32_t s = paint.size;
    for (std::int32_t level = 0; level < entry.planeCount(); ++level) {
        for (const MapLocation& location : entry.locations(level, x, y)) {
            if (location.shape != SquareCentrepiece &&
                location.shape != SquareDiagonalCentrepiece &&
                location.shape != SquareGroundDecoration) {
                continue;
            }
            const std::int32_t id = getLocType(location.id)->m_mapSceneId;
            // An id outside the set (-1 among them) draws nothing.
            if (id < 0 || static_cast<std::size_t>(id) >= paint.mapScenes.size()) continue;
            const IndexedSprite* sprite = paint.mapScenes[static_cast<std::size_t>(id)].get();
            if (sprite == nullptr) continue;
            const bool wide = id == WideMapScenes[0] || id == WideMapScenes[1];
            const std::int32_t side = 2 * s + (wide ? 1 : 0);
            paint.toolkit.DrawIndexedSpriteScaled(*sprite, paint.left(x), paint.top(y), side,
                                                  side);
        }
    }
}

}  // namespace mrth::tarnwick
