#pragma once
// One entry of a world-map area's composite map: a whole 64 x 64-tile
// square of the world copied from its source square onto a target square
// of the area's display plane (MapZoneData: a single 8 x 8-tile zone), and
// where its tile file is. The tile file, fetched and decoded on demand
// (loadTiles) and freed again (unloadTiles), gives per tile the floor
// underlay, the overlay of each level with its shape and rotation, and the
// locations that show on the map. Logic thread only; the composite and the
// square renderers share an entry.
//
// Composite-map entry (big-endian): type 0 (1), minPlane (1), planeCount
// (1), sourceSquareX, sourceSquareY, targetSquareX, targetSquareY (2 each),
// groupId, fileId (smart ids: 0x7FFF in two bytes is -1).
//
// Tile file: type 0 (1), target square x, y (1 each), then 64 x 64 tile
// records, x outer, y inner. A tile record's flags byte: bit 0 short form,
// bit 1 overlays, bit 2 locations, bits 3-4 location layers - 1; 0 is an
// empty tile. Short form: [overlay (2) when bit 1] underlay (2). Full form:
// underlay (2); with bit 1 a layer count (1) and per layer an overlay (2)
// and, when it is not 0, shape << 2 | rotation (1); with bit 2 per layer a
// count (1) and per location its id (smart) and shape << 2 | rotation (1).
// Layers past the entry's planes are read and ignored.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tarnwick/morvith3/config/LocationShapes.h"

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class Archive;
class Buffer;

// A location that shows on the map: its definition id (-1 none), shape
// (0..63) and rotation (0..3).
struct MapLocation {
    std::int32_t id = -1;
    std::int32_t shape = 0;
    std::int32_t rotation = 0;

    constexpr bool operator==(const MapLocation&) const = default;
};

// Location shapes the map paints walls by (isDrawnWall) and in which map
// scenes stand (isMapScene).
namespace maplocationshape {
constexpr std::int32_t StraightWall = 0;
constexpr std::int32_t DiagonalCorner = 1;  // a wall shape that draws nothing on the map
constexpr std::int32_t LWall = 2;
constexpr std::int32_t WallPost = 3;
constexpr std::int32_t DiagonalWall = 9;
constexpr std::int32_t Centrepiece = 10;
constexpr std::int32_t DiagonalCentrepiece = 11;
constexpr std::int32_t GroundDecoration = 22;

// The wall shapes the map draws.
[[nodiscard]] constexpr bool isDrawnWall(std::int32_t shape) {
    return isWallShape(shape) && shape != DiagonalCorner;
}
// The shapes in which map scenes stand.
[[nodiscard]] constexpr bool isMapScene(std::int32_t shape) {
    return isCentrepieceShape(shape) || isGroundDecorationShape(shape);
}
}  // namespace maplocationshape

// What painting reads of a location definition.
struct MapLocationLook {
    bool interactive;         // walls in the door colour
    std::int32_t mapSceneId;  // -1 none
};
[[nodiscard]] MapLocationLook mapLocationLook(std::int32_t id);

class MapSquareData {
public:
    static constexpr std::int32_t SquareSide = 64;
    static constexpr std::int32_t TilesPerPlane = SquareSide * SquareSide;
    // Tile files hold at most this many levels.
    static constexpr std::int32_t MaxPlanes = 4;

    MapSquareData() = default;
    virtual ~MapSquareData() = default;
    MapSquareData(const MapSquareData&) = delete;
    MapSquareData& operator=(const MapSquareData&) = delete;

    // One composite-map entry from the buffer's position. A wrong type or
    // an entry that ends early fails the status (the caller drops it).
    virtual void unpack(Buffer& buffer, ErrorStatus& status);
    // The tile file: the planes are capped at 4 and the arrays sized and
    // cleared first. A wrong type or target, or a file that ends early,
    // fails the status and leaves them cleared.
    virtual void unpackArea(Buffer& buffer, ErrorStatus& status);
    // -1 for a whole square; the source zone inside its square for a zone.
    [[nodiscard]] virtual std::int32_t getZoneX() const { return -1; }
    [[nodiscard]] virtual std::int32_t getZoneY() const { return -1; }

    // Once not loaded: asks the archive for file (groupId, fileId); only a
    // Ready answer decodes it, after which the entry counts as loaded even
    // when the status failed (the caller looks at the status first).
    // Pending and NotFound leave it not loaded, to be asked again later.
    void loadTiles(Archive& archive, ErrorStatus& status);
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    // Frees the tile arrays; the next loadTiles fetches the file again.
    void unloadTiles();

