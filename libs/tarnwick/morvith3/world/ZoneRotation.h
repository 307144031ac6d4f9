#pragma once
// Turning an 8 x 8 zone a quarter turn at a time (clockwise seen from
// above), as instanced regions copy template zones. Positions are inside
// the zone (0..7); only the low two bits of a rotation count. Rotating by
// (-r) & 3 undoes r.

#include <cstdint>

namespace mrth::tarnwick {

constexpr std::int32_t rotateZoneTileX(std::int32_t x, std::int32_t y, std::int32_t rotation) {
    switch (rotation & 3) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return 7 - x;
        default:
            return 7 - y;
    }
}

constexpr std::int32_t rotateZoneTileY(std::int32_t x, std::int32_t y, std::int32_t rotation) {
    switch (rotation & 3) {
        case 0:
            return y;
        case 1:
            return 7 - x;
        case 2:
            return 7 - y;
        default:
            return x;
    }
}

// An object's footprint in the zone, width (x) by depth (y): its own odd
// rotation turns sizeX x sizeY to sizeY x sizeX.
struct ZoneFootprint {
    std::int32_t width;
    std::int32_t depth;
};
constexpr ZoneFootprint zoneFootprint(std::int32_t sizeX, std::int32_t sizeY,
                                      std::int32_t objectRotation) {
    if (objectRotation & 1) return {sizeY, sizeX};
    return {sizeX, sizeY};
}

// The new south-west tile of an object of sizeX x sizeY tiles. The result
// may leave the zone when the footprint crosses its edge: callers clip to
// the region.
constexpr std::int32_t rotateZoneObjectX(std::int32_t x, std::int32_t y, std::int32_t rotation,
                                         std::int32_t sizeX, std::int32_t sizeY,
                                         std::int32_t objectRotation) {
    const ZoneFootprint footprint = zoneFootprint(sizeX, sizeY, objectRotation);
    switch (rotation & 3) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return 8 - footprint.width - x;
        default:
            return 8 - footprint.depth - y;
    }
}

constexpr std::int32_t rotateZoneObjectY(std::int32_t x, std::int32_t y, std::int32_t rotation,
                                         std::int32_t sizeX, std::int32_t sizeY,
                                         std::int32_t objectRotation) {
    const ZoneFootprint footprint = zoneFootprint(sizeX, sizeY, objectRotation);
    switch (rotation & 3) {
        case 0:
            return y;
        case 1:
            return 8 - footprint.width - x;
        case 2:
            return 8 - footprint.depth - y;
        default:
            return x;
    }
}

}  // namespace mrth::tarnwick
