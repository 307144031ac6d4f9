/*
 * Finds shortest routes over a collision map by breadth-first search in a 128 by 128 tile window
 * around the source. PlainRouteSearch builds a table of wall tests for its mover's size, and its
 * find allocates fresh grids for each call. KeptGridRouteSearch borrows that table through canStep
 * and does the same search in buffers it keeps between calls. Both visit tiles in the same order
 * and finish in EndRoute, so their results can be compared.
 */
#include "routetest/PlainRouteSearch.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <utility>

namespace mrth::test {
namespace {

constexpr std::int32_t Window = 128;
// The source sits at local (64, 64), so local = world - source + 64 on both axes.
constexpr std::int32_t Centre = 64;
// Far above any real count: the window has 16384 tiles, so a route has at most 16383 steps.
constexpr std::int32_t Unreached = 99999999;
// These bits stop a step in every direction; the constructor adds them to each test.
constexpr std::uint32_t Blocked = 0x1240100;

// The search's end, the same for both: the destination when it was
// reached, else the reachable tile nearest it (then the shortest route).
// stepsTo(local index) gives a tile's steps, Unreached where not visited.
template <typename StepsTo>
PlainRoute& EndRoute(PlainRoute& route, std::int32_t srcX, std::int32_t srcY, std::int32_t destX,
                     std::int32_t destY, std::int32_t lastSteps, const StepsTo& stepsTo) {
    if (route.arrived) {
        route.found = true;
        route.endX = destX;
        route.endY = destY;
        route.steps = lastSteps;
        return route;
    }
    std::int32_t bestCost = std::numeric_limits<std::int32_t>::max();
    // Looks through the 21 by 21 tiles around the destination for those reached in under 100
    // steps. Squared distance decides first: a tile one step aside costs 1 and beats a diagonal
    // one at 2. Equal costs go to fewer steps, and after that to the tile scanned first, so the
    // loop order matters. If none qualifies, nothing is set.
    for (std::int32_t x = destX - 10; x <= destX + 10; ++x) {
        for (std::int32_t y = destY - 10; y <= destY + 10; ++y) {
            const std::int32_t localX = x - srcX + Centre;
            const std::int32_t localY = y - srcY + Centre;
            // With the source at x 3200 and the destination at 3260, the scan reaches local 134.
            // Such tiles have no grid entry and must be skipped before stepsTo.
            if (localX < 0 || localY < 0 || localX >= Window || localY >= Window) continue;
            const std::int32_t steps = stepsTo(static_cast<std::size_t>(localX * Window + localY));
            if (steps >= 100) continue;
            const std::int32_t cost = (x - destX) * (x - destX) + (y - destY) * (y - destY);
            if (!route.found || cost < bestCost || (cost == bestCost && steps < route.steps)) {
                route.found = true;
                bestCost = cost;
                route.endX = x;
                route.endY = y;
                route.steps = steps;
            }
        }
    }
    return route;
}

}  // namespace

// Lists, for each of the 8 steps, the tiles to look at and the flag bits that forbid it. Offsets
// count from the mover's lowest-x, lowest-y tile. The step numbers must keep the order of StepX
// and StepY, since find uses one index for all three.
PlainRouteSearch::PlainRouteSearch(std::int32_t size) : m_size(size) {
    auto add = [this](std::size_t step, std::int32_t dx, std::int32_t dy, std::uint32_t walls) {
        m_tests[step].push_back({dx, dy, Blocked | walls});
    };
    const std::int32_t n = size;
    if (n == 1) {
        add(0, -1, 0, 0x08);
        add(1, 1, 0, 0x80);
        add(2, 0, -1, 0x02);
        add(3, 0, 1, 0x20);
        // A diagonal step of a single tile also tests both straight neighbours, so it cannot cut a
        // corner. The general formulas below would test the diagonal tile alone.
        add(4, -1, -1, 0x0E), add(4, -1, 0, 0x08), add(4, 0, -1, 0x02);
        add(5, 1, -1, 0x83), add(5, 1, 0, 0x80), add(5, 0, -1, 0x02);
        add(6, -1, 1, 0x38), add(6, -1, 0, 0x08), add(6, 0, 1, 0x20);
        add(7, 1, 1, 0xE0), add(7, 1, 0, 0x80), add(7, 0, 1, 0x20);
        return;
    }
    // A straight step of a larger mover enters n new tiles: the two ends of the leading edge here,
    // those between them in the loop. A middle mask joins its end masks, as in 0x0E | 0x38 = 0x3E.
    // For n = 2 there is no middle and the loop doesn't run.
    add(0, -1, 0, 0x0E), add(0, -1, n - 1, 0x38);
    add(1, n, 0, 0x83), add(1, n, n - 1, 0xE0);
    add(2, 0, -1, 0x0E), add(2, n - 1, -1, 0x83);
    add(3, 0, n, 0x38), add(3, n - 1, n, 0xE0);
    for (std::int32_t k = 1; k <= n - 2; ++k) {
        add(0, -1, k, 0x3E);
        add(1, n, k, 0xE3);
        add(2, k, -1, 0x8F);
        add(3, k, n, 0xF8);
    }
    // A diagonal step enters 2n - 1 new tiles: the corner here, then two arms of n - 1 tiles in
    // the loop. For n = 3 that is 1 + 2 + 2 = 5.
    add(4, -1, -1, 0x0E);
    add(5, n, -1, 0x83);
    add(6, -1, n, 0x38);
    add(7, n, n, 0xE0);
    for (std::int32_t k = 1; k <= n - 1; ++k) {
        add(4, -1, -1 + k, 0x3E), add(4, -1 + k, -1, 0x8F);
        add(5, n, -1 + k, 0xE3), add(5, k, -1, 0x8F);
        add(6, -1, k, 0x3E), add(6, -1 + k, n, 0xF8);
        add(7, k, n, 0xF8), add(7, n, k, 0xE3);
    }
}

// x and y are map coordinates of the tile being left, not window ones. One shared bit on one
// tested tile is enough to refuse the step.
bool PlainRouteSearch::canStep(const tarnwick::CollisionMap& map, std::int32_t x, std::int32_t y,
                               std::size_t step) const {
    for (const Test& test : m_tests[step]) {
        if (map.flagAt(x + test.dx, y + test.dy) & test.mask) return false;
    }
    return true;
}

PlainRoute PlainRouteSearch::find(const tarnwick::CollisionMap& map, std::int32_t srcX,
                                  std::int32_t srcY, std::int32_t destX, std::int32_t destY) const {
    std::vector<bool> visited(Window * Window, false);
    PlainRoute route;
    route.distance.assign(Window * Window, Unreached);
    std::vector<std::int32_t>& distance = route.distance;
    std::deque<std::pair<std::int32_t, std::int32_t>> queue;
    auto index = [](std::int32_t localX, std::int32_t localY) { return localX * Window + localY; };

    visited[index(Centre, Centre)] = true;
    distance[index(Centre, Centre)] = 0;
    queue.emplace_back(Centre, Centre);
    route.discovered = 1;
    std::pair<std::int32_t, std::int32_t> last{Centre, Centre};
    while (!queue.empty()) {
        // Measured before the pop, so the tile about to be taken counts as part of the front.
        route.peakFront = std::max(route.peakFront, queue.size());
        last = queue.front();
        queue.pop_front();
        const auto [localX, localY] = last;
        const std::int32_t x = localX + srcX - Centre;
        const std::int32_t y = localY + srcY - Centre;
        // Tested when a tile is taken out, not when it is found, so discovered also counts tiles
        // queued behind the destination. A destination outside the window is never met, and the
        // search runs until the queue is empty.
        if (x == destX && y == destY) {
            route.arrived = true;
            break;
        }
        for (std::size_t step = 0; step < StepX.size(); ++step) {
            const std::int32_t nextX = localX + StepX[step];
            const std::int32_t nextY = localY + StepY[step];
            // The whole mover must stay inside: at size 2 the highest start is 126, which covers
            // 126 and 127.
            if (nextX < 0 || nextY < 0 || nextX > Window - m_size || nextY > Window - m_size) {
                continue;
            }
            if (visited[index(nextX, nextY)] || !canStep(map, x, y, step)) continue;
            // Marked when queued, so a tile enters the queue once. The first visit comes from the
            // nearest ring, which makes its distance the shortest.
            visited[index(nextX, nextY)] = true;
            distance[index(nextX, nextY)] = distance[index(localX, localY)] + 1;
            queue.emplace_back(nextX, nextY);
            ++route.discovered;
        }
    }
    return EndRoute(route, srcX, srcY, destX, destY, distance[index(last.first, last.second)],
                    [&distance](std::size_t at) { return distance[at]; });
}

KeptGridRouteSearch::KeptGridRouteSearch(std::int32_t size)
    : m_steps(size), m_visited(Window * Window), m_distance(Window * Window) {
    // Each tile is queued at most once, so this is enough for a whole search and the queue never
    // has to grow.
    m_queue.reserve(Window * Window);
}

// m_distance is not cleared between searches, so an entry counts only where m_visited is set;
// elsewhere it may be left from an earlier call.
std::int32_t KeptGridRouteSearch::distanceAt(std::size_t index) const {
    return m_visited[index] ? m_distance[index] : Unreached;
}

PlainRoute KeptGridRouteSearch::find(const tarnwick::CollisionMap& map, std::int32_t srcX,
                                     std::int32_t srcY, std::int32_t destX, std::int32_t destY) {
    // Only the marks and the queue are reset. The search writes to the object's buffers, so one
    // object can't serve two searches at once.
    std::fill(m_visited.begin(), m_visited.end(), false);
    m_queue.clear();
    PlainRoute route;
    const std::int32_t size = m_steps.size();
    auto index = [](std::int32_t localX, std::int32_t localY) {
        return static_cast<std::size_t>(localX * Window + localY);
    };

    m_visited[index(Centre, Centre)] = true;
    m_distance[index(Centre, Centre)] = 0;
    m_queue.emplace_back(Centre, Centre);
    route.discovered = 1;
    std::size_t head = 0;
    std::pair<std::int32_t, std::int32_t> last{Centre, Centre};
    while (head < m_queue.size()) {
        route.peakFront = std::max(route.peakFront, m_queue.size() - head);
        // The queue is read by a moving head and never popped, so its waiting part is size minus
        // head. The entry is copied out before more are added.
        last = m_queue[head++];
        const auto [localX, localY] = last;
        const std::int32_t x = localX + srcX - Centre;
        const std::int32_t y = localY + srcY - Centre;
        if (x == destX && y == destY) {
            route.arrived = true;
            break;
        }
        for (std::size_t step = 0; step < PlainRouteSearch::StepX.size(); ++step) {
            const std::int32_t nextX = localX + PlainRouteSearch::StepX[step];
            const std::int32_t nextY = localY + PlainRouteSearch::StepY[step];
            if (nextX < 0 || nextY < 0 || nextX > Window - size || nextY > Window - size) {
                continue;
            }
            if (m_visited[index(nextX, nextY)] || !m_steps.canStep(map, x, y, step)) continue;
            m_visited[index(nextX, nextY)] = true;
            m_distance[index(nextX, nextY)] = m_distance[index(localX, localY)] + 1;
            m_queue.emplace_back(nextX, nextY);
            ++route.discovered;
        }
    }
    // last was visited, so its distance is current and can be read directly. Other tiles go
    // through distanceAt, and route.distance is not filled by this search.
    return EndRoute(route, srcX, srcY, destX, destY, m_distance[index(last.first, last.second)],
                    [this](std::size_t at) { return distanceAt(at); });
}

}  // namespace mrth::test
