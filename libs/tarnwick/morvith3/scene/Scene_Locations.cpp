// The location records of the scene: one wall, wall decoration, ground
// decoration and item pile per tile, and the queries over them.
#include <algorithm>

#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"

namespace mrth::tarnwick {
namespace {

// A tile spans 128 units and the added 64 lands in its middle, so tile 0 gives 64 and tile 3 gives
// 3 * 128 + 64 = 448.
constexpr std::int32_t TileCentre(std::int32_t tile) {
    return tile * 128 + 64;
}

}  // namespace

// Puts a wall of one or two renderables on a tile, replacing a wall already there. Either
// renderable may be null, but not both. A false result means nothing was stored, though the change
// count has still risen.
bool Scene::addWallObject(const ScenePlacement& at, std::shared_ptr<Renderable> a,
                          std::shared_ptr<Renderable> b, std::int32_t orientationA,
                          std::int32_t orientationB) {
    // Counted before the checks, so a refused call also counts as a change. The other add, scale
    // and remove methods below follow the same order.
    ++m_changes;
    if (!a && !b) return false;
    if (!inGrid(at.plane, at.x, at.y)) return false;
    auto wall = std::make_shared<WallObject>();
    wall->worldX = TileCentre(at.x);
    wall->worldY = TileCentre(at.y);
    wall->height = at.height;
    wall->renderableA = std::move(a);
    wall->renderableB = std::move(b);
    wall->orientationA = orientationA;
    wall->orientationB = orientationB;
    wall->tag = at.tag;
    wall->placement = at.placement;
    // Has to come before the next line, which dereferences the tile slot without a null check. The
    // grid check above keeps the index in range.
    createTilesDownFrom(at.plane, at.x, at.y);
    m_tiles[tileIndex(at.plane, at.x, at.y)]->wall = std::move(wall);
    refreshMinimapTile(at.plane, at.x, at.y);
    return true;
}

// Works like addWallObject, except that the first renderable is required and the second is
// optional. The offsets are stored as given and can be changed later by scaleWallDecorationOffset.
bool Scene::addWallDecoration(const ScenePlacement& at, std::shared_ptr<Renderable> a,
                              std::shared_ptr<Renderable> b, std::int32_t orientationA,
                              std::int32_t orientationB, std::int32_t offsetX,
                              std::int32_t offsetY) {
    ++m_changes;
    if (!a) return false;
    if (!inGrid(at.plane, at.x, at.y)) return false;
    auto decoration = std::make_shared<WallDecoration>();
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
    // Refreshed after the record is stored, so the refresh sees the tile in its new state.
    refreshMinimapTile(at.plane, at.x, at.y);
    return true;
}

bool Scene::addGroundDecoration(const ScenePlacement& at, std::shared_ptr<Renderable> renderable) {
    ++m_changes;
    if (!renderable) return false;
    if (!inGrid(at.plane, at.x, at.y)) return false;
    auto decoration = std::make_shared<GroundDecoration>();
    decoration->worldX = TileCentre(at.x);
    decoration->worldY = TileCentre(at.y);
    decoration->height = at.height;
    decoration->renderable = std::move(renderable);
    decoration->tag = at.tag;
    decoration->placement = at.placement;
    // Reached only after both checks, so a refused call does not leave a new empty tile behind.
    getOrCreateTile(at.plane, at.x, at.y)->groundDecoration = std::move(decoration);
    refreshMinimapTile(at.plane, at.x, at.y);
    return true;
}

// Unlike the other add methods this one reports nothing: a position outside the grid is dropped
// silently. The three renderables are not checked either, so any of them may be null in the stored
// pile.
void Scene::addItemPile(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t height,
                        std::shared_ptr<Renderable> first, std::uint64_t tag,
                        std::shared_ptr<Renderable> second, std::shared_ptr<Renderable> third,
                        const SceneHighlight& highlight) {
    ++m_changes;
    if (!inGrid(plane, x, y)) return;
    auto pile = std::make_shared<ItemPile>();
    pile->worldX = TileCentre(x);
    pile->worldY = TileCentre(y);
    pile->height = height;
    pile->first = std::move(first);
    pile->second = std::move(second);
    pile->third = std::move(third);
    pile->tag = tag;
    // Measured when the pile is added, from the objects standing on the tile at that moment. A
    // tile that does not exist yet gives 0.
    pile->tallestObjectHeight = getTallestObjectHeight(plane, x, y);
    pile->highlight = highlight;
    getOrCreateTile(plane, x, y)->itemPile = std::move(pile);
    refreshMinimapTile(plane, x, y);
}

// Rescales the offsets in sixteenths: a factor of 16 leaves them as they are and 8 halves them.
// The result overwrites the stored offset, so repeated calls compound: two calls with 8 leave a
// quarter.
void Scene::scaleWallDecorationOffset(std::int32_t plane, std::int32_t x, std::int32_t y,
                                      std::int32_t factor) {
    ++m_changes;
    const std::shared_ptr<SceneTile> tile = getTile(plane, x, y);
    if (!tile || !tile->wallDecoration) return;
    WallDecoration& decoration = *tile->wallDecoration;
    // The multiplication comes first because integer division drops the remainder. With factor 8
    // and offset 10 this gives 80 / 16 = 5, whereas 8 / 16 taken first would give 0. Negative
    // offsets round toward zero: -5 becomes -40 / 16 = -2.
    decoration.offsetX = factor * decoration.offsetX / 16;
    decoration.offsetY = factor * decoration.offsetY / 16;
}

void Scene::removeWallObject(std::int32_t plane, std::int32_t x, std::int32_t y) {
    ++m_changes;
    if (SceneTile* const tile = tileAt(plane, x, y)) {
        // Gives up only the tile's own share of the record. A caller still holding the pointer
        // from getWallObject keeps the wall alive, though it is no longer in the scene. The tile
        // itself stays.
        tile->wall.reset();
        refreshMinimapTile(plane, x, y);
    }
}

void Scene::removeWallDecoration(std::int32_t plane, std::int32_t x, std::int32_t y) {
    ++m_changes;
    if (SceneTile* const tile = tileAt(plane, x, y)) {
        tile->wallDecoration.reset();
        refreshMinimapTile(plane, x, y);
    }
}

void Scene::removeGroundDecoration(std::int32_t plane, std::int32_t x, std::int32_t y) {
    ++m_changes;
    if (SceneTile* const tile = tileAt(plane, x, y)) {
        tile->groundDecoration.reset();
        refreshMinimapTile(plane, x, y);
    }
}

void Scene::removeItemPile(std::int32_t plane, std::int32_t x, std::int32_t y) {
    ++m_changes;
    if (SceneTile* const tile = tileAt(plane, x, y)) {
        tile->itemPile.reset();
        refreshMinimapTile(plane, x, y);
    }
}

// Removes the object that getGameObject finds, so x and y must name the object's lowest corner.
// Another tile covered by the same object does not remove it.
void Scene::removeGameObject(std::int32_t plane, std::int32_t x, std::int32_t y) {
    ++m_changes;
    // This local pointer shares ownership, so the object passed by reference below stays alive
    // until removeObject returns, even when the tiles let go of it.
    const std::shared_ptr<SceneGameObject> object = getGameObject(plane, x, y);
    if (object) removeObject(*object);
}

// Returns shared ownership of the live record, not a copy, so changes made through it show in the
// scene. Null means that the tile or its wall is absent.
std::shared_ptr<WallObject> Scene::getWallObject(std::int32_t plane, std::int32_t x,
                                                 std::int32_t y) const {
    const std::shared_ptr<SceneTile> tile = getTile(plane, x, y);
    return tile ? tile->wall : nullptr;
}

std::shared_ptr<WallDecoration> Scene::getWallDecoration(std::int32_t plane, std::int32_t x,
                                                         std::int32_t y) const {
    const std::shared_ptr<SceneTile> tile = getTile(plane, x, y);
    return tile ? tile->wallDecoration : nullptr;
}

std::shared_ptr<GroundDecoration> Scene::getGroundDecoration(std::int32_t plane, std::int32_t x,
                                                             std::int32_t y) const {
    const std::shared_ptr<SceneTile> tile = getTile(plane, x, y);
    return tile ? tile->groundDecoration : nullptr;
}

std::shared_ptr<ItemPile> Scene::getItemPile(std::int32_t plane, std::int32_t x,
                                             std::int32_t y) const {
    const std::shared_ptr<SceneTile> tile = getTile(plane, x, y);
    return tile ? tile->itemPile : nullptr;
}

// Returns 0 when there is no tile or no wall, so a wall stored with tag 0 looks the same as none.
// The other tag queries use 0 in the same way.
std::uint64_t Scene::getWallTag(std::int32_t plane, std::int32_t x, std::int32_t y) const {
    const SceneTile* const tile = tileAt(plane, x, y);
    return tile != nullptr && tile->wall ? tile->wall->tag : 0;
}

std::uint64_t Scene::getWallDecorationTag(std::int32_t plane, std::int32_t x,
                                          std::int32_t y) const {
    const SceneTile* const tile = tileAt(plane, x, y);
    return tile != nullptr && tile->wallDecoration ? tile->wallDecoration->tag : 0;
}

std::uint64_t Scene::getGroundDecorationTag(std::int32_t plane, std::int32_t x,
                                            std::int32_t y) const {
    const SceneTile* const tile = tileAt(plane, x, y);
    return tile != nullptr && tile->groundDecoration ? tile->groundDecoration->tag : 0;
}

// Finds the first location object whose lowest corner is this tile. An object reaching from x 5 to
// x 6 is returned for x 5 but passed over for x 6, even if that tile lists it.
std::shared_ptr<SceneGameObject> Scene::getGameObject(std::int32_t plane, std::int32_t x,
                                                      std::int32_t y) const {
    const std::shared_ptr<SceneTile> tile = getTile(plane, x, y);
    if (!tile) return nullptr;
    for (std::int32_t i = 0; i < tile->objectCount; ++i) {
        const auto& object = tile->objects[static_cast<std::size_t>(i)];
        if (SceneObjectTag::isLocation(object->tag) && object->minX == x && object->minY == y) {
            return object;
        }
    }
    return nullptr;
}

// Makes the same search as getGameObject but hands back a borrowed pointer, sparing the reference
// count. It owns nothing, so it must not be kept past a change that could release the object.
const SceneGameObject* Scene::firstLocationObject(std::int32_t plane, std::int32_t x,
                                                  std::int32_t y) const {
    const SceneTile* const tile = tileAt(plane, x, y);
    if (tile == nullptr) return nullptr;
    for (std::int32_t i = 0; i < tile->objectCount; ++i) {
        const SceneGameObject& object = *tile->objects[static_cast<std::size_t>(i)];
        if (SceneObjectTag::isLocation(object.tag) && object.minX == x && object.minY == y)
            return &object;
    }
    return nullptr;
}

std::uint64_t Scene::getGameObjectTag(std::int32_t plane, std::int32_t x, std::int32_t y) const {
    const SceneGameObject* const object = firstLocationObject(plane, x, y);
    return object != nullptr ? object->tag : 0;
}

// Looks for a full tag match among the wall, wall decoration, ground decoration and objects, in
// that order, and returns -1 if none has it. Objects are matched by tag alone, so a wide one is
// also found from tiles other than its lowest corner. Item piles are not searched.
std::int32_t Scene::getObjectPlacement(std::int32_t plane, std::int32_t x, std::int32_t y,
                                       std::uint64_t tag) const {
    const SceneTile* const tile = tileAt(plane, x, y);
    if (tile == nullptr) return -1;
    if (tile->wall && tile->wall->tag == tag) return tile->wall->placement;
    if (tile->wallDecoration && tile->wallDecoration->tag == tag) {
        return tile->wallDecoration->placement;
    }
    if (tile->groundDecoration && tile->groundDecoration->tag == tag) {
        return tile->groundDecoration->placement;
    }
    for (std::int32_t i = 0; i < tile->objectCount; ++i) {
        const auto& object = tile->objects[static_cast<std::size_t>(i)];
        if (object->tag == tag) return object->placement;
    }
    return -1;
}

// Maps a location id to its layer: 0 for a wall, 1 for a wall decoration, 2 for a game object and
// 3 for a ground decoration. The order of the tests decides ties: if the wall and its decoration
// share an id, the answer is 1.
std::optional<std::int32_t> Scene::findLocationLayer(std::int32_t plane, std::int32_t x,
                                                     std::int32_t y, std::uint32_t id) const {
    const std::shared_ptr<SceneTile> tile = getTile(plane, x, y);
    if (!tile) return std::nullopt;
    const auto idOf = [](std::uint64_t tag) {
        return static_cast<std::uint32_t>(SceneObjectTag::getId(tag));
    };
    if (tile->wallDecoration && idOf(tile->wallDecoration->tag) == id) return 1;
    if (tile->wall && idOf(tile->wall->tag) == id) return 0;
    if (tile->groundDecoration && idOf(tile->groundDecoration->tag) == id) return 3;
    // Goes through getGameObject, so layer 2 is reported only at the object's lowest corner.
    const std::shared_ptr<SceneGameObject> object = getGameObject(plane, x, y);
    if (object && idOf(object->tag) == id) return 2;
    return std::nullopt;
}

std::optional<SceneHighlight> Scene::getTileMarker(std::int32_t plane, std::int32_t x,
                                                   std::int32_t y) const {
    const SceneTile* const tile = tileAt(plane, x, y);
    if (tile == nullptr) return std::nullopt;
    const SceneHighlight* highlight = tile->getHighlight();
    if (highlight == nullptr) return std::nullopt;
    // Hands out a copy, so the caller's marker does not depend on the tile staying alive.
    return *highlight;
}

// Gives the greatest model height among the tile's objects whose placement carries SupportsItems.
// It starts from 0, which is also the answer for a missing tile. addItemPile stores the result in
// the pile.
std::int32_t Scene::getTallestObjectHeight(std::int32_t plane, std::int32_t x,
                                           std::int32_t y) const {
    const std::shared_ptr<SceneTile> tile = getTile(plane, x, y);
    if (!tile) return 0;
    std::int32_t tallest = 0;
    for (std::int32_t i = 0; i < tile->objectCount; ++i) {
        const SceneGameObject& object = *tile->objects[static_cast<std::size_t>(i)];
        // The isModel test is what permits the static_cast below, which makes no check of its own.
        if ((object.placement & SupportsItems) == 0 || !object.renderable ||
            !object.renderable->isModel()) {
            continue;
        }
        auto& model = static_cast<Model&>(*object.renderable);
        // The bounds are worked out before m_modelHeight is read from the model.
        model.calculateBoundsCylinder();
        tallest = std::max(tallest, model.m_modelHeight);
    }
    return tallest;
}

}  // namespace mrth::tarnwick