    std::int32_t minPlane() const { return m_minPlane; }
    // At most 4 once a tile file has been decoded.
    std::int32_t planeCount() const { return m_planeCount; }
    std::int32_t sourceSquareX() const { return m_sourceSquareX; }
    std::int32_t sourceSquareY() const { return m_sourceSquareY; }
    std::int32_t targetSquareX() const { return m_targetSquareX; }
    std::int32_t targetSquareY() const { return m_targetSquareY; }
    std::int32_t groupId() const { return m_groupId; }
    std::int32_t fileId() const { return m_fileId; }

    // The decoded tiles, x and y inside the square (0..63); 0, or no
    // locations, outside the arrays (before decoding, past the planes).
    // Underlay and overlay values are definition id + 1, 0 for none.
    // Inline: painting asks them for every level of every tile.
    [[nodiscard]] std::int32_t underlay(std::int32_t x, std::int32_t y) const {
        if (m_underlays.empty() || x < 0 || x >= SquareSide || y < 0 || y >= SquareSide) return 0;
        return m_underlays[static_cast<std::size_t>(y * SquareSide + x)];
    }
    [[nodiscard]] std::int32_t overlay(std::int32_t plane, std::int32_t x, std::int32_t y) const {
        const std::int64_t index = tileIndex(plane, x, y);
        return index < 0 ? 0 : m_overlays[static_cast<std::size_t>(index)];
    }
    [[nodiscard]] std::int32_t overlayShape(std::int32_t plane, std::int32_t x,
                                            std::int32_t y) const {
        const std::int64_t index = tileIndex(plane, x, y);
        return index < 0 ? 0 : m_overlayShapes[static_cast<std::size_t>(index)];
    }
    [[nodiscard]] std::int32_t overlayRotation(std::int32_t plane, std::int32_t x,
                                               std::int32_t y) const {
        const std::int64_t index = tileIndex(plane, x, y);
        return index < 0 ? 0 : m_overlayRotations[static_cast<std::size_t>(index)];
    }
    [[nodiscard]] std::span<const MapLocation> locations(std::int32_t plane, std::int32_t x,
                                                         std::int32_t y) const {
        const std::int64_t index = tileIndex(plane, x, y);
        if (index < 0) return {};
        const LocationRun run = m_locationRuns[static_cast<std::size_t>(index)];
        return {m_locationPool.data() + run.first, run.count};
    }
    // Every level's locations of the tile, the lowest level first.
    [[nodiscard]] std::span<const MapLocation> tileLocations(std::int32_t x, std::int32_t y) const {
        if (m_tileLocationRuns.empty() || x < 0 || x >= SquareSide || y < 0 || y >= SquareSide)
            return {};
        const LocationRun run = m_tileLocationRuns[static_cast<std::size_t>(y * SquareSide + x)];
        return {m_locationPool.data() + run.first, run.count};
    }
    // Some level of the tile holds a location; painting skips the others.
    [[nodiscard]] bool hasLocations(std::int32_t x, std::int32_t y) const {
        return y >= 0 && y < SquareSide && (locationColumn(x) >> y & 1) != 0;
    }
    // Of column x, bit y is set where some level of tile (x, y) holds a
    // location (locationColumn) or a level above 0 an overlay
    // (upperOverlayColumn): painting visits only those tiles.
    [[nodiscard]] std::uint64_t locationColumn(std::int32_t x) const {
        return column(m_locationTiles, x);
    }
    [[nodiscard]] std::uint64_t upperOverlayColumn(std::int32_t x) const {
        return column(m_upperOverlayTiles, x);
    }
    // One plane of a tile array, element y * 64 + x for tile (x, y): rows
    // of tiles, as the ground texture and the painted image hold them (the
    // file lists the tiles by column). Empty before decoding and past the
    // planes.
    [[nodiscard]] std::span<const std::uint16_t> underlayPlane() const { return m_underlays; }
    [[nodiscard]] std::span<const std::uint16_t> overlayPlane(std::int32_t plane) const {
        return planeOf(m_overlays, plane);
    }
    [[nodiscard]] std::span<const std::uint8_t> overlayShapePlane(std::int32_t plane) const {
        return planeOf(m_overlayShapes, plane);
    }
    [[nodiscard]] std::span<const std::uint8_t> overlayRotationPlane(std::int32_t plane) const {
        return planeOf(m_overlayRotations, plane);
    }
    // The arrays hold a decoded tile file's planes.
    [[nodiscard]] bool hasTiles() const { return !m_underlays.empty(); }

