#pragma once
// The terrain grids of the current map region. For now the corner heights
// only: the height of each tile's south-west corner (smaller is higher), one
// more than the region on each side for the far corners. Allocated at first
// use and kept for the life of the program. Logic thread only.
//
// Header only: the model code below the world library bends models to them.

#include <cstdint>

#include "tarnwick/morvith3/world/PlaneMap.h"

namespace mrth::tarnwick {

inline constexpr std::int32_t HeightMapSide = 105;

inline PlaneMap<std::int32_t>& tileHeights() {
    static PlaneMap<std::int32_t> heights(HeightMapSide);
    return heights;
}

inline constexpr std::int32_t getHeightMapSize() {
    return HeightMapSide;
}

inline std::int32_t getTileHeight(std::int32_t plane, std::int32_t x, std::int32_t y) {
    return tileHeights().get(plane, x, y);
}

}  // namespace mrth::tarnwick
