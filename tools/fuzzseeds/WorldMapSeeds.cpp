// Seeds of fuzz_worldmap (selectors in its source), from the world-map
// encoders: details records of every sub-area kind and the sample area's,
// a composite map with entries of both kinds, hidden and shown elements,
// and the sample's own; tile files of both kinds with every tile form, and
// one that paints every wall shape, map scene and icon of the fuzzer's
// location definitions (0 to 7) over overlays of every shape; and a cut
// copy of each.
#include <cstdint>
#include <vector>

#include "cachebuilder/WorldMapContent.h"
#include "cachebuilder/WorldMapRecords.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {
namespace {

constexpr std::uint8_t DetailsSeed = 0;
constexpr std::uint8_t CompositeSeed = 1;
constexpr std::uint8_t SquareFileSeed = 2;
constexpr std::uint8_t ZoneFileSeed = 3;

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes) {
    bytes.resize(bytes.size() * 2 / 3);
    return bytes;
}

// A tile of each form: short with and without an overlay, full with
// overlay layers (one of them 0) and location layers.
std::vector<MapTileRecord> EveryTileForm() {
    return {
        MakeMapTile(4, {}, {}),
        MakeMapTile(3, {{2, 0, 0}}, {}),
        MakeMapTile(1, {{2, 5, 1}, {0, 0, 0}, {3, 11, 3}}, {}),
        MakeMapTile(0, {}, {{}, {{7, 10, 2}, {-1, 22, 0}}}),
        MakeMapTile(6, {{9, 1, 2}}, {{{0x12345, 0, 1}}, {}, {}, {{4, 9, 3}}}),
    };
}

// Walls and doors (locations 0, 1) of every wall shape and rotation, map
// scenes (2 to 4) and icons (5 to 7) as ground decorations and
// centrepieces, over overlay 1 of shapes 0 to 11 and one on level 1.
SquareTileFileRecord PaintedSquare() {
    SquareTileFileRecord square;
    const std::uint8_t wallShapes[] = {0, 1, 2, 3, 9};
    const std::uint8_t sceneShapes[] = {10, 11, 22};
    for (std::int32_t x = 0; x < 64; ++x) {
        for (std::int32_t y = 0; y < 64; ++y) {
            const std::int32_t n = x * 64 + y;
            std::vector<std::vector<TileLocation>> locations(2);
            if (n % 3 == 0) {
                locations[0].push_back({n % 2, wallShapes[n % 5], static_cast<std::uint8_t>(n % 4)});
            } else if (n % 7 == 1) {
                locations[n % 2].push_back({2 + n % 6, sceneShapes[n % 3], 0});
            }
            const std::vector<TileOverlay> overlays = {
                {static_cast<std::uint16_t>(n % 5 == 0 ? 0 : 1), static_cast<std::uint8_t>(n % 12),
                 static_cast<std::uint8_t>(n % 4)},
                {static_cast<std::uint16_t>(n % 9 == 0 ? 1 : 0), static_cast<std::uint8_t>(n % 3), 1}};
            square.tiles[static_cast<std::size_t>(n)] =
                MakeMapTile(static_cast<std::uint16_t>(n % 4 == 0 ? 0 : 1), overlays, locations);
        }
    }
    return square;
}

}  // namespace

