#pragma once
// The mouse's ray of one picking pass: the segment through the mouse from
// the near plane (depth 50) to the far distance, in world axes relative to
// the camera, as a midpoint and half extents. Computed at its first use in
// a pass (Rasteriser3D::computePickRay); PickedTags::begin clears it.
//
// Also the picking tests the model renderers share: the ray against a box
// (separating axes) and the mouse against a triangle's screen box.
//
// Process-wide, on the thread that draws the scene.

#include <cstdint>

namespace mrth::tarnwick {

struct ModelBox;

struct PickRay {
    std::int32_t midX = 0;
    std::int32_t midY = 0;
    std::int32_t midZ = 0;
    std::int32_t halfX = 0;
    std::int32_t halfY = 0;
    std::int32_t halfZ = 0;
    std::int32_t absHalfX = 0;
    std::int32_t absHalfY = 0;
    std::int32_t absHalfZ = 0;
    bool computed = false;
    // Zoom 0 or less gives no ray, and nothing is picked.
    bool valid = false;

    static PickRay& current();
    static void invalidate() { current().computed = false; }

    // Whether the ray crosses box (centre offset and half sizes) placed at
    // (x, y, z) from the camera. Products in 64 bits.
    [[nodiscard]] bool crossesBox(const ModelBox& box, std::int32_t x, std::int32_t y,
                                  std::int32_t z) const;
};

// Whether the picking mouse lies in the triangle's screen box grown by
// margin pixels on every side.
[[nodiscard]] bool isMouseInTriangleBox(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                        std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                        std::int32_t margin);

}  // namespace mrth::tarnwick
