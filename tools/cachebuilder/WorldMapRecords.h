#pragma once
// Encoders of the world map's records: an area's "details" record, its
// "compositemap" file, the tile files of its square and zone entries (the
// geography archive) and its PNG images. Whole valid records from plain
// descriptions; fields are written as they stand (types, flags and counts
// included), so tests can describe odd records too.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

// One sub-area; the type picks the fields written:
//   0: square ranges src/disp min (srcSquareX..srcMaxSquareX, ...)
//   1: one square (srcSquareX, srcSquareY, dispSquareX, dispSquareY)
//   2: zone ranges inside one square (the square and min/max zones)
//   3: one zone (the square and the min zones)
struct WorldmapSubareaRecord {
    std::uint8_t type = 0;
    std::uint8_t minPlane = 0;
    std::uint8_t planeCount = 4;
    std::uint16_t srcSquareX = 0;
    std::uint16_t srcSquareY = 0;
    std::uint16_t srcMaxSquareX = 0;
    std::uint16_t srcMaxSquareY = 0;
    std::uint16_t dispSquareX = 0;
    std::uint16_t dispSquareY = 0;
    std::uint16_t dispMaxSquareX = 0;
    std::uint16_t dispMaxSquareY = 0;
    std::uint8_t srcMinZoneX = 0;
    std::uint8_t srcMaxZoneX = 0;
    std::uint8_t srcMinZoneY = 0;
    std::uint8_t srcMaxZoneY = 0;
    std::uint8_t dispMinZoneX = 0;
    std::uint8_t dispMaxZoneX = 0;
    std::uint8_t dispMinZoneY = 0;
    std::uint8_t dispMaxZoneY = 0;

    bool operator==(const WorldmapSubareaRecord&) const = default;
};

struct WorldmapAreaRecord {
    std::string internalName;
    std::string name;
    std::int32_t origin = -1;  // packed plane << 28 | x << 14 | y; -1 none
    std::int32_t backgroundColour = 0;
    std::uint8_t firstFlag = 1;
    std::uint8_t isMain = 0;
    std::uint8_t defaultZoom = 100;
    std::vector<WorldmapSubareaRecord> subareas;  // at most 255

    bool operator==(const WorldmapAreaRecord&) const = default;
};

[[nodiscard]] std::vector<std::uint8_t> EncodeWorldmapArea(const WorldmapAreaRecord& record);

// Smart ids: -1 and 0..0x7FFE in two bytes (-1 as 0x7FFF), larger values
// in four. A zone entry reads the two-byte 0x7FFF as 32767.
struct SquareEntryRecord {
    std::uint8_t type = 0;
    std::uint8_t minPlane = 0;
    std::uint8_t planeCount = 4;
    std::uint16_t sourceSquareX = 0;
    std::uint16_t sourceSquareY = 0;
    std::uint16_t targetSquareX = 0;
    std::uint16_t targetSquareY = 0;
    std::int32_t groupId = 0;
    std::int32_t fileId = 0;

    bool operator==(const SquareEntryRecord&) const = default;
};

struct ZoneEntryRecord {
    std::uint8_t type = 1;
    std::uint8_t minPlane = 0;
    std::uint8_t planeCount = 4;
    std::uint16_t sourceSquareX = 0;
    std::uint16_t sourceSquareY = 0;
    std::uint8_t sourceZoneX = 0;
    std::uint8_t sourceZoneY = 0;
    std::uint16_t targetSquareX = 0;
    std::uint16_t targetSquareY = 0;
    std::uint8_t targetZoneX = 0;
    std::uint8_t targetZoneY = 0;
    std::int32_t groupId = 0;
    std::int32_t fileId = 0;

    bool operator==(const ZoneEntryRecord&) const = default;
};

struct CompositeElementRecord {
    std::int32_t elementId = 0;  // smart id
    std::int32_t position = 0;   // packed display coordinate
    std::uint8_t flag = 0;       // 1: hidden

    bool operator==(const CompositeElementRecord&) const = default;
};

struct CompositeMapRecord {
    std::vector<SquareEntryRecord> squares;  // at most 65535 of each list
    std::vector<ZoneEntryRecord> zones;
    std::vector<CompositeElementRecord> elements;

    bool operator==(const CompositeMapRecord&) const = default;
};

[[nodiscard]] std::vector<std::uint8_t> EncodeCompositeMap(const CompositeMapRecord& record);

// One tile of a tile file. Empty (no underlay, overlay or location layer):
// flags 0. Short form: at most one overlay layer, of shape 0 rotation 0,
// and no locations. Otherwise the full form, with every overlay layer and
// location layer (1 to 4) listed; an overlay of 0 takes no shape byte.
struct TileOverlay {
    std::uint16_t id = 0;  // definition id + 1; 0 none
    std::uint8_t shape = 0;
    std::uint8_t rotation = 0;

    bool operator==(const TileOverlay&) const = default;
};

struct TileLocation {
    std::int32_t id = 0;  // smart id
    std::uint8_t shape = 0;
    std::uint8_t rotation = 0;

    bool operator==(const TileLocation&) const = default;
};

struct MapTileRecord {
    bool shortForm = false;
    std::uint16_t underlay = 0;                        // definition id + 1; 0 none
    std::vector<TileOverlay> overlays;                 // by layer, at most 255
    std::vector<std::vector<TileLocation>> locations;  // by layer, at most 4

    bool operator==(const MapTileRecord&) const = default;
};

// The record of one tile from its levels: overlays and locations by
// level, each list cut after its last level that has something; the short
// form wherever it can hold the tile. The sample content and the tests'
// re-encoding of decoded tiles agree on it.
[[nodiscard]] MapTileRecord MakeMapTile(
    std::uint16_t underlay, const std::vector<TileOverlay>& overlaysByLevel,
    const std::vector<std::vector<TileLocation>>& locationsByLevel);

void AppendMapTile(std::vector<std::uint8_t>& out, const MapTileRecord& tile);

// A square entry's tile file: 64 x 64 tiles, index x x 64 + y.
struct SquareTileFileRecord {
    std::uint8_t type = 0;
    std::uint8_t targetSquareX = 0;
    std::uint8_t targetSquareY = 0;
    std::vector<MapTileRecord> tiles = std::vector<MapTileRecord>(64 * 64);

    bool operator==(const SquareTileFileRecord&) const = default;
};

// A zone entry's tile file: 8 x 8 tiles of the target zone, index
// (x - zone x x 8) x 8 + (y - zone y x 8).
struct ZoneTileFileRecord {
    std::uint8_t type = 1;
    std::uint8_t targetSquareX = 0;
    std::uint8_t targetSquareY = 0;
    std::uint8_t targetZoneX = 0;
    std::uint8_t targetZoneY = 0;
    std::vector<MapTileRecord> tiles = std::vector<MapTileRecord>(8 * 8);

    bool operator==(const ZoneTileFileRecord&) const = default;
};

[[nodiscard]] std::vector<std::uint8_t> EncodeSquareTileFile(const SquareTileFileRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeZoneTileFile(const ZoneTileFileRecord& record);

// An image of width x height ARGB pixels, rows top to bottom, as the PNG
// of an area's "compositetexture" or a square's ground texture (8-bit
// RGBA).
[[nodiscard]] std::vector<std::uint8_t> EncodeWorldMapPng(std::uint32_t width, std::uint32_t height,
                                                          const std::vector<std::uint32_t>& argb);

}  // namespace mrth::test
