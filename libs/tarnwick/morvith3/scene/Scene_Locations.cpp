// The location records of the scene: one wall, wall decoration and ground
// decoration per tile, and up to five game objects linked from every tile
// they span.
#include <algorithm>

#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t TileCentre(std::int32_t tile) {
    return tile * 128 + 64;
}

}  // namespace

bool Scene::addWallObject(const ScenePlacement& at, std::shared_ptr<Renderable> a,
                          std::shared_ptr<Renderable> b, std::int32_t orientationA,
                          std::int32_t orientationB) {
    if (!a && !b) return false;
    if (!inGrid(at.plane, at.x, at.y)) return false;
    auto wall = std::make_shared<SceneWall>();
    wall->worldX = TileCentre(at.x);
    wall->worldY = TileCentre(at.y);
    wall->height = at.height;
    wall->renderableA = std::move(a);
    wall->renderableB = std::move(b);
    wall->orientationA = orientationA;
    wall->orientationB = orientationB;
    wall->tag = at.tag;
    wall->placement = at.placement;
    createTilesDownFrom(at.plane, at.x, at.y);
    m_tiles[tileIndex(at.plane, at.x, at.y)]->wall = std::move(wall);
    return true;
}

bool Scene::addWallDecoration(const ScenePlacement& at, std::shared_ptr<Renderable> a,
                              std::shared_ptr<Renderable> b, std::int32_t orientationA,
                              std::int32_t orientationB, std::int32_t offsetX,
                              std::int32_t offsetY) {
    if (!a) return false;
    if (!inGrid(at.plane, at.x, at.y)) return false;
    auto decoration = std::make_shared<SceneWallDecoration>();
    decoration->worldX = TileCentre(at.x);
    decoration->worldY = TileCentre(at.y);
    decoration->height = at.height;
    decoration->renderableA = std::move(a);
    decoration->renderableB = std::move(b);
    decoration->orientationA = orientationA;
    decoration->orientationB = orientationB;
    decoration->offsetX = offsetX;
    decoration->offsetY = offsetY;
    decoration->tag = at.tag;
    decoration->placement = at.placement;
    createTilesDownFrom(at.plane, at.x, at.y);
    m_tiles[tileIndex(at.plane, at.x, at.y)]->wallDecoration = std::move(decoration);
    return true;
}

bool Scene::addGroundDecoration(const ScenePlacement& at, std::shared_ptr<Renderable> renderable) {
    if (!renderable) return false;
    if (!inGrid(at.plane, at.x, at.y)) return false;
    auto decoration = std::make_shared<SceneGroundDecoration>();
    decoration->worldX = TileCentre(at.x);
    decoration->worldY = TileCentre(at.y);
    decoration->height = at.height;
    decoration->renderable = std::move(renderable);
    decoration->tag = at.tag;
    decoration->placement = at.placement;
    getOrCreateTile(at.plane, at.x, at.y)->groundDecoration = std::move(decoration);
    return true;
}

bool Scene::addGameObject(const ScenePlacement& at, std::int32_t sizeX, std::int32_t sizeY,
                          std::shared_ptr<Renderable> renderable, std::int32_t orientation) {
    if (!renderable) return true;
    const std::int32_t maxX = at.x + sizeX - 1;
    const std::int32_t maxY = at.y + sizeY - 1;
    for (std::int32_t x = at.x; x <= maxX; ++x) {
        for (std::int32_t y = at.y; y <= maxY; ++y) {
            if (!inGrid(at.plane, x, y)) return false;
            const auto& tile = m_tiles[tileIndex(at.plane, x, y)];
            if (tile && tile->objects.size() >= MaxObjectsPerTile) return false;
        }
    }
    auto object = std::make_shared<SceneGameObject>();
    object->plane = at.plane;
    object->worldX = (2 * at.x + sizeX) * 64;
    object->worldY = (2 * at.y + sizeY) * 64;
    object->height = at.height;
    object->renderable = std::move(renderable);
    object->orientation = orientation;
    object->minX = at.x;
    object->maxX = maxX;
    object->minY = at.y;
    object->maxY = maxY;
    object->tag = at.tag;
    object->placement = at.placement;
    for (std::int32_t x = at.x; x <= maxX; ++x) {
        for (std::int32_t y = at.y; y <= maxY; ++y) {
            createTilesDownFrom(at.plane, x, y);
            m_tiles[tileIndex(at.plane, x, y)]->objects.push_back(object);
        }
    }
    return true;
}

