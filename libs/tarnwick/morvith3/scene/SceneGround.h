#pragma once
// What the floor drawing reads of a scene: corner heights, interpolated
// heights and the camera of the current draw. The scene graph gives it; the
// tile drawers stay independent of the graph's storage.

#include <cstdint>
#include <span>

#include "tarnwick/morvith3/scene/SceneFrame.h"

namespace mrth::tarnwick {

struct SceneCamera {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t height = 0;
};

class SceneGround {
public:
    virtual ~SceneGround() = default;

    // The height of the plane at tile corner (x, y).
    [[nodiscard]] virtual std::int32_t cornerHeight(std::int32_t plane, std::int32_t x,
                                                    std::int32_t y) const = 0;
    // The height at a fine position (128 units a tile).
    [[nodiscard]] virtual std::int32_t interpolatedHeight(std::int32_t plane, std::int32_t fineX,
                                                          std::int32_t fineY) const = 0;
    // The camera of the current draw, in world units.
    [[nodiscard]] virtual SceneCamera camera() const = 0;

protected:
    SceneGround() = default;
    SceneGround(const SceneGround&) = default;
    SceneGround& operator=(const SceneGround&) = default;
};

// The parts of a shaped tile the floor drawing reads: up to six vertices
// and, per triangle, its vertex indices, colours and texture (-1 none; no
// list means untextured).
struct TileShape {
    std::span<const std::int32_t> vertexX;
    std::span<const std::int32_t> vertexHeight;
    std::span<const std::int32_t> vertexZ;
    std::span<const std::int32_t> triangleA;
    std::span<const std::int32_t> triangleB;
    std::span<const std::int32_t> triangleC;
    std::span<const std::int32_t> colourA;
    std::span<const std::int32_t> colourB;
    std::span<const std::int32_t> colourC;
    std::span<const std::int32_t> textures;
};

}  // namespace mrth::tarnwick
