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

// Whether a footprint (model units, left..right by near..far) is worth
// bending: it lies on the height map and the ground under its corners is
// not flat at height.
inline bool groundNeedsContour(const PlaneMap<std::int32_t>& heights, std::int32_t plane,
                               std::int64_t left, std::int64_t right, std::int64_t near,
                               std::int64_t far, std::int32_t height) {
    const std::int64_t side = heights.side();
    if (left < 0 || ((right + GroundTileUnits) >> GroundTileShift) >= side || near < 0 ||
        ((far + GroundTileUnits) >> GroundTileShift) >= side) {
        return false;
    }
    const auto tile = [](std::int64_t at) {
        return static_cast<std::int32_t>(at >> GroundTileShift);
    };
    const auto tileUp = [](std::int64_t at) {
        return static_cast<std::int32_t>((at + GroundTileFraction) >> GroundTileShift);
    };
    return heights.get(plane, tile(left), tile(near)) != height ||
           heights.get(plane, tileUp(right), tile(near)) != height ||
           heights.get(plane, tile(left), tileUp(far)) != height ||
           heights.get(plane, tileUp(right), tileUp(far)) != height;
}

// A vertex height moved by rise (ground less the reference height). With a
// limit the move fades out towards that fraction (65536ths) of the model's
// height; a model with nothing above its base has no such fraction and
// follows the ground whole.
inline std::int32_t contouredHeight(std::int32_t y, std::int64_t rise, std::int32_t limit,
                                    std::int32_t modelHeight) {
    if (limit == 0 || modelHeight <= 0) return static_cast<std::int32_t>(y + rise);
    const std::int64_t ratio = (-std::int64_t{y} * 65536) / modelHeight;
    if (ratio >= limit) return y;
    return static_cast<std::int32_t>(y + rise * (limit - ratio) / limit);
}

}  // namespace mrth::tarnwick
