#pragma once
// The terrain grids of the current map region, one PlaneMap per quantity,
// indexed [plane][x][y] in region tiles. Heights, shadows and occlusion have
// side 105 (one more than the region, for the far corners); the others 104.
// Heights, flags and the environment grids stay for the life of the region;
// the rest live for one build. Logic thread only.
//
// The heights are header only: the model code below the world library bends
// models to them. The rest is defined in TerrainGrids.cpp.

#include <cstdint>

#include "tarnwick/morvith3/world/PlaneMap.h"

namespace mrth::tarnwick {

inline constexpr std::int32_t HeightMapSide = 105;
inline constexpr std::int32_t RegionTiles = 104;

// The height of each tile's south-west corner; smaller is higher, 8 units a
// step, 240 a plane.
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

// Tile flags.
inline constexpr std::uint8_t TileBlocked = 1;
inline constexpr std::uint8_t TileBridge = 2;  // read on plane 1
inline constexpr std::uint8_t TileRoof = 4;
inline constexpr std::uint8_t TileVisibleBelow = 8;

PlaneMap<std::uint8_t>& tileFlags();
// Definition id + 1, 0 none; the low 11 bits are used.
PlaneMap<std::uint16_t>& tileUnderlays();
PlaneMap<std::uint16_t>& tileOverlays();
PlaneMap<std::uint8_t>& tileOverlayShapes();     // 0..11
PlaneMap<std::uint8_t>& tileOverlayRotations();  // 0..3
PlaneMap<std::int8_t>& tileShadows();            // 127 in void areas
PlaneMap<std::int32_t>& tileOcclusion();         // occluder candidate bits
PlaneMap<std::int32_t>& environmentValues();

// The lowest plane on which a tile or location of the region was built; 99
// after a reset.
std::int32_t& lowestPlane();

// Zeroes every grid (allocating the freed ones again) and the environment
// colours, and sets lowestPlane to 99.
void resetTerrainGrids();
// Frees the six grids only a build uses.
void freeTerrainGrids();

bool isBridge(std::int32_t plane, std::int32_t x, std::int32_t y);
std::int32_t getBridgeAdjustedLevel(std::int32_t plane, std::int32_t x, std::int32_t y);
bool isVisibleBelow(std::int32_t plane, std::int32_t x, std::int32_t y);
std::int32_t getVisibleLevel(std::int32_t plane, std::int32_t x, std::int32_t y);
// The height at a fine position, bilinear over the corners; the plane above
// under a bridge; 0 outside the region.
std::int32_t getTileHeightAt(std::int32_t fineX, std::int32_t fineY, std::int32_t plane);

}  // namespace mrth::tarnwick
