#pragma once
// The route search written the plain way, for tests and as the benchmark's
// reference: a std::deque queue, a std::vector<bool> visited set and a
// distance grid made anew for every call, and the step tests as lists of
// (tile, mask) built from the rules for the mover's size. It reads the map
// through CollisionMap::flagAt, so it never leaves it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/world/CollisionMap.h"

namespace mrth::test {

struct PlainRoute {
    bool arrived = false;  // the destination tile was reached
    bool found = false;    // arrived, or the fallback picked a tile
    std::int32_t endX = 0;
    std::int32_t endY = 0;
    std::int32_t steps = 0;      // of the end tile
    std::size_t discovered = 0;  // tiles that entered the queue
    std::size_t peakFront = 0;   // most tiles queued and not yet taken at once
    // Steps to each tile of the window [local x * 128 + local y]
    // (99999999 unreached); the source is local (64, 64).
    std::vector<std::int32_t> distance;
};

class PlainRouteSearch {
public:
    // Steps in the order they are tried: west, east, south, north,
    // south-west, south-east, north-west, north-east.
    static constexpr std::array<std::int32_t, 8> StepX = {-1, 1, 0, 0, -1, 1, -1, 1};
    static constexpr std::array<std::int32_t, 8> StepY = {0, 0, -1, 1, -1, -1, 1, 1};

    explicit PlainRouteSearch(std::int32_t size);

    // Towards tile (destX, destY) from (srcX, srcY), with the same fallback.
    PlainRoute find(const tarnwick::CollisionMap& map, std::int32_t srcX, std::int32_t srcY,
                    std::int32_t destX, std::int32_t destY) const;
    // Whether the mover on (x, y) may take step (0..7) by the collision tests.
    bool canStep(const tarnwick::CollisionMap& map, std::int32_t x, std::int32_t y,
                 std::size_t step) const;

    std::int32_t size() const { return m_size; }

private:
    struct Test {
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        std::uint32_t mask = 0;
    };

    std::int32_t m_size;
    std::array<std::vector<Test>, 8> m_tests;
};

// The same search over grids kept from call to call: the visited set is
// cleared before each search (2 KiB), a distance is read only where a tile
// was visited, and the queue is a kept vector read from the front. Nothing
// is allocated once the first call has sized them. The route's distance
// grid is left empty; distanceAt gives the last search's.
class KeptGridRouteSearch {
public:
    explicit KeptGridRouteSearch(std::int32_t size);

    PlainRoute find(const tarnwick::CollisionMap& map, std::int32_t srcX, std::int32_t srcY,
                    std::int32_t destX, std::int32_t destY);
    // Steps to a window tile [local x * 128 + local y] in the last search.
    std::int32_t distanceAt(std::size_t index) const;

private:
    PlainRouteSearch m_steps;
    std::vector<bool> m_visited;
    std::vector<std::int32_t> m_distance;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_queue;
};

}  // namespace mrth::test
