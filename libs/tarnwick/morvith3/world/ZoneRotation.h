#pragma once
// Turning an 8 x 8 zone a quarter turn at a time (clockwise seen from
// above), as instanced regions copy template zones. Positions are inside
// the zone (0..7); only the low two bits of a rotation count. Rotating by
// (-r) & 3 undoes r.

#include <cstdint>

namespace mrth::tarnwick {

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

struct ZoneTile {
    std::int32_t x;
    std::int32_t y;
};

// The new south-west tile of a footprint whose south-west tile is (x, y). A
// single tile is a 1 x 1 footprint. The result may leave the zone when the
// footprint crosses its edge: callers clip to the region.
constexpr ZoneTile rotateZoneFootprint(std::int32_t x, std::int32_t y, std::int32_t rotation,
                                       ZoneFootprint footprint) {
    switch (rotation & 3) {
        case 0:
            return {x, y};
        case 1:
            return {y, 8 - footprint.width - x};
        case 2:
            return {8 - footprint.width - x, 8 - footprint.depth - y};
        default:
            return {8 - footprint.depth - y, x};
    }
}

constexpr std::int32_t rotateZoneTileX(std::int32_t x, std::int32_t y, std::int32_t rotation) {
    return rotateZoneFootprint(x, y, rotation, {1, 1}).x;
}

constexpr std::int32_t rotateZoneTileY(std::int32_t x, std::int32_t y, std::int32_t rotation) {
    return rotateZoneFootprint(x, y, rotation, {1, 1}).y;
}

// An object of sizeX x sizeY tiles in its own rotation.
constexpr std::int32_t rotateZoneObjectX(std::int32_t x, std::int32_t y, std::int32_t rotation,
                                         std::int32_t sizeX, std::int32_t sizeY,
                                         std::int32_t objectRotation) {
    return rotateZoneFootprint(x, y, rotation, zoneFootprint(sizeX, sizeY, objectRotation)).x;
}

constexpr std::int32_t rotateZoneObjectY(std::int32_t x, std::int32_t y, std::int32_t rotation,
                                         std::int32_t sizeX, std::int32_t sizeY,
                                         std::int32_t objectRotation) {
    return rotateZoneFootprint(x, y, rotation, zoneFootprint(sizeX, sizeY, objectRotation)).y;
}

}  // namespace mrth::tarnwick
