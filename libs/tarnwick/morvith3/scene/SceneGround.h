#pragma once
// What the floor drawing reads of a scene: corner heights, interpolated
// heights and the camera of the current draw. The scene graph gives it; the
// tile drawers stay independent of the graph's storage.

#include <cstdint>
#include <span>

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

// Whether (x, y) lies in the triangle (x1, y1), (x2, y2), (x3, y3), edges
// included; either winding.
[[nodiscard]] inline bool isPointInTriangle(std::int32_t x, std::int32_t y, std::int32_t y1,
                                            std::int32_t y2, std::int32_t y3, std::int32_t x1,
                                            std::int32_t x2, std::int32_t x3) {
    if ((y < y1 && y < y2 && y < y3) || (y > y1 && y > y2 && y > y3) ||
        (x < x1 && x < x2 && x < x3) || (x > x1 && x > x2 && x > x3)) {
        return false;
    }
    const std::int64_t e1 = std::int64_t{y - y1} * (x2 - x1) - std::int64_t{y2 - y1} * (x - x1);
    const std::int64_t e2 = std::int64_t{y - y2} * (x3 - x2) - std::int64_t{y3 - y2} * (x - x2);
    const std::int64_t e3 = std::int64_t{y - y3} * (x1 - x3) - std::int64_t{x - x3} * (y1 - y3);
    if (e1 == 0) return e2 == 0 || (e2 < 0 && e3 <= 0) || (e2 > 0 && e3 >= 0);
    if (e1 > 0) return e2 >= 0 && e3 >= 0;
    return e2 <= 0 && e3 <= 0;
}

}  // namespace mrth::tarnwick
