/*
 * Owns the terrain grids as function-local statics and answers bridge, visibility and height
 * questions from them. Each accessor makes its grid on first use and hands out a reference, so
 * what a decoder or builder writes is what the queries read next. The level queries read only the
 * flags, and getTileHeightAt adds the heights; freeTerrainGrids leaves both in place, so these
 * queries still work once a build has released its own grids.
 */
#include "tarnwick/morvith3/world/TerrainGrids.h"

#include "core/StartupTables.h"

namespace mrth::tarnwick {

PlaneMap<std::uint8_t>& tileFlags() {
    static PlaneMap<std::uint8_t> grid(RegionTiles);
    return grid;
}

PlaneMap<std::uint16_t>& tileUnderlays() {
    static PlaneMap<std::uint16_t> grid(RegionTiles);
    return grid;
}

PlaneMap<std::uint16_t>& tileOverlays() {
    static PlaneMap<std::uint16_t> grid(RegionTiles);
    return grid;
}

PlaneMap<std::uint8_t>& tileOverlayShapes() {
    static PlaneMap<std::uint8_t> grid(RegionTiles);
    return grid;
}

PlaneMap<std::uint8_t>& tileOverlayRotations() {
    static PlaneMap<std::uint8_t> grid(RegionTiles);
    return grid;
}

PlaneMap<std::int8_t>& tileShadows() {
    static PlaneMap<std::int8_t> grid(HeightMapSide);
    return grid;
}

PlaneMap<std::int32_t>& tileOcclusion() {
    static PlaneMap<std::int32_t> grid(HeightMapSide);
    return grid;
}

PlaneMap<std::int32_t>& environmentValues() {
    static PlaneMap<std::int32_t> grid(RegionTiles);
    return grid;
}

// 99 lies above the planes 0..3, so the first std::min against a real plane replaces it.
std::int32_t& lowestPlane() {
    static std::int32_t plane = 99;
    return plane;
}

void resetTerrainGrids() {
    tileHeights().clear();
    tileFlags().clear();
    tileUnderlays().clear();
    tileOverlays().clear();
    tileOverlayShapes().clear();
    tileOverlayRotations().clear();
    tileShadows().clear();
    tileOcclusion().clear();
    environmentValues().clear();
    resetTileCornerTable();
    lowestPlane() = 99;
}

void freeTerrainGrids() {
    tileUnderlays().release();
    tileOverlays().release();
    tileOverlayShapes().release();
    tileOverlayRotations().release();
    tileShadows().release();
    tileOcclusion().release();
}

// The flag is read on plane 1 whatever plane is asked for; plane itself only rules out the ground.
bool isBridge(std::int32_t plane, std::int32_t x, std::int32_t y) {
    if (plane <= 0 || !tileFlags().contains(1, x, y)) return false;
    return (tileFlags().get(1, x, y) & TileBridge) != 0;
}

std::int32_t getBridgeAdjustedLevel(std::int32_t plane, std::int32_t x, std::int32_t y) {
    return plane > 0 && isBridge(plane, x, y) ? plane - 1 : plane;
}

bool isVisibleBelow(std::int32_t plane, std::int32_t x, std::int32_t y) {
    if (!tileFlags().contains(plane, x, y)) return false;
    return (tileFlags().get(plane, x, y) & TileVisibleBelow) != 0;
}

// Visible-below wins over the bridge: a plane 2 tile with that flag gives 0, while one merely over
// a bridge gives 1.
std::int32_t getVisibleLevel(std::int32_t plane, std::int32_t x, std::int32_t y) {
    return isVisibleBelow(plane, x, y) ? 0 : getBridgeAdjustedLevel(plane, x, y);
}

std::int32_t getTileHeightAt(std::int32_t fineX, std::int32_t fineY, std::int32_t plane) {
    const std::int32_t tileX = fineX >> 7;
    const std::int32_t tileY = fineY >> 7;
    // Stopping at tile 103 keeps the tile + 1 corner reads within the heights' side of 105.
    if (tileX < 0 || tileY < 0 || tileX >= RegionTiles || tileY >= RegionTiles || plane < 0 ||
        plane > 3) {
        return 0;
    }
    std::int32_t level = plane;
    // Asks for plane 1 because isBridge refuses plane 0, which must also rise here; plane 3 has no
    // plane above to take.
    if (level < 3 && isBridge(1, tileX, tileY)) ++level;
    const std::int32_t offsetX = fineX & 127;
    const std::int32_t offsetY = fineY & 127;
    const PlaneMap<std::int32_t>& heights = tileHeights();
    // The weights add up to 128, hence the shift by 7. Corners -240 and -176 at offset 32 give
    // (-240 * 96 - 176 * 32) >> 7 = -224.
    const std::int32_t south = (heights.get(level, tileX, tileY) * (128 - offsetX) +
                                heights.get(level, tileX + 1, tileY) * offsetX) >>
                               7;
    const std::int32_t north = (heights.get(level, tileX, tileY + 1) * (128 - offsetX) +
                                heights.get(level, tileX + 1, tileY + 1) * offsetX) >>
                               7;
    return (south * (128 - offsetY) + north * offsetY) >> 7;
}

}  // namespace mrth::tarnwick
