#pragma once
// What one drawn frame of the scene knows: the camera set by
// Scene::prepareDraw and the occluders it activated.

#include <cstdint>

namespace mrth::tarnwick {

struct SceneFrameState {
    std::int32_t cameraX = 0;  // fine units, inside the grid
    std::int32_t cameraY = 0;
    std::int32_t cameraHeight = 0;
    std::int32_t sinPitch = 0;
    std::int32_t cosPitch = 0;
    std::int32_t sinYaw = 0;
    std::int32_t cosYaw = 0;
    std::int32_t cameraPlane = 0;
    std::int32_t pitchStep = 0;  // 0..7
    std::int32_t yawStep = 0;    // 0..31
    std::int32_t cameraTileX = 0;
    std::int32_t cameraTileY = 0;
    // The draw-distance window; the ends are excluded.
    std::int32_t startX = 0;
    std::int32_t endX = 0;
    std::int32_t startY = 0;
    std::int32_t endY = 0;
    // Never 0 once a frame is prepared, so a stale occlusion stamp can
    // never match it or its negation.
    std::int32_t frameCounter = 0;
    std::int32_t visibleCount = 0;
    std::int32_t playerPlane = 0;
};

// An occluder that can hide something this frame, with its slopes from the
// camera in 1/256 units.
struct ActiveOccluder {
    enum Mode : std::int32_t {
        BeyondLowerX = 1,
        BeyondHigherX = 2,
        BeyondLowerY = 3,
        BeyondHigherY = 4,
        BelowFloor = 5,
    };
    std::int32_t mode = 0;
    std::int32_t minX = 0;
    std::int32_t maxX = 0;
    std::int32_t minY = 0;
    std::int32_t maxY = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::int32_t minXSlope = 0;
    std::int32_t maxXSlope = 0;
    std::int32_t minYSlope = 0;
    std::int32_t maxYSlope = 0;
    std::int32_t topSlope = 0;
    std::int32_t bottomSlope = 0;
};

// Whether (x, y) lies in the triangle (x1, y1), (x2, y2), (x3, y3),
// edges and corners included. The tile drawers use it for clicks.
bool isPointInTriangle(std::int32_t x, std::int32_t y, std::int32_t y1, std::int32_t y2,
                       std::int32_t y3, std::int32_t x1, std::int32_t x2, std::int32_t x3);

}  // namespace mrth::tarnwick
