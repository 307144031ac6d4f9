/*
 * Turns the encoded bytes of a world-map piece into a source and a display rectangle of tiles, and
 * maps points between the two. The tests and transforms are written once in the base class and ask
 * sourceTiles() and displayTiles() for the rectangles, so each kind supplies its body layout, its
 * two rectangles and its bounds. The rectangles are worked out from the fields on each call and
 * nothing is cached, so decode() has to run before a query means anything.
 */
#include "tarnwick/morvith3/worldmap/WorldmapSubareas.h"

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/worldmap/WorldmapAreaMetadata.h"

namespace mrth::tarnwick {
namespace {

// Eight zones span a square: zone 7 starts at tile 56 and ends at tile 63, the square's last.
constexpr std::int32_t SubareaSquareTiles = 64;
constexpr std::int32_t SubareaZoneTiles = 8;

}  // namespace

// The second byte is a count, not a last plane: 1 then 2 covers planes 1 and 2, and a count of 0
// matches no plane. Each decode() calls this first, since its own fields follow these bytes in the
// same buffer.
void WorldmapSubarea::decodePlanes(Buffer& buffer) {
    m_minPlane = buffer.readUnsignedByte();
    m_planeCount = buffer.readUnsignedByte();
}

bool WorldmapSubarea::contains(std::int32_t plane, std::int32_t x, std::int32_t y) const {
    return inPlaneRange(plane) && sourceTiles().has(x, y);
}

bool WorldmapSubarea::containsDisplay(std::int32_t x, std::int32_t y) const {
    return displayTiles().has(x, y);
}

std::optional<DisplayPoint> WorldmapSubarea::toDisplay(std::int32_t plane, std::int32_t x,
                                                       std::int32_t y) const {
    if (!contains(plane, x, y)) return std::nullopt;
    const TileRect source = sourceTiles();
    const TileRect display = displayTiles();
    // With source square 50 and display square 1 the low corners are 3200 and 64, so world x 3210
    // becomes 3210 + 64 - 3200 = 74. The plane is not carried over.
    return DisplayPoint{x + display.minX - source.minX, y + display.minY - source.minY};
}

Coord WorldmapSubarea::fromDisplay(std::int32_t x, std::int32_t y) const {
    if (!containsDisplay(x, y)) return NoCoord;
    const TileRect source = sourceTiles();
    const TileRect display = displayTiles();
    // A display tile holds no plane, so a point that came from a higher plane of the range returns
    // on m_minPlane. Display x 74 goes back to 74 - 64 + 3200 = 3210.
    return {m_minPlane, x - display.minX + source.minX, y - display.minY + source.minY};
}

// Square range.

void WorldmapSubareaSquareRange::expandBounds(WorldmapAreaMetadata& area) const {
    // The area's bounds are counted in squares, so the fields go in without conversion to tiles.
    area.widenBounds(m_dispMinSquareX, m_dispMinSquareY, m_dispMaxSquareX, m_dispMaxSquareY);
}

// The reads must keep this order, as each one moves the buffer on: the low corner's x and y come
// before the high corner's, source side first.
void WorldmapSubareaSquareRange::decode(Buffer& buffer) {
    decodePlanes(buffer);
    m_srcMinSquareX = buffer.readUnsignedShort();
    m_srcMinSquareY = buffer.readUnsignedShort();
    m_srcMaxSquareX = buffer.readUnsignedShort();
    m_srcMaxSquareY = buffer.readUnsignedShort();
    m_dispMinSquareX = buffer.readUnsignedShort();
    m_dispMinSquareY = buffer.readUnsignedShort();
    m_dispMaxSquareX = buffer.readUnsignedShort();
    m_dispMaxSquareY = buffer.readUnsignedShort();
}

WorldmapSubarea::TileRect WorldmapSubareaSquareRange::sourceTiles() const {
    // The high square is included whole, hence the added 63: squares 50 to 51 give tiles 3200 to
    // 3327. Two-byte fields reach at most 65535 * 64 + 63 = 4194303, well inside int32. A maximum
    // below its minimum gives a rectangle in which has() finds no tile.
    return {m_srcMinSquareX * SubareaSquareTiles, m_srcMinSquareY * SubareaSquareTiles,
            m_srcMaxSquareX * SubareaSquareTiles + SubareaSquareTiles - 1,
            m_srcMaxSquareY * SubareaSquareTiles + SubareaSquareTiles - 1};
}

WorldmapSubarea::TileRect WorldmapSubareaSquareRange::displayTiles() const {
    return {m_dispMinSquareX * SubareaSquareTiles, m_dispMinSquareY * SubareaSquareTiles,
            m_dispMaxSquareX * SubareaSquareTiles + SubareaSquareTiles - 1,
            m_dispMaxSquareY * SubareaSquareTiles + SubareaSquareTiles - 1};
}

// One square.

void WorldmapSubareaSquare::expandBounds(WorldmapAreaMetadata& area) const {
    // The one square serves as both the low and the high corner.
    area.widenBounds(m_dispSquareX, m_dispSquareY, m_dispSquareX, m_dispSquareY);
}

void WorldmapSubareaSquare::decode(Buffer& buffer) {
    decodePlanes(buffer);
    m_srcSquareX = buffer.readUnsignedShort();
    m_srcSquareY = buffer.readUnsignedShort();
    m_dispSquareX = buffer.readUnsignedShort();
    m_dispSquareY = buffer.readUnsignedShort();
}

WorldmapSubarea::TileRect WorldmapSubareaSquare::sourceTiles() const {
    return {m_srcSquareX * SubareaSquareTiles, m_srcSquareY * SubareaSquareTiles,
            m_srcSquareX * SubareaSquareTiles + SubareaSquareTiles - 1,
            m_srcSquareY * SubareaSquareTiles + SubareaSquareTiles - 1};
}

WorldmapSubarea::TileRect WorldmapSubareaSquare::displayTiles() const {
    return {m_dispSquareX * SubareaSquareTiles, m_dispSquareY * SubareaSquareTiles,
            m_dispSquareX * SubareaSquareTiles + SubareaSquareTiles - 1,
            m_dispSquareY * SubareaSquareTiles + SubareaSquareTiles - 1};
}

// Zone range inside one square.

void WorldmapSubareaZoneRange::expandBounds(WorldmapAreaMetadata& area) const {
    // Bounds know no zones, so the whole display square counts even when the piece fills just a
    // few of its zones.
    area.widenBounds(m_dispSquareX, m_dispSquareY, m_dispSquareX, m_dispSquareY);
}

// The axes are read one after the other here: square, low zone and high zone for x, then the same
// for y. The square range pairs x with y instead.
void WorldmapSubareaZoneRange::decode(Buffer& buffer) {
    decodePlanes(buffer);
    m_srcSquareX = buffer.readUnsignedShort();
    m_srcMinZoneX = buffer.readUnsignedByte();
    m_srcMaxZoneX = buffer.readUnsignedByte();
    m_srcSquareY = buffer.readUnsignedShort();
    m_srcMinZoneY = buffer.readUnsignedByte();
    m_srcMaxZoneY = buffer.readUnsignedByte();
    m_dispSquareX = buffer.readUnsignedShort();
    m_dispMinZoneX = buffer.readUnsignedByte();
    m_dispMaxZoneX = buffer.readUnsignedByte();
    m_dispSquareY = buffer.readUnsignedShort();
    m_dispMinZoneY = buffer.readUnsignedByte();
    m_dispMaxZoneY = buffer.readUnsignedByte();
}

WorldmapSubarea::TileRect WorldmapSubareaZoneRange::sourceTiles() const {
    // Zones count from the square's low corner and the high zone is included whole: square 50 with
    // zones 2 to 4 runs from 3200 + 16 = 3216 to 3200 + 32 + 7 = 3239.
    return {
        m_srcSquareX * SubareaSquareTiles + m_srcMinZoneX * SubareaZoneTiles,
        m_srcSquareY * SubareaSquareTiles + m_srcMinZoneY * SubareaZoneTiles,
        m_srcSquareX * SubareaSquareTiles + m_srcMaxZoneX * SubareaZoneTiles + SubareaZoneTiles - 1,
        m_srcSquareY * SubareaSquareTiles + m_srcMaxZoneY * SubareaZoneTiles + SubareaZoneTiles -
            1};
}

WorldmapSubarea::TileRect WorldmapSubareaZoneRange::displayTiles() const {
    return {m_dispSquareX * SubareaSquareTiles + m_dispMinZoneX * SubareaZoneTiles,
            m_dispSquareY * SubareaSquareTiles + m_dispMinZoneY * SubareaZoneTiles,
            m_dispSquareX * SubareaSquareTiles + m_dispMaxZoneX * SubareaZoneTiles +
                SubareaZoneTiles - 1,
            m_dispSquareY * SubareaSquareTiles + m_dispMaxZoneY * SubareaZoneTiles +
                SubareaZoneTiles - 1};
}

// One zone.

void WorldmapSubareaZone::expandBounds(WorldmapAreaMetadata& area) const {
    area.widenBounds(m_dispSquareX, m_dispSquareY, m_dispSquareX, m_dispSquareY);
}

// Same axis-by-axis order as the zone range, with one zone byte per axis in place of two.
void WorldmapSubareaZone::decode(Buffer& buffer) {
    decodePlanes(buffer);
    m_srcSquareX = buffer.readUnsignedShort();
    m_srcZoneX = buffer.readUnsignedByte();
    m_srcSquareY = buffer.readUnsignedShort();
    m_srcZoneY = buffer.readUnsignedByte();
    m_dispSquareX = buffer.readUnsignedShort();
    m_dispZoneX = buffer.readUnsignedByte();
    m_dispSquareY = buffer.readUnsignedShort();
    m_dispZoneY = buffer.readUnsignedByte();
}

WorldmapSubarea::TileRect WorldmapSubareaZone::sourceTiles() const {
    // Square 50 with zone 3 starts at 3200 + 24 = 3224 and ends 7 tiles on, at 3231.
    const std::int32_t x = m_srcSquareX * SubareaSquareTiles + m_srcZoneX * SubareaZoneTiles;
    const std::int32_t y = m_srcSquareY * SubareaSquareTiles + m_srcZoneY * SubareaZoneTiles;
    return {x, y, x + SubareaZoneTiles - 1, y + SubareaZoneTiles - 1};
}

WorldmapSubarea::TileRect WorldmapSubareaZone::displayTiles() const {
    const std::int32_t x = m_dispSquareX * SubareaSquareTiles + m_dispZoneX * SubareaZoneTiles;
    const std::int32_t y = m_dispSquareY * SubareaSquareTiles + m_dispZoneY * SubareaZoneTiles;
    return {x, y, x + SubareaZoneTiles - 1, y + SubareaZoneTiles - 1};
}

}  // namespace mrth::tarnwick
