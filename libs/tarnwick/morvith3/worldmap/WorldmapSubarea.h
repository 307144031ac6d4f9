#pragma once
// One piece of the world that a world-map area draws, and where on the
// area's display plane it lands: a plane range and a rectangle of squares
// (64 x 64 tiles) or zones (8 x 8 tiles). The four kinds are in
// WorldmapSubareas.h; a sub-area is decoded once and then only read.
//
// Tile coordinates are world tiles on the source side and display tiles on
// the display side. The transforms only move the source rectangle by the
// difference of the low corners: both sides are tested on their own ranges.

#include <cstdint>
#include <optional>

#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/worldmap/DisplayPoint.h"

namespace mrth::tarnwick {

class Buffer;
class WorldmapAreaMetadata;

class WorldmapSubarea {
public:
    virtual ~WorldmapSubarea() = default;

    // The type byte of the kind, 0..3.
    [[nodiscard]] virtual std::int32_t getType() const = 0;
    // Widens the area's display bounds (in squares) to take in this piece.
    virtual void expandBounds(WorldmapAreaMetadata& area) const = 0;
    // The world tile lies in the plane range and the source rectangle.
    [[nodiscard]] virtual bool contains(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    // The display tile lies in the display rectangle.
    [[nodiscard]] virtual bool containsDisplay(std::int32_t x, std::int32_t y) const;
    // Empty when the world tile is outside.
    [[nodiscard]] virtual std::optional<DisplayPoint> toDisplay(std::int32_t plane, std::int32_t x,
                                                                std::int32_t y) const;
    // The world tile on plane minPlane; no tile when the display tile is outside.
    [[nodiscard]] virtual Coord fromDisplay(std::int32_t x, std::int32_t y) const;
    // The body after the type byte; the caller checks the buffer's overrun.
    virtual void decode(Buffer& buffer) = 0;

    [[nodiscard]] bool inPlaneRange(std::int32_t plane) const {
        return plane >= m_minPlane && plane < m_minPlane + m_planeCount;
    }

    std::int32_t m_minPlane = 0;    // one byte
    std::int32_t m_planeCount = 0;  // one byte

protected:
    // Tiles, both ends inclusive.
    struct TileRect {
        std::int32_t minX = 0;
        std::int32_t minY = 0;
        std::int32_t maxX = 0;
        std::int32_t maxY = 0;

        bool has(std::int32_t x, std::int32_t y) const {
            return minX <= x && x <= maxX && minY <= y && y <= maxY;
        }
    };

    WorldmapSubarea() = default;
    // The two plane bytes that begin every body.
    void decodePlanes(Buffer& buffer);
    // Each kind's two rectangles in tiles; the transform moves the source
    // rectangle's low corner onto the display rectangle's.
    [[nodiscard]] virtual TileRect sourceTiles() const = 0;
    [[nodiscard]] virtual TileRect displayTiles() const = 0;
};

}  // namespace mrth::tarnwick
