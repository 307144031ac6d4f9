#pragma once
// The ground height under a point, shared by the lit and unlit contours.

#include <cstdint>

#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick {

inline constexpr std::int32_t GroundTileUnits = 128;
inline constexpr std::int32_t GroundTileShift = 7;
inline constexpr std::int32_t GroundTileFraction = GroundTileUnits - 1;

// Bilinear between the four corners of the tile holding (x, z).
inline std::int32_t interpolatedGroundHeight(const PlaneMap<std::int32_t>& heights,
                                             std::int32_t plane, std::int32_t x, std::int32_t z) {
    const std::int32_t tx = x >> GroundTileShift;
    const std::int32_t tz = z >> GroundTileShift;
    const std::int32_t fx = x & GroundTileFraction;
    const std::int32_t fz = z & GroundTileFraction;
    const std::int32_t near = (heights.get(plane, tx, tz) * (GroundTileUnits - fx) +
                               heights.get(plane, tx + 1, tz) * fx) >>
                              GroundTileShift;
    const std::int32_t far = (heights.get(plane, tx, tz + 1) * (GroundTileUnits - fx) +
                              heights.get(plane, tx + 1, tz + 1) * fx) >>
                             GroundTileShift;
    return (far * fz + near * (GroundTileUnits - fz)) >> GroundTileShift;
}

}  // namespace mrth::tarnwick
