#pragma once
// The single-location placement that location changes and location
// animations need of the location placer and the scene's location slots:
// the layer of a shape, whether a model is loaded, placing a changed
// location, what stands on a tile, taking it away and swapping its
// renderables for animated ones.
//
// The bodies here find and place nothing and count every model ready, for
// tests that need no scene; the client's answer is SceneLocationPlacement,
// over its own scene. Logic thread only.

#include <cstdint>

#include "tarnwick/morvith3/config/LocRef.h"

namespace mrth::tarnwick {

class CollisionMap;
class Scene;

// What the scene's tag and placement word say of a placed location.
struct PlacedLocation {
    std::int32_t id = -1;
    // rotation * 64 + shape, plus 256 when it supports items.
    std::int32_t placement = 0;

    std::int32_t shape() const { return placement & 0x1F; }
    std::int32_t rotation() const { return (placement >> 6) & 3; }
};

class LocationPlacement {
public:
    static constexpr std::int32_t LayerWall = 0;
    static constexpr std::int32_t LayerWallDecoration = 1;
    static constexpr std::int32_t LayerGameObject = 2;
    static constexpr std::int32_t LayerGroundDecoration = 3;

    virtual ~LocationPlacement() = default;

    // Shapes 0-3 walls, 4-8 wall decorations, 9-21 game objects, 22 ground
    // decorations; anything else has no layer (4).
    virtual std::int32_t getLocLayer(std::int32_t shape) const {
        if (shape < 0 || shape > 22) return LocRef::NoLayer;
        if (shape <= 3) return LayerWall;
        if (shape <= 8) return LayerWallDecoration;
        if (shape <= 21) return LayerGameObject;
        return LayerGroundDecoration;
    }
    virtual bool isLocModelReady(std::int32_t /*id*/, std::int32_t /*shape*/) { return true; }
    // Places one location at run time; an empty reference when nothing was
    // placed.
    virtual LocRef addChangedLocation(std::int32_t /*level*/, std::int32_t /*heightPlane*/,
                                      std::int32_t /*x*/, std::int32_t /*y*/, std::int32_t /*id*/,
                                      std::int32_t /*rotation*/, std::int32_t /*shape*/,
                                      std::int32_t /*animationOverride*/, Scene* /*scene*/,
                                      CollisionMap& /*map*/, std::int32_t /*cycle*/) {
        return {};
    }

    // The scene's location of the layer on the tile; false when none.
    virtual bool getLocation(std::int32_t /*plane*/, std::int32_t /*x*/, std::int32_t /*y*/,
                             std::int32_t /*layer*/, PlacedLocation& /*out*/) {
        return false;
    }
    // Scene::removeWallObject, removeWallDecoration, removeGameObject or
    // removeGroundDecoration by layer.
    virtual void removeLocation(std::int32_t /*plane*/, std::int32_t /*x*/, std::int32_t /*y*/,
                                std::int32_t /*layer*/) {}
    // Replaces renderable A (second false) or B of the layer's location on
    // the tile with an AnimatedLocation (id, shape, rotation, plane, x, y,
    // sequence, no random start, the renderable it replaces, cycle).
    virtual void setAnimatedLocation(std::int32_t /*layer*/, bool /*second*/, std::int32_t /*id*/,
                                     std::int32_t /*shape*/, std::int32_t /*rotation*/,
                                     std::int32_t /*plane*/, std::int32_t /*x*/, std::int32_t /*y*/,
                                     std::int32_t /*sequence*/, std::int32_t /*cycle*/) {}
};

}  // namespace mrth::tarnwick
