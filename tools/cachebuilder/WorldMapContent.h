#pragma once
// A world map for a region of the world, made with the world-map encoders
// (WorldMapRecords.h) from the same terrain and locations the region's map
// squares are built from: one main area whose type-0 sub-area maps the
// bounding rectangle of the given squares onto display squares (world
// square + offset), a composite map with one square entry per given
// square, their tile files and ground textures, the area's composite
// texture, an empty "labels" file, and the map's own elements.
//
// The groups for three archives:
//   world map (19, named): 0 "details" (file areaId named internalName),
//     1 "compositemap", 2 "compositetexture" (each a file named
//     internalName), 3 a group named internalName holding "labels"
//   geography (18): group i (the i-th square) file 0: its tile file
//   ground (20): group i file 0: its 64 x 64 ground texture
// The ground archive is read by one id (a group's only file), so it must
// hold more than one group: give at least two squares.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cachebuilder/LocationRecord.h"
#include "cachebuilder/TerrainRecord.h"
#include "cachebuilder/WorldMapRecords.h"

namespace mrth::test {

struct WorldMapSquareSource {
    std::int32_t squareX = 0;  // world square
    std::int32_t squareY = 0;
    TerrainSquare terrain;  // all empty for a square without terrain
    // Positions inside the square; the plane is the tile's map level.
    std::vector<PlacedLocation> locations;
};

// A map element the composite map places itself, at a world tile.
struct WorldMapElementPlacement {
    std::int32_t elementId = 0;
    std::int32_t plane = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool hidden = false;
};

struct WorldMapSource {
    std::int32_t areaId = 0;
    std::string internalName;
    std::string name;
    std::int32_t origin = -1;  // packed world coordinate
    std::int32_t backgroundColour = 0;
    std::uint8_t defaultZoom = 100;
    // Display square = world square + offset.
    std::int32_t displayOffsetX = 0;
    std::int32_t displayOffsetY = 0;
    std::vector<WorldMapSquareSource> squares;
    std::vector<WorldMapElementPlacement> elements;
    // RGB of the floor definitions by id (a stored value less 1): the
    // ground textures take the underlays', the composite texture the
    // overlays' over them. An id without an entry takes UnknownFloorRgb.
    std::map<std::int32_t, std::uint32_t> underlayRgb;
    std::map<std::int32_t, std::uint32_t> overlayRgb;
};

inline constexpr std::uint32_t UnknownFloorRgb = 0x6B6B5A;

struct WorldMapFile {
    std::int32_t id = 0;
    std::string name;
    std::vector<std::uint8_t> data;
};

struct WorldMapGroup {
    std::int32_t id = 0;
    std::string name;
    std::vector<WorldMapFile> files;
};

struct WorldMapArchives {
    static constexpr std::int32_t GeographyArchive = 18;
    static constexpr std::int32_t WorldMapArchive = 19;
    static constexpr std::int32_t GroundArchive = 20;

    std::vector<WorldMapGroup> worldMap;
    std::vector<WorldMapGroup> geography;
    std::vector<WorldMapGroup> ground;
    // What was encoded, for tests to compare with what the client decodes.
    WorldmapAreaRecord area;
    CompositeMapRecord composite;
    std::vector<SquareTileFileRecord> tileFiles;  // by square, as listed
};

[[nodiscard]] WorldMapArchives BuildWorldMapArchives(const WorldMapSource& source);

// The tests' content: the sample region's four squares (SampleRegion.h)
// with the sample terrain and locations, floors from the sample
// definitions, shown on display squares 20..21 x 20..21, and one fixed
// element. Built once per process.
[[nodiscard]] const WorldMapSource& SampleWorldMapSource();
[[nodiscard]] const WorldMapArchives& SampleWorldMapArchives();

}  // namespace mrth::test
