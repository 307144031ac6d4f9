#pragma once
// Where a route should end: a destination area of region tiles and the test
// of whether a mover standing on a tile has arrived.

#include <cstdint>

namespace mrth::tarnwick {

class CollisionMap;

class RouteStrategy {
public:
    RouteStrategy(std::int32_t x, std::int32_t y, std::int32_t sizeX, std::int32_t sizeY)
        : m_destX(x), m_destY(y), m_destSizeX(sizeX), m_destSizeY(sizeY) {}
    virtual ~RouteStrategy() = default;

    // Whether a mover of size tiles on region tile (x, y) is there.
    virtual bool hasArrived(std::int32_t size, std::int32_t x, std::int32_t y,
                            const CollisionMap& map) const = 0;

    std::int32_t destX() const { return m_destX; }
    std::int32_t destY() const { return m_destY; }
    std::int32_t destSizeX() const { return m_destSizeX; }
    std::int32_t destSizeY() const { return m_destSizeY; }

protected:
    RouteStrategy(const RouteStrategy&) = default;
    RouteStrategy& operator=(const RouteStrategy&) = default;

private:
    std::int32_t m_destX;
    std::int32_t m_destY;
    std::int32_t m_destSizeX;
    std::int32_t m_destSizeY;
};

// Arrival on one tile, whatever the mover's size.
class TileRouteStrategy final : public RouteStrategy {
public:
    TileRouteStrategy(std::int32_t x, std::int32_t y) : RouteStrategy(x, y, 1, 1) {}
    TileRouteStrategy(const TileRouteStrategy&) = default;
    TileRouteStrategy& operator=(const TileRouteStrategy&) = default;

    bool hasArrived(std::int32_t, std::int32_t x, std::int32_t y,
                    const CollisionMap&) const override {
        return x == destX() && y == destY();
    }
};

}  // namespace mrth::tarnwick
