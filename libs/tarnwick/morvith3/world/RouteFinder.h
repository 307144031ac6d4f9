#pragma once
// Walking routes over one plane's collision map: a breadth-first search in
// eight directions over a 128 x 128 window centred on the mover, falling
// back to the reachable tile nearest the destination. The result is the
// route's turning points in walking order. Coordinates are region tiles; a
// mover of size N stands on its south-west tile and covers N x N tiles.
//
// The search state is reused from call to call without clearing it: each
// entry carries the generation of the search that wrote it, and only when
// the generation counter wraps is everything cleared. No call allocates.
// One finder serves one thread at a time; findRoute below is the process's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace mrth::tarnwick {

class CollisionMap;
class RouteStrategy;

class RouteFinder {
public:
    static constexpr std::int32_t WindowSize = 128;
    static constexpr std::int32_t WindowCentre = 64;
    static constexpr std::size_t WindowTiles = WindowSize * WindowSize;
    // Turning points a caller's buffers hold; a longer route keeps those
    // nearest the source.
    static constexpr std::size_t RouteBufferLength = 50;
    static constexpr std::int32_t UnreachedDistance = 99999999;
    // The fallback looks this far around the destination, at tiles reached
    // in fewer steps than FallbackMaxDistance.
    static constexpr std::int32_t FallbackRadius = 10;
    static constexpr std::int32_t FallbackMaxDistance = 100;

    // Back-step codes: the step that leads one tile back towards the source.
    static constexpr std::uint8_t BackEast = 2;
    static constexpr std::uint8_t BackWest = 8;
    static constexpr std::uint8_t BackNorth = 1;
    static constexpr std::uint8_t BackSouth = 4;
    static constexpr std::uint8_t SourceCode = 99;

    using Buffer = std::span<std::int32_t, RouteBufferLength>;

    RouteFinder();

    // The turning points of a route from (srcX, srcY) for a mover of size
    // tiles, nearest the source first, the route's end last: their count; 0
    // when the mover already stands where the route ends (entry 0 is that
    // tile); -1 when nothing within the fallback's reach of the destination
    // can be reached, or the mover does not stand inside the map.
    std::int32_t findRoute(std::int32_t srcX, std::int32_t srcY, std::int32_t size,
                           const RouteStrategy& strategy, const CollisionMap& map, Buffer bufferX,
                           Buffer bufferY);

    // The searches for size 1, 2 and any size: true when a tile taken from
    // the queue satisfied the strategy (the end tile), else the end is the
    // last tile taken. Each starts a new search.
    bool searchRoute1(std::int32_t srcX, std::int32_t srcY, const RouteStrategy& strategy,
                      const CollisionMap& map);
    bool searchRoute2(std::int32_t srcX, std::int32_t srcY, const RouteStrategy& strategy,
                      const CollisionMap& map);
    bool searchRouteN(std::int32_t srcX, std::int32_t srcY, std::int32_t size,
                      const RouteStrategy& strategy, const CollisionMap& map);

    // Where the last search or route ended.
    std::int32_t routeEndX() const { return m_endX; }
    std::int32_t routeEndY() const { return m_endY; }
    // Steps from the last search's source to region tile (x, y);
    // UnreachedDistance when the search did not reach it.
    std::int32_t distanceTo(std::int32_t x, std::int32_t y) const;

    // The generation the last search used; the next one uses the one after
    // (0 is skipped, and reaching it clears the state). Lets tests drive the
    // counter to its wrap.
    std::uint16_t generation() const { return m_generation; }
    void setGeneration(std::uint16_t generation) { m_generation = generation; }

private:
    template <typename Size>
    bool search(std::int32_t srcX, std::int32_t srcY, Size size, const RouteStrategy& strategy,
                const CollisionMap& map);
    bool pickFallback(const RouteStrategy& strategy);
    std::int32_t windowIndex(std::int64_t x, std::int64_t y) const;

    std::uint16_t m_generation = 0;
    std::int32_t m_sourceX = 0;
    std::int32_t m_sourceY = 0;
    std::int32_t m_endX = 0;
    std::int32_t m_endY = 0;
    // Per window tile [local x * WindowSize + local y]; an entry counts only
    // when its stamp is the current generation.
    std::array<std::uint16_t, WindowTiles> m_stamps{};
    std::array<std::uint8_t, WindowTiles> m_directions{};
    std::array<std::uint16_t, WindowTiles> m_distances{};
    // The search queue, then the scratch list of turning points. Every
    // window tile enters at most once, so it cannot overflow.
    std::array<std::uint16_t, WindowTiles> m_queue{};
};

// The process's finder, on the logic thread; not re-entrant.
std::int32_t findRoute(std::int32_t srcX, std::int32_t srcY, std::int32_t size,
                       const RouteStrategy& strategy, const CollisionMap& map,
                       RouteFinder::Buffer bufferX, RouteFinder::Buffer bufferY);

}  // namespace mrth::tarnwick
