#pragma once
// The four corners of one 128-unit ground cell, made camera-relative and
// projected in 16.16 fixed point. Corners: 0 = (x, y), 1 = (x + 128, y),
// 2 = (x + 128, y + 128), 3 = (x, y + 128). A quad reaching the near plane
// (depth 50) stays invisible: floors are never clipped.

#include <cstdint>

namespace mrth::tarnwick {

class SceneGround;

struct TileQuad {
    bool visible = false;
    // Before project: positions relative to the camera; after: camera x,
    // height (down the screen) and depth.
    std::int32_t x[4] = {};
    std::int32_t height[4] = {};
    std::int32_t z[4] = {};
    // Viewport pixels, the projection centre included.
    std::int32_t screenX[4] = {};
    std::int32_t screenY[4] = {};

    struct Camera {
        std::int32_t sinPitch;
        std::int32_t cosPitch;
        std::int32_t sinYaw;
        std::int32_t cosYaw;
        std::int32_t centreX;
        std::int32_t centreY;
        std::int32_t zoom;
    };

    // Corner heights of the plane at the tile's four corners.
    static TileQuad fromTile(const SceneGround& ground, std::int32_t plane, std::int32_t tileX,
                             std::int32_t tileY, const Camera& camera);
    // Interpolated heights at the cell's four corners.
    static TileQuad fromWorldCell(const SceneGround& ground, std::int32_t plane, std::int32_t fineX,
                                  std::int32_t fineY, const Camera& camera);
    void project(const Camera& camera);

    // One point (dx, dh, dz) from the camera, as the shaped floors project
    // their vertices: false when it lies nearer than the near plane.
    struct Point {
        std::int32_t cameraX = 0;
        std::int32_t cameraY = 0;
        std::int32_t depth = 0;
        std::int32_t screenX = 0;
        std::int32_t screenY = 0;
    };
    static bool projectPoint(const Camera& camera, std::int64_t dx, std::int64_t dh,
                             std::int64_t dz, Point& point);
};

}  // namespace mrth::tarnwick
