/*
 * Turns a description of map squares into the world map's archives: area details, composite map
 * and overview picture, and a tile file and ground picture for each square. BuildWorldMapArchives
 * first finds the bounds of the squares, since the subarea, the picture's size and each pixel's
 * place rest on them, and then works square by square. Source squares say where terrain comes
 * from, target squares where it is shown, a fixed offset away. Input that fails a check ends the
 * program. The sample functions build their data once and share it.
 */
#include "cachebuilder/WorldMapContent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SampleRegion.h"

namespace mrth::test {
namespace {

constexpr std::int32_t WorldMapSquareSide = TerrainSquare::Side;
constexpr std::int32_t WorldMapLevels = 4;
constexpr std::uint32_t WorldMapOpaque = 0xFF000000u;

// Prints the reason and aborts, so code after a failed check can rely on the checked condition
// without handling an error result.
[[noreturn]] void RefuseWorldMapContent(const char* what) {
    std::fprintf(stderr, "cachebuilder: %s\n", what);
    std::abort();
}

std::int32_t packWorldMapCoord(std::int32_t plane, std::int32_t x, std::int32_t y) {
    // Two bits of plane, then fourteen each for x and y. The masks keep an oversized part from
    // spilling into its neighbour. Plane 0 at (3200, 3200) packs to 3200 * 16384 + 3200 =
    // 52432000.
    return (plane & 3) << 28 | (x & 0x3FFF) << 14 | (y & 0x3FFF);
}

std::uint32_t worldMapFloorRgb(const std::map<std::int32_t, std::uint32_t>& table,
                               std::int32_t id) {
    const auto found = table.find(id);
    // An id without a colour is allowed, since terrain may name a floor that has no definition, as
    // the sample's underlay 5 does.
    return found == table.end() ? UnknownFloorRgb : found->second;
}

// The tile file of one square, its locations by tile and level.
SquareTileFileRecord worldMapTileFileOf(const WorldMapSquareSource& square, std::uint8_t targetX,
                                        std::uint8_t targetY) {
    SquareTileFileRecord file;
    file.targetSquareX = targetX;
    file.targetSquareY = targetY;
    // Locations are first sorted into one list per tile and level, so the tile loop below can pick
    // them up directly instead of searching all of them for each tile.
    std::vector<std::vector<std::vector<TileLocation>>> locations(
        static_cast<std::size_t>(WorldMapSquareSide * WorldMapSquareSide),
        std::vector<std::vector<TileLocation>>(WorldMapLevels));
    for (const PlacedLocation& placed : square.locations) {
        // The check must come before the index is formed: x = 1, y = 64 would give 128, which is
        // the valid place of tile (2, 0), and the location would silently move there.
        if (placed.x < 0 || placed.x >= WorldMapSquareSide || placed.y < 0 ||
            placed.y >= WorldMapSquareSide || placed.plane < 0 || placed.plane >= WorldMapLevels) {
            RefuseWorldMapContent("a placed location lies outside its square");
        }
        locations[static_cast<std::size_t>(placed.x * WorldMapSquareSide + placed.y)]
                 [static_cast<std::size_t>(placed.plane)]
                     .push_back({placed.id, static_cast<std::uint8_t>(placed.shape),
                                 static_cast<std::uint8_t>(placed.rotation)});
    }
    for (std::int32_t x = 0; x < WorldMapSquareSide; ++x) {
        for (std::int32_t y = 0; y < WorldMapSquareSide; ++y) {
            std::vector<TileOverlay> overlays;
            // Levels without an overlay still add an entry with id 0, so the position in the list
            // gives the level.
            for (std::int32_t level = 0; level < WorldMapLevels; ++level) {
                const TerrainTile& tile = square.terrain.at(level, x, y);
                overlays.push_back({tile.overlay, tile.overlayShape, tile.overlayRotation});
            }
            const auto index = static_cast<std::size_t>(x * WorldMapSquareSide + y);
            // The underlay comes from plane 0 alone, while overlays and locations come from all
            // four levels. The index is the same x * 64 + y that the sorting above used.
            file.tiles[index] =
                MakeMapTile(square.terrain.at(0, x, y).underlay, overlays, locations[index]);
        }
    }
    return file;
}

// Pixel (x, y), row y, is the underlay colour of tile (x, y).
std::vector<std::uint8_t> worldMapGroundTextureOf(const WorldMapSource& source,
                                                  const WorldMapSquareSource& square) {
    std::vector<std::uint32_t> pixels(
        static_cast<std::size_t>(WorldMapSquareSide * WorldMapSquareSide));
    for (std::int32_t y = 0; y < WorldMapSquareSide; ++y) {
        for (std::int32_t x = 0; x < WorldMapSquareSide; ++x) {
            const std::int32_t underlay = square.terrain.at(0, x, y).underlay;
            // Tiles store the underlay id plus 1, so 3 looks up id 2, and 0 means no underlay and
            // shows the background.
            const std::uint32_t rgb = underlay == 0
                                          ? static_cast<std::uint32_t>(source.backgroundColour)
                                          : worldMapFloorRgb(source.underlayRgb, underlay - 1);
            // Pixels run along rows here, y * 64 + x, while the tile file runs along columns. Row
            // 0 is y = 0, with no flip as in the overview picture. The mask clears the top byte
            // before full opacity is put there.
            pixels[static_cast<std::size_t>(y * WorldMapSquareSide + x)] =
                WorldMapOpaque | (rgb & 0xFFFFFF);
        }
    }
    return EncodeWorldMapPng(WorldMapSquareSide, WorldMapSquareSide, pixels);
}

}  // namespace

WorldMapArchives BuildWorldMapArchives(const WorldMapSource& source) {
    // The bounds below start from the first square, so there has to be one.
    if (source.squares.empty()) RefuseWorldMapContent("a world map needs at least one square");
    WorldMapArchives out;

    // Starting from a real square rather than from 0 keeps the minimum right when all squares lie
    // far from the origin.
    std::int32_t minX = source.squares[0].squareX;
    std::int32_t minY = source.squares[0].squareY;
    std::int32_t maxX = minX;
    std::int32_t maxY = minY;
    for (const WorldMapSquareSource& square : source.squares) {
        minX = std::min(minX, square.squareX);
        minY = std::min(minY, square.squareY);
        maxX = std::max(maxX, square.squareX);
        maxY = std::max(maxY, square.squareY);
    }
    // An offset of -30 shows source square 50 at 20. As the offset is the same for all squares,
    // testing the lowest and highest covers those in between.
    const std::int32_t displayMinX = minX + source.displayOffsetX;
    const std::int32_t displayMinY = minY + source.displayOffsetY;
    // Tile files name their target square in one byte.
    if (displayMinX < 0 || displayMinY < 0 || maxX + source.displayOffsetX > 255 ||
        maxY + source.displayOffsetY > 255 || minX < 0 || minY < 0 || maxX > 255 || maxY > 255) {
        RefuseWorldMapContent("world-map squares lie in 0..255 on both sides");
    }

    WorldmapAreaRecord& area = out.area;
    area.internalName = source.internalName;
    area.name = source.name;
    area.origin = source.origin;
    area.backgroundColour = source.backgroundColour;
    area.isMain = 1;
    area.defaultZoom = source.defaultZoom;
    // A single subarea spans the whole bounding rectangle, so it also takes in positions for which
    // no square was given.
    WorldmapSubareaRecord& subarea = area.subareas.emplace_back();
    subarea.type = 0;
    subarea.minPlane = 0;
    subarea.planeCount = WorldMapLevels;
    subarea.srcSquareX = static_cast<std::uint16_t>(minX);
    subarea.srcSquareY = static_cast<std::uint16_t>(minY);
    subarea.srcMaxSquareX = static_cast<std::uint16_t>(maxX);
    subarea.srcMaxSquareY = static_cast<std::uint16_t>(maxY);
    subarea.dispSquareX = static_cast<std::uint16_t>(displayMinX);
    subarea.dispSquareY = static_cast<std::uint16_t>(displayMinY);
    subarea.dispMaxSquareX = static_cast<std::uint16_t>(maxX + source.displayOffsetX);
    subarea.dispMaxSquareY = static_cast<std::uint16_t>(maxY + source.displayOffsetY);

    // The composite texture: one pixel a display tile, the top row the
    // area's northern edge.
    const std::int32_t width = (maxX - minX + 1) * WorldMapSquareSide;
    // Both end squares count, hence the + 1: squares 50 to 51 make 2 * 64 = 128 rows.
    const std::int32_t height = (maxY - minY + 1) * WorldMapSquareSide;
    // The picture starts out as plain background, which is what remains visible where the
    // rectangle has no square.
    std::vector<std::uint32_t> overview(static_cast<std::size_t>(width * height),
                                        WorldMapOpaque | (source.backgroundColour & 0xFFFFFF));

    for (std::size_t i = 0; i < source.squares.size(); ++i) {
        const WorldMapSquareSource& square = source.squares[i];
        // The square's place in the source list is its group id in the composite map, the
        // geography and the ground alike, which is what ties the three together.
        const auto group = static_cast<std::int32_t>(i);
        SquareEntryRecord& entry = out.composite.squares.emplace_back();
        entry.planeCount = WorldMapLevels;
        entry.sourceSquareX = static_cast<std::uint16_t>(square.squareX);
        entry.sourceSquareY = static_cast<std::uint16_t>(square.squareY);
        entry.targetSquareX = static_cast<std::uint16_t>(square.squareX + source.displayOffsetX);
        entry.targetSquareY = static_cast<std::uint16_t>(square.squareY + source.displayOffsetY);
        entry.groupId = group;
        // Must match the file id 0 given to the geography and ground files below.
        entry.fileId = 0;

        // The reference points into the vector and is good until the next square is added, so it
        // is used within this pass alone.
        const SquareTileFileRecord& file = out.tileFiles.emplace_back(
            worldMapTileFileOf(square, static_cast<std::uint8_t>(entry.targetSquareX),
                               static_cast<std::uint8_t>(entry.targetSquareY)));
        out.geography.push_back({group, "", {{0, "", EncodeSquareTileFile(file)}}});
        out.ground.push_back({group, "", {{0, "", worldMapGroundTextureOf(source, square)}}});

        for (std::int32_t x = 0; x < WorldMapSquareSide; ++x) {
            for (std::int32_t y = 0; y < WorldMapSquareSide; ++y) {
                const TerrainTile& tile = square.terrain.at(0, x, y);
                std::uint32_t rgb = static_cast<std::uint32_t>(source.backgroundColour);
                // On the overview an overlay hides the underlay whatever its shape. The ground
                // picture differs: it shows underlays only.
                if (tile.overlay != 0) {
                    rgb = worldMapFloorRgb(source.overlayRgb, tile.overlay - 1);
                } else if (tile.underlay != 0) {
                    rgb = worldMapFloorRgb(source.underlayRgb, tile.underlay - 1);
                }
                const std::int32_t column = (square.squareX - minX) * WorldMapSquareSide + x;
                // Image rows run downwards while y runs north, so the row is flipped. In a map one
                // square high, y = 0 goes to row 63 and y = 63 to row 0.
                const std::int32_t row =
                    height - 1 - ((square.squareY - minY) * WorldMapSquareSide + y);
                overview[static_cast<std::size_t>(row * width + column)] =
                    WorldMapOpaque | (rgb & 0xFFFFFF);
            }
        }
    }

    // Elements are given in source tiles and the offset in squares, so it is multiplied by 64: -30
    // squares move an element by -1920 tiles.
    for (const WorldMapElementPlacement& element : source.elements) {
        out.composite.elements.push_back(
            {element.elementId,
             packWorldMapCoord(element.plane,
                               element.x + source.displayOffsetX * WorldMapSquareSide,
                               element.y + source.displayOffsetY * WorldMapSquareSide),
             static_cast<std::uint8_t>(element.hidden ? 1 : 0)});
    }

    const std::string& name = source.internalName;
    // Assembled last, because the composite map and the overview picture are complete only after
    // the loops above. The internal name serves as the file name in the first three groups and as
    // the name of the fourth group itself.
    out.worldMap = {
        {0, "details", {{source.areaId, name, EncodeWorldmapArea(area)}}},
        {1, "compositemap", {{0, name, EncodeCompositeMap(out.composite)}}},
        {2,
         "compositetexture",
         {{0, name,
           EncodeWorldMapPng(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                             overview)}}},
        // No part of the client reads the labels' bytes.
        {3, name, {{0, "labels", {}}}},
    };
    return out;
}

const WorldMapSource& SampleWorldMapSource() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const WorldMapSource source = [] {
        WorldMapSource made;
        made.internalName = "mainland";
        made.name = "Mainland";
        made.origin =
            packWorldMapCoord(0, SampleRegionCentreZoneX * 8, SampleRegionCentreZoneY * 8);
        made.backgroundColour = 0x1E3246;
        made.defaultZoom = 100;
        made.displayOffsetX = -30;
        made.displayOffsetY = -30;
        const std::vector<SampleSquareTerrain> terrain = SampleTerrainSquares();
        for (const SampleRegionSquare& region : SampleRegionSquares) {
            WorldMapSquareSource& square = made.squares.emplace_back();
            square.squareX = region.x;
            square.squareY = region.y;
            // A region square without sample terrain keeps its default tiles, which have no floors
            // and so show the background.
            for (const SampleSquareTerrain& known : terrain) {
                if (known.x == region.x && known.y == region.y) square.terrain = known.terrain;
            }
            square.locations = SampleRegionLocations(region.x, region.y);
        }
        // The market's label, west of the region's centre.
        made.elements.push_back({SampleMarketElement, 0, SampleRegionCentreZoneX * 8 - 20,
                                 SampleRegionCentreZoneY * 8 + 6, false});
        const SampleDefinitions& definitions = SampleConfigDefinitions();
        // The tables are keyed by plain id, without the 1 that tiles add. A definition without a
        // colour gets no entry and falls back to UnknownFloorRgb when looked up.
        for (const auto& [id, underlay] : definitions.underlays) {
            if (underlay.rgb) made.underlayRgb[id] = *underlay.rgb;
        }
        for (const auto& [id, overlay] : definitions.overlays) {
            // The secondary colour wins over the main one. A main colour of 0xFF00FF is left out,
            // so such an overlay also falls back to UnknownFloorRgb.
            if (overlay.secondaryRgb) {
                made.overlayRgb[id] = *overlay.secondaryRgb;
            } else if (overlay.rgb && *overlay.rgb != 0xFF00FF) {
                made.overlayRgb[id] = *overlay.rgb;
            }
        }
        return made;
    }();
    return source;
}

const WorldMapArchives& SampleWorldMapArchives() {
    // The first call also builds the sample source if nothing has asked for it yet; later calls
    // return the same archives without encoding again.
    static const WorldMapArchives archives = BuildWorldMapArchives(SampleWorldMapSource());
    return archives;
}

}  // namespace mrth::test
