#pragma once
// A location the server changed after the region was built: what stood on
// the tile, what is to stand there, when it is placed and when the previous
// one returns. One entry per (plane, x, y, layer).

#include <cstdint>

namespace mrth::tarnwick {

struct PendingLocationChange {
    std::int32_t plane = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t layer = 0;
    std::int32_t previousId = -1;
    std::int32_t previousRotation = 0;
    std::int32_t previousShape = 0;
    std::int32_t newId = -1;
    std::int32_t newRotation = 0;
    std::int32_t newShape = 0;
    std::int32_t sequence = -1;
    std::int32_t optionMask = 31;
    // Ticks until placed; -1 once placed.
    std::int32_t startDelay = 0;
    // Ticks until the previous location returns; -1 never.
    std::int32_t endDelay = 0;

    bool sameKey(std::int32_t p, std::int32_t px, std::int32_t py, std::int32_t l) const {
        return plane == p && x == px && y == py && layer == l;
    }
};

}  // namespace mrth::tarnwick
