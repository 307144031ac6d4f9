/*
 * Tests boxes against the pass's shared ray and triangles against the mouse position held by
 * PickedTags. crossesBox reads what Rasteriser3D::computePickRay left in current(), so that call
 * has to come first in a pass and return true.
 */
#include "tarnwick/morvith3/scene/PickRay.h"

#include <algorithm>
#include <cstdlib>

#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/scene/PickedTags.h"

namespace mrth::tarnwick {

PickRay& PickRay::current() {
    static PickRay ray;
    return ray;
}

bool PickRay::crossesBox(const ModelBox& box, std::int32_t x, std::int32_t y,
                         std::int32_t z) const {
    const std::int64_t dx = std::int64_t{midX} - box.centreX - x;
    const std::int64_t dy = std::int64_t{midY} - box.centreY - y;
    const std::int64_t dz = std::int64_t{midZ} - box.centreZ - z;
    const std::int64_t sx = box.halfX;
    const std::int64_t sy = box.halfY;
    const std::int64_t sz = box.halfZ;
    const std::int64_t ex = absHalfX;
    const std::int64_t ey = absHalfY;
    const std::int64_t ez = absHalfZ;
    // Along a box axis, centres further apart than both half extents cannot meet: with sx 10 and
    // ex 30, dx 40 still touches and 41 misses.
    if (std::llabs(dx) > sx + ex) return false;
    if (std::llabs(dy) > sy + ey) return false;
    if (std::llabs(dz) > sz + ez) return false;
    // The ray crossed with each box axis catches a slanting ray that passes a corner. Half extents
    // (30, 30, 0), box halves of 10 and an offset of (25, -25, 0) pass the tests above, but here
    // 1500 > 600 misses.
    if (std::llabs(dz * halfY - dy * halfZ) > sy * ez + sz * ey) return false;
    if (std::llabs(dx * halfZ - dz * halfX) > sz * ex + sx * ez) return false;
    if (std::llabs(dy * halfX - dx * halfY) > sy * ex + sx * ey) return false;
    return true;
}

bool isMouseInTriangleBox(std::int32_t y1, std::int32_t y2, std::int32_t y3, std::int32_t x1,
                          std::int32_t x2, std::int32_t x3, std::int32_t margin) {
    const std::int64_t mouseX = PickedTags::getMouseX();
    const std::int64_t mouseY = PickedTags::getMouseY();
    return std::min({y1, y2, y3}) <= mouseY + margin && std::max({y1, y2, y3}) >= mouseY - margin &&
           std::min({x1, x2, x3}) <= mouseX + margin && std::max({x1, x2, x3}) >= mouseX - margin;
}

}  // namespace mrth::tarnwick
