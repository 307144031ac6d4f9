// Game objects and per-frame entities: up to five objects a tile, each
// linked from every tile of its span with the edges where it goes on.
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"

namespace mrth::tarnwick {

// Links objects that cover one or more tiles into the scene grid and unlinks them again. The add
// methods turn their arguments into an inclusive tile span and a world position and end in
// addObject, which checks the whole span before it changes a tile, then stores one shared object
// in each tile of it. Entities are also kept in m_entities, so that clearEntities can hand each to
// removeObject. An add method given no renderable returns true and links nothing; false means that
// a tile of the span was outside the grid or already full.
bool Scene::addGameObject(const ScenePlacement& at, std::int32_t sizeX, std::int32_t sizeY,
                          std::shared_ptr<Renderable> renderable, std::int32_t orientation) {
    ++m_changes;
    if (!renderable) return true;
    const SceneAnchor anchor{at.x, at.y, sizeX, sizeY};
    // The world position is the middle of the footprint at 128 units a tile. For x 10 and sizeX 2
    // it is (20 + 2) * 64 = 1408, the line between tiles 10 and 11.
    return addObject(at.plane, at.x, at.y, sizeX, sizeY, (2 * at.x + sizeX) * 64,
                     (2 * at.y + sizeY) * 64, at.height, std::move(renderable), orientation, false,
                     at.tag, at.placement, SceneHighlight{}, anchor);
}

bool Scene::addEntity(std::int32_t plane, std::int32_t fineX, std::int32_t fineY,
                      std::int32_t height, std::shared_ptr<Renderable> renderable,
                      std::int32_t yaw) {
    return addEntitySized(plane, fineX, fineY, height, EntityHalfSize, std::move(renderable), yaw,
                          SceneObjectTag::NeverPicked, false, SceneHighlight{}, SceneAnchor{});
}

// Derives the tile span from a square of halfSize around the fine position. At fineX 6464 with
// halfSize 60 the square runs from 6404 to 6524, and both ends divide to tile 50, so the span is
// one tile wide.
bool Scene::addEntitySized(std::int32_t plane, std::int32_t fineX, std::int32_t fineY,
                           std::int32_t height, std::int32_t halfSize,
                           std::shared_ptr<Renderable> renderable, std::int32_t yaw,
                           std::uint64_t tag, bool lean, const SceneHighlight& highlight,
                           const SceneAnchor& anchor) {
    if (!renderable) return true;
    std::int32_t minX = fineX - halfSize;
    std::int32_t minY = fineY - halfSize;
    std::int32_t maxX = fineX + halfSize;
    std::int32_t maxY = fineY + halfSize;
    // Stretches the span one tile towards the side the yaw points to. The ranges overlap, so a
    // diagonal yaw stretches two sides: 1024 moves only maxY, while 768 moves maxY and minX.
    if (lean) {
        if (yaw > 640 && yaw < 1408) maxY += 128;
        if (yaw < 384 || yaw > 1664) minY -= 128;
        if (yaw > 1152 && yaw < 1920) maxX += 128;
        if (yaw > 128 && yaw < 896) minX -= 128;
    }
    minX /= 128;
    minY /= 128;
    maxX /= 128;
    maxY /= 128;
    return addObject(plane, minX, minY, maxX - minX + 1, maxY - minY + 1, fineX, fineY, height,
                     std::move(renderable), yaw, true, tag, 0, highlight, anchor);
}

// Takes the span from the caller instead of deriving it from the fine position. The bounds are
// inclusive, hence the + 1 in the sizes.
bool Scene::addEntityWithBounds(std::int32_t plane, std::int32_t fineX, std::int32_t fineY,
                                std::int32_t height, std::shared_ptr<Renderable> renderable,
                                std::int32_t yaw, std::uint64_t tag, std::int32_t minTileX,
                                std::int32_t minTileY, std::int32_t maxTileX, std::int32_t maxTileY,
                                const SceneHighlight& highlight, const SceneAnchor& anchor) {
    if (!renderable) return true;
    return addObject(plane, minTileX, minTileY, maxTileX - minTileX + 1, maxTileY - minTileY + 1,
                     fineX, fineY, height, std::move(renderable), yaw, true, tag, 0, highlight,
                     anchor);
}

bool Scene::addObject(std::int32_t plane, std::int32_t minTileX, std::int32_t minTileY,
                      std::int32_t sizeX, std::int32_t sizeY, std::int32_t worldX,
                      std::int32_t worldY, std::int32_t height,
                      std::shared_ptr<Renderable> renderable, std::int32_t orientation,
                      bool isEntity, std::uint64_t tag, std::int32_t placement,
                      const SceneHighlight& highlight, const SceneAnchor& anchor) {
    const std::int32_t maxTileX = minTileX + sizeX - 1;
    const std::int32_t maxTileY = minTileY + sizeY - 1;
    // A full pass over the span comes before any change, so a refused object leaves no links
    // behind. A null tile counts as having room, because the second pass creates it.
    for (std::int32_t x = minTileX; x <= maxTileX; ++x) {
        for (std::int32_t y = minTileY; y <= maxTileY; ++y) {
            if (!inGrid(plane, x, y)) return false;
            const auto& tile = m_tiles[tileIndex(plane, x, y)];
            if (tile && tile->objectCount >= SceneTile::MaxObjects) return false;
        }
    }
    auto object = std::make_shared<SceneGameObject>();
    object->plane = plane;
    object->height = height;
    object->worldX = worldX;
    object->worldY = worldY;
    object->anchor = anchor;
    object->renderable = std::move(renderable);
    object->orientation = orientation;
    object->minX = minTileX;
    object->maxX = maxTileX;
    object->minY = minTileY;
    object->maxY = maxTileY;
    object->tag = tag;
    object->placement = placement;
    object->highlight = highlight;
    for (std::int32_t x = minTileX; x <= maxTileX; ++x) {
        for (std::int32_t y = minTileY; y <= maxTileY; ++y) {
            // Each flag says that the object continues into the neighbour on that side. An object
            // on tiles 10 and 11 of one row gets EdgeHigherX on 10 and EdgeLowerX on 11; a
            // single-tile object gets 0.
            std::int32_t edges = 0;
            if (x > minTileX) edges |= EdgeLowerX;
            if (x < maxTileX) edges |= EdgeHigherX;
            if (y > minTileY) edges |= EdgeLowerY;
            if (y < maxTileY) edges |= EdgeHigherY;
            // Must come before the dereference below, as the first pass also accepted tiles that
            // did not exist yet.
            createTilesDownFrom(plane, x, y);
            SceneTile& tile = *m_tiles[tileIndex(plane, x, y)];
            const auto slot = static_cast<std::size_t>(tile.objectCount);
            tile.objects[slot] = object;
            tile.edgeFlags[slot] = edges;
            tile.edgeUnion |= edges;
            ++tile.objectCount;
        }
    }
    // Only a location names its south-west tile's minimap entry.
    if (SceneObjectTag::isLocation(tag)) refreshMinimapTile(plane, minTileX, minTileY);
    // The tiles already hold their own references, so the local one can be moved away here.
    if (isEntity) m_entities.push_back(std::move(object));
    return true;
}

// Finds the object by address, not by content, and leaves m_entities alone: an entity removed here
// stays in that list until clearEntities.
void Scene::removeObject(const SceneGameObject& object) {
    // The caller's reference may be the last tile's: the span is read first,
    // so every tile of it is visited after the object is gone.
    const SceneGameObject* const key = &object;
    const std::int32_t plane = object.plane;
    const std::int32_t minX = object.minX;
    const std::int32_t maxX = object.maxX;
    const std::int32_t minY = object.minY;
    const std::int32_t maxY = object.maxY;
    const bool location = SceneObjectTag::isLocation(object.tag);
    for (std::int32_t x = minX; x <= maxX; ++x) {
        for (std::int32_t y = minY; y <= maxY; ++y) {
            const std::shared_ptr<SceneTile> tile = getTile(plane, x, y);
            if (!tile) continue;
            std::int32_t found = -1;
            for (std::int32_t i = 0; i < tile->objectCount; ++i) {
                if (tile->objects[static_cast<std::size_t>(i)].get() == key) {
                    found = i;
                    break;
                }
            }
            if (found < 0) continue;
            const std::int32_t last = tile->objectCount - 1;
            // Later objects move down one slot, keeping their order and leaving no gap, since
            // addObject writes at objectCount. With four objects and found at 1, slots 2 and 3
            // move to 1 and 2, slot 3 is emptied and the count becomes 3.
            for (std::int32_t i = found; i < last; ++i) {
                const auto at = static_cast<std::size_t>(i);
                tile->objects[at] = std::move(tile->objects[at + 1]);
                tile->edgeFlags[at] = tile->edgeFlags[at + 1];
            }
            tile->objects[static_cast<std::size_t>(last)].reset();
            tile->edgeFlags[static_cast<std::size_t>(last)] = 0;
            tile->objectCount = last;
            // The union is built again from the remaining objects, because another one may set the
            // same flag and clearing the removed object's bits would lose it.
            tile->edgeUnion = 0;
            for (std::int32_t i = 0; i < last; ++i) {
                tile->edgeUnion |= tile->edgeFlags[static_cast<std::size_t>(i)];
            }
        }
    }
    if (location && inGrid(plane, minX, minY)) refreshMinimapTile(plane, minX, minY);
}

// m_entities keeps each entity alive while its tile links go, so the reference passed on stays
// valid. The list is emptied only after the loop, and an entity already unlinked is simply not
// found on its tiles.
void Scene::clearEntities() {
    for (const auto& entity : m_entities) removeObject(*entity);
    m_entities.clear();
}

}  // namespace mrth::tarnwick
