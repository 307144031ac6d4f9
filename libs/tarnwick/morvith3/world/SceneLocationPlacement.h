#pragma once
// Location placement over the client's own scene: the location placer for
// run-time changes and the scene's location slots for what stands on a
// tile. The scene is asked for each call, since a region rebuild may
// replace it. Logic thread only.

#include <functional>

#include "tarnwick/morvith3/world/LocationPlacement.h"

namespace mrth::tarnwick {

class SceneLocationPlacement final : public LocationPlacement {
public:
    explicit SceneLocationPlacement(std::function<Scene*()> scene);

    bool isLocModelReady(std::int32_t id, std::int32_t shape) override;
    LocRef addChangedLocation(std::int32_t level, std::int32_t heightPlane, std::int32_t x,
                              std::int32_t y, std::int32_t id, std::int32_t rotation,
                              std::int32_t shape, std::int32_t animationOverride, Scene* scene,
                              CollisionMap& map, std::int32_t cycle) override;
    bool getLocation(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t layer,
                     PlacedLocation& out) override;
    void removeLocation(std::int32_t plane, std::int32_t x, std::int32_t y,
                        std::int32_t layer) override;
    void setAnimatedLocation(std::int32_t layer, bool second, std::int32_t id, std::int32_t shape,
                             std::int32_t rotation, std::int32_t plane, std::int32_t x,
                             std::int32_t y, std::int32_t sequence, std::int32_t cycle) override;

private:
    std::function<Scene*()> m_scene;
};

}  // namespace mrth::tarnwick
