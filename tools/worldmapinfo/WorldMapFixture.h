#pragma once
// A builder-made world-map area of 3 x 2 squares for the square renderer's
// tests and the worldmapinfo card, with everything it draws from: floor
// overlay, location and map element definitions, the elements' sprites,
// a map-scene set, and the three world-map archives' groups.
//
// Display squares 10..12 x 20..21 show world squares 40..42 x 50..51
// (one type-0 sub-area of four planes). By grid cell (column, row):
//   (0, 0) the features square: every overlay shape at the four
//          rotations, empty tiles with upper-level overlays, every wall
//          shape in wall and door colours, map scenes (ids 0, 46, 52, one
//          past the set and one without a sprite) and location icons (two
//          on one tile, a location with variants, one kept off the map);
//   (1, 0) a village of walled houses with doors, roads and icons;
//   (2, 0) a lake with shaped shores and a jetty on level 1;
//   (0, 1) a forest of map scenes along a path;
//   (1, 1) zones only: an island of four zones and a field of two, the
//          rest of the square background;
//   (2, 1) nothing (its renderer paints no image).
// The composite map's own elements: the area's name, a harbour, a shop
// (on a tile with an anvil icon), a well on the island and one hidden
// element.
//
// A second area, the isle (not main), shows world square 60 x 60 on
// display square 50 x 50 (a one-square sub-area): an island in water with
// two wells equally far from the square's centre and a harbour.

#include <cstdint>
#include <string>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/WorldMapRecords.h"
#include "tarnwick/morvith3/worldmap/WorldMapAssets.h"

namespace mrth::test {

struct WorldMapFixture {
    static constexpr std::int32_t AreaId = 3;
    static constexpr const char* InternalName = "fixtureland";
    static constexpr std::int32_t BackgroundRgb = 0x203A50;
    static constexpr std::int32_t FirstSquareX = 10;  // display
    static constexpr std::int32_t FirstSquareY = 20;
    static constexpr std::int32_t Columns = 3;
    static constexpr std::int32_t Rows = 2;
    static constexpr std::int32_t SourceSquareX = 40;  // world
    static constexpr std::int32_t SourceSquareY = 50;
    // The zones' tile files share one geography group; their ground
    // texture is that group's in the ground archive.
    static constexpr std::int32_t ZoneGroup = 10;

    // Floor overlay definitions (stored values are id + 1).
    static constexpr std::uint16_t Road = 0;
    static constexpr std::uint16_t Water = 1;
    static constexpr std::uint16_t Sand = 2;
    static constexpr std::uint16_t Stone = 3;
    static constexpr std::uint16_t Wood = 4;
    static constexpr std::uint16_t Hedge = 5;  // a secondary colour
    // Underlays (ground texture colours only).
    static constexpr std::uint16_t Grass = 0;
    static constexpr std::uint16_t Dirt = 1;

    // Location definitions.
    static constexpr std::int32_t Wall = 100;
    static constexpr std::int32_t Door = 101;
    static constexpr std::int32_t Tree = 110;       // map scene 0
    static constexpr std::int32_t Rock = 111;       // map scene 46
    static constexpr std::int32_t Fountain = 112;   // map scene 52
    static constexpr std::int32_t Beyond = 113;     // map scene 200: past the set
    static constexpr std::int32_t Unpainted = 114;  // map scene 5: no sprite
    static constexpr std::int32_t Shop = 120;       // element 0
    static constexpr std::int32_t Anvil = 121;      // element 1
    static constexpr std::int32_t Sign = 122;       // variants by varp 7: 123, 124, none
    static constexpr std::int32_t SignWell = 123;   // element 2
    static constexpr std::int32_t SignMill = 124;   // element 3
    static constexpr std::int32_t Secret = 125;     // element 4, not on the world map
    static constexpr std::int32_t SignVarp = 7;

    // Map element definitions.
    static constexpr std::int32_t ShopElement = 0;     // "General<br>Store", medium
    static constexpr std::int32_t AnvilElement = 1;    // no label
    static constexpr std::int32_t WellElement = 2;     // "Well", small, aligned 0, 0
    static constexpr std::int32_t MillElement = 3;     // "Mill", large, aligned 2, 2
    static constexpr std::int32_t SecretElement = 4;   // minimap only
    static constexpr std::int32_t NameElement = 5;     // "Fixture Land", large, no sprite
    static constexpr std::int32_t HarbourElement = 6;  // "Harbour", medium
    static constexpr std::int32_t HiddenElement = 7;   // flagged hidden in the composite

    // Categories of the map element definitions.
    static constexpr std::int32_t ServicesCategory = 1;   // shop, anvil
    static constexpr std::int32_t LandmarksCategory = 2;  // well, mill

    // The isle.
    static constexpr std::int32_t IsleAreaId = 8;
    static constexpr const char* IsleInternalName = "fixtureisle";
    static constexpr std::int32_t IsleSquareX = 50;  // display
    static constexpr std::int32_t IsleSquareY = 50;
    static constexpr std::int32_t IsleSourceSquareX = 60;  // world
    static constexpr std::int32_t IsleSourceSquareY = 60;
    static constexpr std::int32_t IsleGroup = 20;  // geography and ground
    static constexpr std::int32_t IsleDefaultZoom = 50;

    static constexpr std::int32_t MapSceneCount = 60;

    std::vector<ConfigFile> config;   // archive 2
    std::vector<ConfigFile> sprites;  // archive 8: the elements' sprites by sprite id
    std::vector<InMemoryGroup> worldMap;   // 19, named
    std::vector<InMemoryGroup> geography;  // 18
    std::vector<InMemoryGroup> ground;     // 20
    WorldmapAreaRecord area;
    CompositeMapRecord composite;
    WorldmapAreaRecord isle;
    CompositeMapRecord isleComposite;
};

// Built once per process.
[[nodiscard]] const WorldMapFixture& BuilderWorldMap();
// The fixture's map-scene set, MapSceneCount entries (most of them null).
[[nodiscard]] tarnwick::MapSceneSprites FixtureMapScenes();

}  // namespace mrth::test