void Scene::scaleWallDecorationOffset(std::int32_t plane, std::int32_t x, std::int32_t y,
                                      std::int32_t factor) {
    const std::shared_ptr<SceneTile> tile = getTile(plane, x, y);
    if (!tile || !tile->wallDecoration) return;
    SceneWallDecoration& decoration = *tile->wallDecoration;
    decoration.offsetX = factor * decoration.offsetX / 16;
    decoration.offsetY = factor * decoration.offsetY / 16;
}

std::uint64_t Scene::getWallTag(std::int32_t plane, std::int32_t x, std::int32_t y) const {
    const std::shared_ptr<SceneTile> tile = getTile(plane, x, y);
    return tile && tile->wall ? tile->wall->tag : 0;
}

std::uint64_t Scene::getWallDecorationTag(std::int32_t plane, std::int32_t x,
                                          std::int32_t y) const {
    const std::shared_ptr<SceneTile> tile = getTile(plane, x, y);
    return tile && tile->wallDecoration ? tile->wallDecoration->tag : 0;
}

std::uint64_t Scene::getGroundDecorationTag(std::int32_t plane, std::int32_t x,
                                            std::int32_t y) const {
    const std::shared_ptr<SceneTile> tile = getTile(plane, x, y);
    return tile && tile->groundDecoration ? tile->groundDecoration->tag : 0;
}

std::shared_ptr<SceneGameObject> Scene::getGameObject(std::int32_t plane, std::int32_t x,
                                                      std::int32_t y) const {
    const std::shared_ptr<SceneTile> tile = getTile(plane, x, y);
    if (!tile) return nullptr;
    for (const auto& object : tile->objects) {
        if (SceneObjectTag::isLocation(object->tag) && object->minX == x && object->minY == y) {
            return object;
        }
    }
    return nullptr;
}

std::uint64_t Scene::getGameObjectTag(std::int32_t plane, std::int32_t x, std::int32_t y) const {
    const std::shared_ptr<SceneGameObject> object = getGameObject(plane, x, y);
    return object ? object->tag : 0;
}

void Scene::removeWallObject(std::int32_t plane, std::int32_t x, std::int32_t y) {
    if (const std::shared_ptr<SceneTile> tile = getTile(plane, x, y)) tile->wall.reset();
}

void Scene::removeWallDecoration(std::int32_t plane, std::int32_t x, std::int32_t y) {
    if (const std::shared_ptr<SceneTile> tile = getTile(plane, x, y)) tile->wallDecoration.reset();
}

void Scene::removeGroundDecoration(std::int32_t plane, std::int32_t x, std::int32_t y) {
    if (const std::shared_ptr<SceneTile> tile = getTile(plane, x, y)) {
        tile->groundDecoration.reset();
    }
}

void Scene::removeGameObject(std::int32_t plane, std::int32_t x, std::int32_t y) {
    const std::shared_ptr<SceneGameObject> object = getGameObject(plane, x, y);
    if (object) removeObject(*object);
}

void Scene::removeObject(const SceneGameObject& object) {
    for (std::int32_t x = object.minX; x <= object.maxX; ++x) {
        for (std::int32_t y = object.minY; y <= object.maxY; ++y) {
            const std::shared_ptr<SceneTile> tile = getTile(object.plane, x, y);
            if (!tile) continue;
            auto& list = tile->objects;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&object](const auto& o) { return o.get() == &object; }),
                       list.end());
        }
    }
}

}  // namespace mrth::tarnwick
