/*
 * Reads, places, removes and animates the location in one layer of a scene tile. Reading, removing
 * and animating fetch the scene afresh through the stored callback and give up quietly when it
 * returns null, while placing uses the scene its caller passes. The layer number picks wall, wall
 * decoration, game object or ground decoration, and another number matches nothing. Game objects
 * are looked up through the scene, the other three through the tile's own pointers.
 */
#include "tarnwick/morvith3/world/SceneLocationPlacement.h"

#include <utility>

#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/world/AnimatedLocation.h"
#include "tarnwick/morvith3/world/LocationDecoder.h"

namespace mrth::tarnwick {

namespace {

// Fills out from an object's tag and placement. A tag of 0 means no location: the result is false
// and out keeps what it held, so test the result before reading out.
bool readPlaced(std::uint64_t tag, std::int32_t placement, PlacedLocation& out) {
    if (tag == 0) return false;
    // Keeps the low 32 bits of the tag's id and reads them as a signed number, so 0xFFFFFFFF would
    // come out as -1.
    out.id = static_cast<std::int32_t>(SceneObjectTag::getId(tag) & 0xFFFFFFFFu);
    out.placement = placement;
    return true;
}

// The renderable a location keeps in slot A or B of its layer; null when the
// layer has no such slot.
std::shared_ptr<Renderable>* renderableSlot(SceneTile& tile, Scene& scene, std::int32_t layer,
                                            bool second, std::int32_t plane, std::int32_t x,
                                            std::int32_t y) {
    switch (layer) {
        case LocationPlacement::LayerWall:
            if (!tile.wall) return nullptr;
            return second ? &tile.wall->renderableB : &tile.wall->renderableA;
        case LocationPlacement::LayerWallDecoration:
            if (!tile.wallDecoration) return nullptr;
            return second ? &tile.wallDecoration->renderableB : &tile.wallDecoration->renderableA;
        case LocationPlacement::LayerGameObject: {
            // A game object has a single renderable, so asking for its second slot gives null, as
            // it does for a ground decoration.
            if (second) return nullptr;
            // The address returned points into the object after this local pointer is gone, so it
            // holds only while another owner, such as the scene, keeps the object. Use it at once
            // and do not store it.
            const std::shared_ptr<SceneGameObject> object = scene.getGameObject(plane, x, y);
            return object ? &object->renderable : nullptr;
        }
        case LocationPlacement::LayerGroundDecoration:
            if (second || !tile.groundDecoration) return nullptr;
            return &tile.groundDecoration->renderable;
        default:
            return nullptr;
    }
}

}  // namespace

SceneLocationPlacement::SceneLocationPlacement(std::function<Scene*()> scene)
    : m_scene(std::move(scene)) {}

bool SceneLocationPlacement::isLocModelReady(std::int32_t id, std::int32_t shape) {
    // The namespace qualifier is needed: a bare isLocModelReady would find this member first and
    // recurse without end.
    return tarnwick::isLocModelReady(id, shape);
}

LocRef SceneLocationPlacement::addChangedLocation(std::int32_t level, std::int32_t heightPlane,
                                                  std::int32_t x, std::int32_t y, std::int32_t id,
                                                  std::int32_t rotation, std::int32_t shape,
                                                  std::int32_t animationOverride, Scene* scene,
                                                  CollisionMap& map, std::int32_t cycle) {
    // A null scene gives back a default LocRef and leaves the collision map untouched.
    if (scene == nullptr) return {};
    return tarnwick::addChangedLocation(level, heightPlane, x, y, id, rotation, shape,
                                        animationOverride, *scene, map, cycle);
}

bool SceneLocationPlacement::getLocation(std::int32_t plane, std::int32_t x, std::int32_t y,
                                         std::int32_t layer, PlacedLocation& out) {
    Scene* scene = m_scene();
    if (scene == nullptr) return false;
    const std::shared_ptr<SceneTile> tile = scene->getTile(plane, x, y);
    if (!tile) return false;
    switch (layer) {
        case LayerWall:
            // The pointer is tested before its tag is read, so an empty layer gives false without
            // touching out. The other cases keep the same order.
            return tile->wall && readPlaced(tile->wall->tag, tile->wall->placement, out);
        case LayerWallDecoration:
            return tile->wallDecoration &&
                   readPlaced(tile->wallDecoration->tag, tile->wallDecoration->placement, out);
        case LayerGameObject: {
            const std::shared_ptr<SceneGameObject> object = scene->getGameObject(plane, x, y);
            return object && readPlaced(object->tag, object->placement, out);
        }
        case LayerGroundDecoration:
            return tile->groundDecoration &&
                   readPlaced(tile->groundDecoration->tag, tile->groundDecoration->placement, out);
        default:
            return false;
    }
}

// Does no tile lookup of its own, unlike getLocation, so an empty or absent tile is left to the
// scene's removal calls. An unknown layer removes nothing.
void SceneLocationPlacement::removeLocation(std::int32_t plane, std::int32_t x, std::int32_t y,
                                            std::int32_t layer) {
    Scene* scene = m_scene();
    if (scene == nullptr) return;
    switch (layer) {
        case LayerWall:
            scene->removeWallObject(plane, x, y);
            break;
        case LayerWallDecoration:
            scene->removeWallDecoration(plane, x, y);
            break;
        case LayerGameObject:
            scene->removeGameObject(plane, x, y);
            break;
        case LayerGroundDecoration:
            scene->removeGroundDecoration(plane, x, y);
            break;
        default:
            break;
    }
}

// Swaps the renderable in place, so the wall, decoration or object around it keeps its tag and
// placement, and getLocation still reports the same location afterwards.
void SceneLocationPlacement::setAnimatedLocation(std::int32_t layer, bool second, std::int32_t id,
                                                 std::int32_t shape, std::int32_t rotation,
                                                 std::int32_t plane, std::int32_t x, std::int32_t y,
                                                 std::int32_t sequence, std::int32_t cycle) {
    Scene* scene = m_scene();
    if (scene == nullptr) return;
    const std::shared_ptr<SceneTile> tile = scene->getTile(plane, x, y);
    if (!tile) return;
    std::shared_ptr<Renderable>* slot = renderableSlot(*tile, *scene, layer, second, plane, x, y);
    // An empty slot stays empty, since the animation is built around the renderable already there.
    // That old pointer is read as an argument before the assignment replaces it, and a second call
    // is handed the AnimatedLocation of the first.
    if (slot == nullptr || !*slot) return;
    *slot = std::make_shared<AnimatedLocation>(id, shape, rotation, plane, x, y, sequence, false,
                                               *slot, cycle);
}

}  // namespace mrth::tarnwick
