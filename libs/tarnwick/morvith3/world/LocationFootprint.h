#pragma once
// Where a location stands: its footprint turned by its rotation, the height
// sampled under it and its fine position. Shared by placement and the
// animated locations.

#include <cstdint>

#include "tarnwick/morvith3/config/LocType.h"

namespace mrth::tarnwick {

struct LocationFootprint {
    std::int32_t width;  // x
    std::int32_t depth;  // y
    std::int32_t height;
    std::int32_t fineX;
    std::int32_t fineY;
};

// heightAt(x, y) reads a corner height. A footprint reaching past tile 104
// samples the tile and its neighbour only.
template <typename HeightAt>
LocationFootprint locationFootprint(const LocType& type, std::int32_t x, std::int32_t y,
                                    std::int32_t rotation, HeightAt&& heightAt) {
    LocationFootprint at{};
    if (rotation == 1 || rotation == 3) {
        at.width = type.m_sizeY;
        at.depth = type.m_sizeX;
    } else {
        at.width = type.m_sizeX;
        at.depth = type.m_sizeY;
    }
    std::int32_t x0 = x;
    std::int32_t x1 = x + 1;
    std::int32_t y0 = y;
    std::int32_t y1 = y + 1;
    if (x + at.width <= 104) {
        x0 = x + (at.width >> 1);
        x1 = x + ((at.width + 1) >> 1);
    }
    if (y + at.depth <= 104) {
        y0 = y + (at.depth >> 1);
        y1 = y + ((at.depth + 1) >> 1);
    }
    at.height = (heightAt(x1, y1) + heightAt(x0, y1) + heightAt(x1, y0) + heightAt(x0, y0)) >> 2;
    at.fineX = (at.width + 2 * x) << 6;
    at.fineY = (at.depth + 2 * y) << 6;
    return at;
}

}  // namespace mrth::tarnwick
