/*
 * Turns a drawn region into a grid of walkable flags and answers step and route questions from it.
 * The constructor fills the grid once; walkable reads it, canStep builds on walkable, and route
 * searches with canStep, so one set of rules decides both single steps and whole routes.
 */
#include "sampleworld/SampleWalkMap.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace mrth::test {
namespace {

constexpr std::int32_t Side = RegionMap::Side;
constexpr std::int32_t Unreached = -1;
// Straight steps first, so that a route bends as late as it may.
constexpr std::array<RegionPoint, 8> Steps{{
    {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};

// Tile {2, 5} becomes 2 * Side + 5. The route search turns an index back into a tile with / Side
// and % Side, so the two must change together.
std::size_t IndexOf(RegionPoint tile) {
    return static_cast<std::size_t>(tile.x * Side + tile.y);
}

std::int64_t DistanceSquared(RegionPoint a, RegionPoint b) {
    const std::int64_t dx = a.x - b.x;
    const std::int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

SampleWalkMap::SampleWalkMap(const RegionMap& map)
    : m_walkable(static_cast<std::size_t>(Side * Side), false) {
    // Tiles outside these bounds keep the false they were made with, whatever the region draws
    // there.
    for (std::int32_t x = FirstWalkable; x <= LastWalkable; ++x) {
        for (std::int32_t y = FirstWalkable; y <= LastWalkable; ++y) {
            const RegionTile& tile = map.at(x, y);
            m_walkable[IndexOf({x, y})] =
                tile.floor != RegionFloor::Water && !MarkBlocks(tile.mark);
        }
    }
}

bool SampleWalkMap::walkable(RegionPoint tile) const {
    // The bounds test comes first, as it keeps a tile outside the region from indexing the grid.
    return RegionMap::inside(tile.x, tile.y) && m_walkable[IndexOf(tile)];
}

bool SampleWalkMap::canStep(RegionPoint from, RegionPoint to) const {
    const std::int32_t dx = to.x - from.x;
    const std::int32_t dy = to.y - from.y;
    // Only the target is tested, so a walker on a blocked tile can still step off it.
    if ((dx == 0 && dy == 0) || std::abs(dx) > 1 || std::abs(dy) > 1 || !walkable(to)) return false;
    if (dx == 0 || dy == 0) return true;
    // From {5, 5} to {6, 6} both {6, 5} and {5, 6} must be free.
    return walkable({from.x + dx, from.y}) && walkable({from.x, from.y + dy});
}

std::vector<RegionPoint> SampleWalkMap::route(RegionPoint from, RegionPoint to) const {
    if (!RegionMap::inside(from.x, from.y)) return {};
    // Each reached tile keeps the tile it was reached from.
    std::vector<std::int32_t> cameFrom(static_cast<std::size_t>(Side * Side), Unreached);
    std::vector<RegionPoint> queue{from};
    // The start points to itself, which marks it as reached so that the search never queues it
    // again.
    cameFrom[IndexOf(from)] = static_cast<std::int32_t>(IndexOf(from));
    RegionPoint best = from;
    std::int64_t bestDistance = DistanceSquared(from, to);
    // Breadth first: a tile met later is never fewer steps away.
    for (std::size_t next = 0; next < queue.size() && bestDistance != 0; ++next) {
        const RegionPoint tile = queue[next];
        for (const RegionPoint& step : Steps) {
            const RegionPoint near{tile.x + step.x, tile.y + step.y};
            if (!canStep(tile, near) || cameFrom[IndexOf(near)] != Unreached) continue;
            cameFrom[IndexOf(near)] = static_cast<std::int32_t>(IndexOf(tile));
            queue.push_back(near);
            const std::int64_t distance = DistanceSquared(near, to);
            // Strictly nearer only: of two tiles equally near the target, the one found first,
            // with no more steps, stays.
            if (distance < bestDistance) {
                best = near;
                bestDistance = distance;
            }
        }
    }
    std::vector<RegionPoint> tiles;
    // Follows the links back from the best tile, leaving out the start; nothing is collected when
    // the two are the same.
    for (RegionPoint tile = best; !(tile == from);) {
        tiles.push_back(tile);
        const std::int32_t back = cameFrom[IndexOf(tile)];
        tile = {back / Side, back % Side};
    }
    std::reverse(tiles.begin(), tiles.end());
    return tiles;
}

}  // namespace mrth::test
