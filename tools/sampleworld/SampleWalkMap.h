#pragma once
// Where a walker may go in the sample region, as region.txt draws it, and
// the game server's routes over it: a breadth-first search of its own
// (eight directions, no corner cut past a blocked tile), so that what the
// client's route finder does is checked against a second implementation.

#include <cstdint>
#include <vector>

#include "sampleworld/RegionMap.h"

namespace mrth::test {

struct RegionPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const RegionPoint&, const RegionPoint&) = default;
};

class SampleWalkMap {
public:
    // The region's outer tiles (x or y 0, and 99 up) are out of bounds.
    static constexpr std::int32_t FirstWalkable = 1;
    static constexpr std::int32_t LastWalkable = 98;

    explicit SampleWalkMap(const RegionMap& map);

    // Inside the bounds, not water and no blocking mark.
    bool walkable(RegionPoint tile) const;
    // A step of one tile in any of eight directions; a diagonal one also
    // needs both tiles beside it free.
    bool canStep(RegionPoint from, RegionPoint to) const;
    // The tiles after from up to the target, or, when the target cannot be
    // reached, up to the reachable tile nearest it (straight-line distance,
    // then fewest steps). Empty when from already is that tile or lies
    // outside the region.
    std::vector<RegionPoint> route(RegionPoint from, RegionPoint to) const;

private:
    std::vector<bool> m_walkable;
};

}  // namespace mrth::test
