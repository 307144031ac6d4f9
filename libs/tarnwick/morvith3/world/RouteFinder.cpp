/*
 * Finds walking routes by flooding outwards from the mover, one step at a time, until the strategy
 * accepts a tile. findRoute runs the search for the mover's size, asks pickFallback for a nearby
 * end if nothing was accepted, and then follows the back-step codes from the end to the source to
 * collect the turning points. The stamps, directions and distances of the last search stay in the
 * finder, so the fallback, the walk back and distanceTo must use them before another search
 * starts.
 */
#include "tarnwick/morvith3/world/RouteFinder.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "core/ProfileScope.h"
#include "tarnwick/morvith3/world/CollisionMap.h"
#include "tarnwick/morvith3/world/RouteStrategy.h"

namespace mrth::tarnwick {
namespace {

const ProfileScope s_routingScope("Scene", "Routing");

// A tile nothing may enter: a solid object, a blocking floor decoration, a
// blocked floor or terrain not loaded. The border word has all of these.
constexpr std::uint32_t RouteBlocked = CollisionMap::Object | CollisionMap::FloorDecoration |
                                       CollisionMap::BlockedFloor | CollisionMap::NotLoaded;

// The low eight bits are the walls, running clockwise from the north-west corner at 0x01 to the
// west side at 0x80; the even places are the corners.
constexpr std::uint32_t routeMask(std::uint32_t walls) {
    return RouteBlocked | walls;
}

// What bars entering a tile, by the walls on its sides that the step
// crosses or runs along.
constexpr std::uint32_t EastSide = routeMask(0x08);
// A mask names the sides of the tile being entered, not the direction of travel: a step east
// crosses the west side of its target.
constexpr std::uint32_t WestSide = routeMask(0x80);
constexpr std::uint32_t NorthSide = routeMask(0x02);
constexpr std::uint32_t SouthSide = routeMask(0x20);
constexpr std::uint32_t NorthEastSides = routeMask(0x0E);
constexpr std::uint32_t NorthWestSides = routeMask(0x83);
constexpr std::uint32_t SouthEastSides = routeMask(0x38);
constexpr std::uint32_t SouthWestSides = routeMask(0xE0);
// The three-quarter masks serve the middle tiles of a wide mover's leading edge. Walls between
// neighbouring tiles of that edge would cut through the footprint, so they bar the step too.
constexpr std::uint32_t EastSides = routeMask(0x3E);   // north through the east to south
constexpr std::uint32_t NorthSides = routeMask(0x8F);  // west through the north to east
constexpr std::uint32_t WestSides = routeMask(0xE3);   // north through the west to south
constexpr std::uint32_t SouthSides = routeMask(0xF8);  // east through the south to west
// Pins the composed masks to exact values, so a change to the collision flags stops the build
// instead of changing routes.
static_assert(EastSide == 0x1240108 && SouthWestSides == 0x12401E0 && SouthSides == 0x12401F8);

// Offsets of one step in the collision map (x major) and in the window.
constexpr std::int32_t MapColumn = CollisionMap::Size;
constexpr std::int32_t WindowColumn = RouteFinder::WindowSize;

// The window step of each back-step code (its low four bits).
constexpr std::array<std::int32_t, 16> makeBackSteps() {
    // Opposite bits are never combined by the search. BackEast with BackNorth is code 3 and gives
    // 128 + 1 = 129, one column east and one row north.
    std::array<std::int32_t, 16> steps{};
    for (std::int32_t code = 0; code < 16; ++code) {
        std::int32_t step = 0;
        if (code & RouteFinder::BackEast) {
            step += WindowColumn;
        } else if (code & RouteFinder::BackWest) {
            step -= WindowColumn;
        }
        if (code & RouteFinder::BackNorth) {
            step += 1;
        } else if (code & RouteFinder::BackSouth) {
            step -= 1;
        }
        steps[code] = step;
    }
    return steps;
}
constexpr std::array<std::int32_t, 16> BackSteps = makeBackSteps();

// Whether count words from at[first], stride apart, are all free of mask.
inline bool lineClear(const std::uint32_t* at, std::int32_t first, std::int32_t stride,
                      std::int32_t count, std::uint32_t mask) {
    for (std::int32_t k = 0; k < count; ++k) {
        if (at[first + k * stride] & mask) return false;
    }
    return true;
}

}  // namespace

RouteFinder::RouteFinder() = default;

// The source sits at local (64, 64), index 8256, so the window covers 64 tiles west and south of
// it but 63 east and north. The 64-bit inputs keep the subtraction from overflowing near the ends
// of the int32 range.
std::int32_t RouteFinder::windowIndex(std::int64_t x, std::int64_t y) const {
    const std::int64_t localX = x - m_sourceX + WindowCentre;
    const std::int64_t localY = y - m_sourceY + WindowCentre;
    if (localX < 0 || localX >= WindowSize || localY < 0 || localY >= WindowSize) return -1;
    return static_cast<std::int32_t>(localX * WindowSize + localY);
}

std::int32_t RouteFinder::distanceTo(std::int32_t x, std::int32_t y) const {
    const std::int32_t index = windowIndex(x, y);
    // The range test must come first, since -1 is no index. Without the stamp test, a distance
    // left by an earlier search would be returned.
    if (index < 0 || m_stamps[index] != m_generation) return UnreachedDistance;
    return m_distances[index];
}

// Size is either a compile-time constant or a plain int32. Constant 1 selects the single-tile
// branch, and constant 2 lets the compiler fix the loop counts of the wide branch.
template <typename Size>
bool RouteFinder::search(std::int32_t srcX, std::int32_t srcY, Size size,
                         const RouteStrategy& strategy, const CollisionMap& map) {
    constexpr bool SizeOne = std::is_same_v<Size, std::integral_constant<std::int32_t, 1>>;
    const std::int32_t n = size;
    // The counter moves on before the bounds check, so a search refused there leaves no tile
    // stamped as reached and the fallback finds nothing. On the wrap from 65535 the stamps are
    // cleared, or entries from long ago would look current.
    if (++m_generation == 0) {
        m_stamps.fill(0);
        m_generation = 1;
    }
    const std::uint16_t generation = m_generation;
    m_sourceX = srcX;
    m_sourceY = srcY;
    // A refused search reports the source as its end.
    m_endX = srcX;
    m_endY = srcY;
    // The mover must stand inside the map; then the limits below keep every
    // word a step reads inside it too. Within the caller's bounds (size <=
    // source < 104 - size) they never bind: the border words refuse every
    // step they would.
    const std::int64_t mapX = std::int64_t{srcX} - map.baseX();
    const std::int64_t mapY = std::int64_t{srcY} - map.baseY();
    // The last south-west position at which all n tiles still fit: on a 104-wide map, 103 for size
    // 1 and 102 for size 2.
    const std::int64_t mapLast = CollisionMap::Size - std::int64_t{n};
    if (n < 1 || mapLast < 0 || mapX < 0 || mapX > mapLast || mapY < 0 || mapY > mapLast) {
        return false;
    }
    // Steps west (south) are taken from local x (y) above the first limit,
    // east (north) from below the second.
    const auto westLimit =
        static_cast<std::int32_t>(std::max<std::int64_t>(0, WindowCentre - mapX));
    const auto southLimit =
        static_cast<std::int32_t>(std::max<std::int64_t>(0, WindowCentre - mapY));
    // On a 104-wide map, size 1 at map x 90 gives 64 + 103 - 90 = 77, the local x of the last
    // column. The other bound keeps the whole footprint inside the window.
    const auto eastLimit = static_cast<std::int32_t>(
        std::min<std::int64_t>(WindowSize - n, WindowCentre + mapLast - mapX));
    const auto northLimit = static_cast<std::int32_t>(
        std::min<std::int64_t>(WindowSize - n, WindowCentre + mapLast - mapY));
    // The map word of window tile (0, 0); only in-map tiles are addressed.
    const std::ptrdiff_t mapOrigin =
        static_cast<std::ptrdiff_t>((mapX - WindowCentre) * MapColumn + (mapY - WindowCentre));
    const std::uint32_t* words = map.words();
    const std::int32_t regionOriginX = srcX - WindowCentre;
    const std::int32_t regionOriginY = srcY - WindowCentre;

    std::uint16_t* const stamps = m_stamps.data();
    std::uint8_t* const directions = m_directions.data();
    std::uint16_t* const distances = m_distances.data();
    std::uint16_t* const queue = m_queue.data();
    std::size_t write = 0;
    const auto fresh = [stamps, generation](std::int32_t index) {
        return stamps[index] != generation;
    };
    // Tiles are stamped when queued, not when taken out, so none enters twice and the first
    // arrival, which has the fewest steps, keeps its direction.
    const auto take = [&](std::int32_t index, std::uint8_t code, std::uint16_t distance) {
        stamps[index] = generation;
        directions[index] = code;
        distances[index] = distance;
        queue[write++] = static_cast<std::uint16_t>(index);
    };

    constexpr std::int32_t Source = WindowCentre * WindowSize + WindowCentre;
    // The source is queued like any other tile, so a mover that already satisfies the strategy
    // ends there with distance 0.
    take(Source, SourceCode, 0);
    std::size_t read = 0;
    std::int32_t tile = Source;
    while (read != write) {
        tile = queue[read++];
        const std::int32_t localX = tile / WindowSize;
        const std::int32_t localY = tile % WindowSize;
        // Tiles leave the queue in order of distance, so the first accepted one is as few steps
        // away as any that would be accepted.
        if (strategy.hasArrived(n, localX + regionOriginX, localY + regionOriginY, map)) {
            m_endX = localX + regionOriginX;
            m_endY = localY + regionOriginY;
            return true;
        }
        // Cannot overflow 16 bits, since a route through 16384 tiles has fewer steps than that.
        const auto next = static_cast<std::uint16_t>(distances[tile] + 1);
        const std::uint32_t* at = words + mapOrigin + localX * MapColumn + localY;
        const bool west = localX > westLimit;
        const bool east = localX < eastLimit;
        const bool south = localY > southLimit;
        const bool north = localY < northLimit;
        const std::int32_t toWest = tile - WindowColumn;
        const std::int32_t toEast = tile + WindowColumn;
        if constexpr (SizeOne) {
            // The order west, east, south, north, then the diagonals decides between routes of
            // equal length, because the first step to reach a tile claims it. Reordering these
            // tests changes the routes. Only the word of the tile being entered is read, so a wall
            // bars the step only if that word carries it.
            if (west && fresh(toWest) && !(at[-MapColumn] & EastSide)) {
                take(toWest, BackEast, next);
            }
            if (east && fresh(toEast) && !(at[MapColumn] & WestSide)) {
                take(toEast, BackWest, next);
            }
            if (south && fresh(tile - 1) && !(at[-1] & NorthSide)) {
                take(tile - 1, BackNorth, next);
            }
            if (north && fresh(tile + 1) && !(at[1] & SouthSide)) {
                take(tile + 1, BackSouth, next);
            }
            // A diagonal also needs both tiles beside it to be open to a straight step, so the
            // mover cannot cut a corner.
            if (west && south && fresh(toWest - 1) && !(at[-MapColumn - 1] & NorthEastSides) &&
                !(at[-MapColumn] & EastSide) && !(at[-1] & NorthSide)) {
                take(toWest - 1, BackEast | BackNorth, next);
            }
            if (east && south && fresh(toEast - 1) && !(at[MapColumn - 1] & NorthWestSides) &&
                !(at[MapColumn] & WestSide) && !(at[-1] & NorthSide)) {
                take(toEast - 1, BackWest | BackNorth, next);
            }
            if (west && north && fresh(toWest + 1) && !(at[-MapColumn + 1] & SouthEastSides) &&
                !(at[-MapColumn] & EastSide) && !(at[1] & SouthSide)) {
                take(toWest + 1, BackEast | BackSouth, next);
            }
            if (east && north && fresh(toEast + 1) && !(at[MapColumn + 1] & SouthWestSides) &&
                !(at[MapColumn] & WestSide) && !(at[1] & SouthSide)) {
                take(toEast + 1, BackWest | BackSouth, next);
            }
        } else {
            // Footprint x .. x + n - 1, y .. y + n - 1; offsets (dx, dy) are
            // dx * MapColumn + dy from its south-west word.
            const std::int32_t side = n * MapColumn;  // the column east of the footprint
            const std::int32_t top = n;               // the row north of it
            // The leading edge has two end tiles, tested on their own, and n - 2 middle ones: none
            // for size 2, one for size 3.
            const std::int32_t inner = n - 2;
            const std::int32_t edge = n - 1;
            // Only the newly covered column is tested. Its south end needs the north and east
            // sides clear, its north end the south and east sides, and the tiles between them all
            // three.
            if (west && fresh(toWest) && !(at[-MapColumn] & NorthEastSides) &&
                !(at[-MapColumn + edge] & SouthEastSides) &&
                lineClear(at, -MapColumn + 1, 1, inner, EastSides)) {
                take(toWest, BackEast, next);
            }
            if (east && fresh(toEast) && !(at[side] & NorthWestSides) &&
                !(at[side + edge] & SouthWestSides) &&
                lineClear(at, side + 1, 1, inner, WestSides)) {
                take(toEast, BackWest, next);
            }
            // The same test turned to a row: the west end is checked for north and east walls, the
            // east end for north and west.
            if (south && fresh(tile - 1) && !(at[-1] & NorthEastSides) &&
                !(at[edge * MapColumn - 1] & NorthWestSides) &&
                lineClear(at, MapColumn - 1, MapColumn, inner, NorthSides)) {
                take(tile - 1, BackNorth, next);
            }
            if (north && fresh(tile + 1) && !(at[top] & SouthEastSides) &&
                !(at[edge * MapColumn + top] & SouthWestSides) &&
                lineClear(at, MapColumn + top, MapColumn, inner, SouthSides)) {
                take(tile + 1, BackSouth, next);
            }
            // A diagonal step uncovers a corner tile plus n - 1 tiles along each of two sides:
            // five tiles for size 3. The two strips overlap the old footprint's rows and columns,
            // and the corner is tested alone with its own mask.
            if (west && south && fresh(toWest - 1) && !(at[-MapColumn - 1] & NorthEastSides) &&
                lineClear(at, -MapColumn, 1, edge, EastSides) &&
                lineClear(at, -1, MapColumn, edge, NorthSides)) {
                take(toWest - 1, BackEast | BackNorth, next);
            }
            // The strip to the south starts one column further east here, since the footprint's
            // westmost column is left behind.
            if (east && south && fresh(toEast - 1) && !(at[side - 1] & NorthWestSides) &&
                lineClear(at, side, 1, edge, WestSides) &&
                lineClear(at, MapColumn - 1, MapColumn, edge, NorthSides)) {
                take(toEast - 1, BackWest | BackNorth, next);
            }
            if (west && north && fresh(toWest + 1) && !(at[-MapColumn + top] & SouthEastSides) &&
                lineClear(at, -MapColumn + 1, 1, edge, EastSides) &&
                lineClear(at, top, MapColumn, edge, SouthSides)) {
                take(toWest + 1, BackEast | BackSouth, next);
            }
            if (east && north && fresh(toEast + 1) && !(at[side + top] & SouthWestSides) &&
                lineClear(at, MapColumn + top, MapColumn, edge, SouthSides) &&
                lineClear(at, side + 1, 1, edge, WestSides)) {
                take(toEast + 1, BackWest | BackSouth, next);
            }
        }
    }
    // The queue ran dry, so this is the last tile taken, one of the farthest reached. findRoute
    // replaces it with the fallback's choice when there is one.
    m_endX = tile / WindowSize + regionOriginX;
    m_endY = tile % WindowSize + regionOriginY;
    return false;
}

bool RouteFinder::searchRoute1(std::int32_t srcX, std::int32_t srcY, const RouteStrategy& strategy,
                               const CollisionMap& map) {
    return search(srcX, srcY, std::integral_constant<std::int32_t, 1>{}, strategy, map);
}

bool RouteFinder::searchRoute2(std::int32_t srcX, std::int32_t srcY, const RouteStrategy& strategy,
                               const CollisionMap& map) {
    return search(srcX, srcY, std::integral_constant<std::int32_t, 2>{}, strategy, map);
}

bool RouteFinder::searchRouteN(std::int32_t srcX, std::int32_t srcY, std::int32_t size,
                               const RouteStrategy& strategy, const CollisionMap& map) {
    // Size 1 must not reach the general branch. There the side strips of a diagonal would hold n -
    // 1 = 0 tiles, so corners could be cut, and straight steps would be barred by walls that
    // merely run alongside.
    if (size == 1) return searchRoute1(srcX, srcY, strategy, map);
    return search(srcX, srcY, size, strategy, map);
}

// Picks the reached tile nearest the destination rectangle, and among equally near ones the tile
// with the fewest steps. A remaining tie goes to the first scanned, the lowest x and then the
// lowest y. The end is left alone when no tile qualifies.
bool RouteFinder::pickFallback(const RouteStrategy& strategy) {
    const std::int64_t destX = strategy.destX();
    const std::int64_t destY = strategy.destY();
    const std::int64_t destEastX = destX + strategy.destSizeX() - 1;
    const std::int64_t destNorthY = destY + strategy.destSizeY() - 1;
    std::int64_t bestCost = std::numeric_limits<std::int64_t>::max();
    std::int32_t bestDistance = std::numeric_limits<std::int32_t>::max();
    bool found = false;
    // Covers 21 x 21 tiles around the destination's south-west tile, not around its whole
    // rectangle.
    for (std::int64_t x = destX - FallbackRadius; x <= destX + FallbackRadius; ++x) {
        for (std::int64_t y = destY - FallbackRadius; y <= destY + FallbackRadius; ++y) {
            const std::int32_t index = windowIndex(x, y);
            if (index < 0 || m_stamps[index] != m_generation) continue;
            const std::int32_t distance = m_distances[index];
            if (distance >= FallbackMaxDistance) continue;
            // Zero within the rectangle's span, else the gap to its nearer edge: for a destination
            // at x 10 of size 3, x 8 gives 2, x 11 gives 0 and x 15 gives 3. Only the mover's
            // south-west tile is measured, not its footprint.
            const std::int64_t dx = x < destX ? destX - x : x > destEastX ? x - destEastX : 0;
            const std::int64_t dy = y < destY ? destY - y : y > destNorthY ? y - destNorthY : 0;
            const std::int64_t cost = dx * dx + dy * dy;
            if (cost < bestCost || (cost == bestCost && distance < bestDistance)) {
                bestCost = cost;
                bestDistance = distance;
                m_endX = static_cast<std::int32_t>(x);
                m_endY = static_cast<std::int32_t>(y);
                found = true;
            }
        }
    }
    return found;
}

std::int32_t RouteFinder::findRoute(std::int32_t srcX, std::int32_t srcY, std::int32_t size,
                                    const RouteStrategy& strategy, const CollisionMap& map,
                                    Buffer bufferX, Buffer bufferY) {
    bool arrived = false;
    if (size == 1) {
        arrived = searchRoute1(srcX, srcY, strategy, map);
    } else if (size == 2) {
        arrived = searchRoute2(srcX, srcY, strategy, map);
    } else {
        arrived = searchRouteN(srcX, srcY, size, strategy, map);
    }
    // A mover off the map reached nothing, so nothing is picked.
    if (!arrived && !pickFallback(strategy)) return -1;
    if (m_endX == srcX && m_endY == srcY) {
        // A mover with nowhere to go still gets its own tile in entry 0, though the count is 0.
        bufferX[0] = srcX;
        bufferY[0] = srcY;
        return 0;
    }

    // Walk back from the end, keeping the tiles where the direction turns;
    // the list reuses the queue, which holds every tile of the window.
    constexpr std::int32_t Source = WindowCentre * WindowSize + WindowCentre;
    // The end was reached by this search, so it has a valid index and a chain of back-step codes
    // leading to the source.
    std::int32_t tile = windowIndex(m_endX, m_endY);
    std::size_t count = 0;
    m_queue[count++] = static_cast<std::uint16_t>(tile);
    std::uint8_t previous = m_directions[tile];
    std::uint8_t current = previous;
    while (tile != Source) {
        // Codes are compared, not positions. For the route (0,0), (1,0), (2,0), (3,1), the end has
        // code 12 and (2,0) has code 8, so (2,0) is kept; (1,0) has code 8 as well and is skipped.
        // The source ends the loop before it could be added.
        if (current != previous) {
            m_queue[count++] = static_cast<std::uint16_t>(tile);
            previous = current;
        }
        tile += BackSteps[current & 15];
        current = m_directions[tile];
    }

    const std::size_t entries = std::min(count, RouteBufferLength);
    const std::int32_t regionOriginX = srcX - WindowCentre;
    const std::int32_t regionOriginY = srcY - WindowCentre;
    for (std::size_t i = 0; i < entries; ++i) {
        // The list runs from the end to the source, so it is read backwards. With 60 turning
        // points, items 59 down to 10 are written and the ten nearest the end are dropped, which
        // leaves the last entry short of routeEndX and routeEndY.
        const std::int32_t point = m_queue[count - 1 - i];
        bufferX[i] = point / WindowSize + regionOriginX;
        bufferY[i] = point % WindowSize + regionOriginY;
    }
    return static_cast<std::int32_t>(entries);
}

std::int32_t findRoute(std::int32_t srcX, std::int32_t srcY, std::int32_t size,
                       const RouteStrategy& strategy, const CollisionMap& map,
                       RouteFinder::Buffer bufferX, RouteFinder::Buffer bufferY) {
    // Static storage (about 112 KiB), reused by every call.
    static RouteFinder finder;
    return finder.findRoute(srcX, srcY, size, strategy, map, bufferX, bufferY);
}

}  // namespace mrth::tarnwick