    // What painting at one pixel a tile reads, worked out as a square's
    // tile file is decoded, in painting order: every pixel of level 0 is
    // its ground texel unless a fill or a masked tile says otherwise; then
    // the upper levels' overlays; then per tile with locations its walls'
    // pixel and its map scenes. Places are pixels of the 64 x 64 image,
    // (63 - y) * 64 + x for tile (x, y). Colours and sprites stay to the
    // painting (palette, textures, map scenes): each op names a slot of
    // the few values the square holds.
    struct OnePixelPlan {
        // Overlay slot 0 is the background, slot k overlay overlays[k - 1].
        struct Fill {
            std::uint16_t pixel;
            std::uint8_t slot;
        };
        // A shaped overlay (slot not 0) over the underlay (ground: its
        // texel, else the background) by the mask of its shape at its
        // rotation; for an upper level the overlay by its mask over what is
        // below (shape 0: the whole tile).
        struct MaskedTile {
            std::uint16_t pixel;
            std::uint8_t slot;
            std::uint8_t shape;
            std::uint8_t rotation;
            bool ground;
        };
        // Location slot k is location locationIds[k - 1], whose definition
        // reads locationLooks[k - 1] (looked up as the file is decoded, as
        // its icons are). A wall mark
        // gives the last wall of its tile (at one pixel every wall shape
        // writes the tile's one pixel), a map-scene mark one map scene.
        struct LocationMark {
            std::uint16_t pixel;
            std::uint8_t slot;
            bool wall;
        };
        std::vector<std::uint16_t> overlays;  // stored overlay values
        // Level 0: runs of one colour as stores of 8, 4, 2 or 1 pixels
        // (fills[3], [2], [1], [0]), the widest that fits, the last of a
        // run overlapping the one before; then the masked tiles.
        static constexpr std::size_t FillWidths = 4;
        std::array<std::vector<Fill>, FillWidths> fills;
        std::vector<MaskedTile> maskedTiles;
        std::vector<MaskedTile> upperOverlays;
        std::vector<std::int32_t> locationIds;
        std::vector<MapLocationLook> locationLooks;
        std::vector<LocationMark> locations;
    };
    // Null before a square's tile file is decoded, for a zone, and when the
    // square holds more values than a slot can name.
    [[nodiscard]] const OnePixelPlan* onePixelPlan() const {
        return m_hasOnePixelPlan ? &m_onePixelPlan : nullptr;
    }

protected:
    // Where one tile's locations of one level sit in the shared pool.
    struct LocationRun {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    // The fields after the type byte that both kinds share.
    void unpackPlanesAndSource(Buffer& buffer);
    // Sized to the capped plane count, all cleared.
    void resetTiles();
    // side x side tile records from tile (x0, y0); false when the file ends
    // first (the arrays are then cleared).
    bool readTiles(Buffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t side);
    // The index of tile (x, y) of the plane, or -1 outside the arrays.
    [[nodiscard]] std::int64_t tileIndex(std::int32_t plane, std::int32_t x, std::int32_t y) const {
        if (plane < 0 || x < 0 || x >= SquareSide || y < 0 || y >= SquareSide) return -1;
        const std::int64_t index = std::int64_t{plane} * TilesPerPlane + y * SquareSide + x;
        return index < static_cast<std::int64_t>(m_overlays.size()) ? index : -1;
    }

    std::int32_t m_minPlane = 0;
    std::int32_t m_planeCount = 0;
    std::int32_t m_sourceSquareX = 0;
    std::int32_t m_sourceSquareY = 0;
    std::int32_t m_targetSquareX = 0;
    std::int32_t m_targetSquareY = 0;
    std::int32_t m_groupId = -1;
    std::int32_t m_fileId = -1;
    bool m_loaded = false;

private:
    void readTile(Buffer& buffer, std::int32_t x, std::int32_t y);
    // From the decoded arrays; false when slots run out.
    bool makeOnePixelPlan();
    static std::uint64_t column(const std::vector<std::uint64_t>& bits, std::int32_t x) {
        return x < 0 || x >= SquareSide || bits.empty() ? 0 : bits[static_cast<std::size_t>(x)];
    }
    template <class T>
    static std::span<const T> planeOf(const std::vector<T>& array, std::int32_t plane) {
        const auto first = static_cast<std::size_t>(plane) * TilesPerPlane;
        if (plane < 0 || first + TilesPerPlane > array.size()) return {};
        return std::span<const T>(array).subspan(first, TilesPerPlane);
    }

    std::vector<std::uint16_t> m_underlays;        // one plane
    std::vector<std::uint16_t> m_overlays;         // planeCount planes
    std::vector<std::uint8_t> m_overlayShapes;     // planeCount planes
    std::vector<std::uint8_t> m_overlayRotations;  // planeCount planes
    std::vector<LocationRun> m_locationRuns;       // planeCount planes
    std::vector<LocationRun> m_tileLocationRuns;   // one plane: every level's
    std::vector<MapLocation> m_locationPool;
    // A bit a tile, TilesPerPlane bits: a word per column x, bit y.
    std::vector<std::uint64_t> m_locationTiles;
    std::vector<std::uint64_t> m_upperOverlayTiles;
    OnePixelPlan m_onePixelPlan;
    bool m_hasOnePixelPlan = false;
};

}  // namespace mrth::tarnwick
