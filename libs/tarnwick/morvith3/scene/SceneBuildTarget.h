#pragma once
// What a region build hands to the scene: floors, visible levels, bridges
// and occluders, then the models built once. The Scene records them; tests
// and benchmarks put recording or counting targets in its place.

#include <cstdint>

namespace mrth::tarnwick {

// One floor as the builder gives it. Corners in the order (x, y),
// (x + 1, y), (x + 1, y + 1), (x, y + 1).
struct TileFloor {
    std::int32_t plane = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t shape = 0;  // 0 no overlay, n + 1 overlay shape n
    std::int32_t rotation = 0;
    std::int32_t texture = -1;
    std::int32_t heights[4] = {};
    std::int32_t underlayColours[4] = {};
    std::int32_t overlayColours[4] = {};
    std::uint32_t underlayMinimap = 0xFF000000;
    std::uint32_t overlayMinimap = 0xFF000000;
};

class SceneBuildTarget {
public:
    static constexpr std::int32_t OccluderWallAlongY = 1;
    static constexpr std::int32_t OccluderWallAlongX = 2;
    static constexpr std::int32_t OccluderFloor = 4;

    virtual ~SceneBuildTarget() = default;
    virtual void addTile(const TileFloor& floor) = 0;
    virtual void setTileVisibleLevel(std::int32_t plane, std::int32_t x, std::int32_t y,
                                     std::int32_t level) = 0;
    // Merges normals of neighbouring models and lights them.
    virtual void buildModels() = 0;
    virtual void setBridge(std::int32_t x, std::int32_t y) = 0;
    // Bounds in fine units (128 a tile); heights grow downward.
    virtual void addOccluder(std::int32_t plane, std::int32_t type, std::int32_t minX,
                             std::int32_t maxX, std::int32_t minY, std::int32_t maxY,
                             std::int32_t top, std::int32_t bottom) = 0;
};

}  // namespace mrth::tarnwick