SeedSet WorldMapSeeds() {
    SeedSet seeds;
    const WorldMapArchives& sample = SampleWorldMapArchives();

    WorldmapAreaRecord area;
    area.internalName = "seed";
    area.name = "Seed area";
    area.origin = 1 << 28 | 3200 << 14 | 3300;
    for (std::uint8_t type = 0; type < 4; ++type) {
        WorldmapSubareaRecord& subarea = area.subareas.emplace_back();
        subarea.type = type;
        subarea.minPlane = type;
        subarea.planeCount = 2;
        subarea.srcSquareX = subarea.srcMaxSquareX = 50;
        subarea.srcSquareY = subarea.srcMaxSquareY = static_cast<std::uint16_t>(50 + type);
        subarea.dispSquareX = subarea.dispMaxSquareX = static_cast<std::uint16_t>(type);
        subarea.srcMaxZoneX = subarea.srcMaxZoneY = subarea.dispMaxZoneX = 3;
    }
    const std::vector<std::uint8_t> details = EncodeWorldmapArea(area);
    seeds.Add(DetailsSeed, details);
    seeds.Add(DetailsSeed, EncodeWorldmapArea(sample.area));
    seeds.Add(DetailsSeed, Cut(details));

    CompositeMapRecord composite;
    composite.squares.push_back({0, 0, 4, 50, 50, 0, 0, 0, 0});
    composite.squares.push_back({0, 1, 6, 50, 51, 0, 1, 0x8000, 2});
    composite.zones.push_back({1, 0, 2, 50, 52, 3, 4, 2, 0, 7, 0, -1, 1});
    composite.elements = {{1, 0 << 28 | 10 << 14 | 20, 0}, {2, 1 << 28 | 30 << 14 | 40, 1}};
    const std::vector<std::uint8_t> compositeMap = EncodeCompositeMap(composite);
    const auto withDetails = [](const std::vector<std::uint8_t>& details,
                                const std::vector<std::uint8_t>& map, std::uint8_t flags) {
        std::vector<std::uint8_t> body{flags, static_cast<std::uint8_t>(details.size())};
        body.insert(body.end(), details.begin(), details.end());
        body.insert(body.end(), map.begin(), map.end());
        return body;
    };
    const std::vector<std::uint8_t> sampleDetails = EncodeWorldmapArea(sample.area);
    // Both details records are far below the 255 bytes the length byte holds.
    seeds.Add(CompositeSeed, withDetails(details, compositeMap, 1));
    seeds.Add(CompositeSeed, withDetails(sampleDetails, EncodeCompositeMap(sample.composite), 0));
    seeds.Add(CompositeSeed, Cut(withDetails(details, compositeMap, 1)));

    SquareTileFileRecord square;
    const std::vector<MapTileRecord> forms = EveryTileForm();
    for (std::size_t i = 0; i < square.tiles.size(); i += 97)
        square.tiles[i] = forms[i % forms.size()];
    std::vector<std::uint8_t> squareFile{4};
    const std::vector<std::uint8_t> squareBytes = EncodeSquareTileFile(square);
    squareFile.insert(squareFile.end(), squareBytes.begin(), squareBytes.end());
    seeds.Add(SquareFileSeed, squareFile);
    seeds.Add(SquareFileSeed, Cut(squareFile));
    std::vector<std::uint8_t> sampleFile{4};
    const std::vector<std::uint8_t> sampleBytes = EncodeSquareTileFile(sample.tileFiles[0]);
    sampleFile.insert(sampleFile.end(), sampleBytes.begin(), sampleBytes.end());
    seeds.Add(SquareFileSeed, sampleFile);
    std::vector<std::uint8_t> paintedFile{4};
    const std::vector<std::uint8_t> paintedBytes = EncodeSquareTileFile(PaintedSquare());
    paintedFile.insert(paintedFile.end(), paintedBytes.begin(), paintedBytes.end());
    seeds.Add(SquareFileSeed, paintedFile);

    ZoneTileFileRecord zone;
    zone.targetZoneX = 5;
    zone.targetZoneY = 2;
    for (std::size_t i = 0; i < zone.tiles.size(); ++i) zone.tiles[i] = forms[i % forms.size()];
    std::vector<std::uint8_t> zoneFile{2};
    const std::vector<std::uint8_t> zoneBytes = EncodeZoneTileFile(zone);
    zoneFile.insert(zoneFile.end(), zoneBytes.begin(), zoneBytes.end());
    seeds.Add(ZoneFileSeed, zoneFile);
    seeds.Add(ZoneFileSeed, Cut(zoneFile));
    return seeds;
}

}  // namespace mrth::test
