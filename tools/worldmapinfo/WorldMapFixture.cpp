/*
 * Builds a small two-area world map in memory, with its floor, location and element definitions,
 * sprites, tile files, ground textures and overview images. Painter functions lay out
 * PlannedSquare grids, which Build and BuildIsle then turn into tile records, textures and
 * overview pixels under matching group ids. The area and composite records are filled along the
 * way and encoded last, so changes to them belong before that final step. BuilderWorldMap builds
 * the result once and shares it, while FixtureMapScenes makes the map scene sprites separately,
 * tied to the definitions by scene id.
 */
#include "worldmapinfo/WorldMapFixture.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "cachebuilder/ConfigRecords.h"
#include "cachebuilder/LocTypeRecord.h"
#include "cachebuilder/MapElementRecord.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"

namespace mrth::test {
namespace {

using F = WorldMapFixture;
using tarnwick::ConfigGroups;

constexpr std::int32_t Side = 64;
constexpr std::int32_t Levels = 4;
// The colour tables hold plain 24-bit RGB, so pixels get their alpha from this.
constexpr std::uint32_t Opaque = 0xFF000000u;

// Shapes of the locations placed.
constexpr std::uint8_t StraightWall = 0;
constexpr std::uint8_t CornerPiece = 1;
constexpr std::uint8_t LWall = 2;
constexpr std::uint8_t Post = 3;
constexpr std::uint8_t DiagonalWall = 9;
constexpr std::uint8_t Centrepiece = 10;
constexpr std::uint8_t DiagonalCentrepiece = 11;
constexpr std::uint8_t GroundDecoration = 22;

// Keyed by plain floor id, whereas tiles store the id plus one. Hedge's 0xFF00FF is not painted as
// such: FloorRgb swaps it for HedgeSecondaryRgb.
const std::map<std::uint16_t, std::uint32_t> OverlayRgb{
    {F::Road, 0x8A7350}, {F::Water, 0x2A5CB8}, {F::Sand, 0xD2BC7C},
    {F::Stone, 0x5A4A40}, {F::Wood, 0x7A5432}, {F::Hedge, 0xFF00FF}};
constexpr std::uint32_t HedgeSecondaryRgb = 0x3C8C3C;
const std::map<std::uint16_t, std::uint32_t> UnderlayRgb{{F::Grass, 0x4A7A32},
                                                         {F::Dirt, 0x6E5A3A}};

// A tile in stored form: floor ids are kept plus one, so that 0 can mean no floor. A tile nobody
// touches is plain grass with nothing on it.
struct PlannedTile {
    std::uint16_t underlay = F::Grass + 1;
    std::array<TileOverlay, Levels> overlays{};
    std::array<std::vector<TileLocation>, Levels> locations;
};

// One square's tiles as the builder lays them out; x, y inside the square.
struct PlannedSquare {
    std::vector<PlannedTile> tiles = std::vector<PlannedTile>(Side * Side);

    PlannedTile& at(std::int32_t x, std::int32_t y) {
        // Tiles are stored column by column, so an unchecked y of 64 would silently reach the next
        // column: (3, 64) gives index 256, which is (4, 0). Stopping here makes a layout mistake
        // show at once.
        if (x < 0 || x >= Side || y < 0 || y >= Side) std::abort();
        return tiles[static_cast<std::size_t>(x * Side + y)];
    }
    // Replaces whatever overlay the tile had on that level, so the later of two painting steps
    // wins. The level must be 0 to 3; unlike x and y it is not checked.
    void overlay(std::int32_t x, std::int32_t y, std::uint16_t id, std::uint8_t shape = 0,
                 std::uint8_t rotation = 0, std::int32_t level = 0) {
        at(x, y).overlays[static_cast<std::size_t>(level)] = {
            static_cast<std::uint16_t>(id + 1), shape, rotation};
    }
    // Appends instead of replacing, so several locations can share a tile and level, and they keep
    // the order in which they were placed.
    void place(std::int32_t x, std::int32_t y, std::int32_t id, std::uint8_t shape,
               std::uint8_t rotation = 0, std::int32_t level = 0) {
        at(x, y).locations[static_cast<std::size_t>(level)].push_back({id, shape, rotation});
    }
    // A rectangle of walls facing out, L-walls at the corners, a door on
    // the south side at doorX, and a floor inside.
    void house(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
               std::int32_t doorX, std::uint16_t floor) {
        // The floor also covers the tiles under the walls, and it overwrites any level 0 overlay
        // already there.
        for (std::int32_t x = x0; x <= x1; ++x) {
            for (std::int32_t y = y0; y <= y1; ++y) overlay(x, y, floor);
        }
        // The wall loops leave out both ends, so a corner tile holds its L-wall and no straight
        // wall. For the door to appear, doorX must lie strictly between x0 and x1; house(8, 36,
        // 18, 46, 13, ...) puts it at (13, 36).
        for (std::int32_t x = x0 + 1; x < x1; ++x) {
            place(x, y1, F::Wall, StraightWall, 1);
            place(x, y0, x == doorX ? F::Door : F::Wall, StraightWall, 3);
        }
        for (std::int32_t y = y0 + 1; y < y1; ++y) {
            place(x0, y, F::Wall, StraightWall, 0);
            place(x1, y, F::Wall, StraightWall, 2);
        }
        place(x0, y1, F::Wall, LWall, 0);
        place(x1, y1, F::Wall, LWall, 1);
        place(x1, y0, F::Wall, LWall, 2);
        place(x0, y0, F::Wall, LWall, 3);
    }
    // Water within radius of the centre, its edge tiles shaped towards it.
    void lake(std::int32_t cx, std::int32_t cy, double radius) {
        // Scanning the whole square clips a lake that reaches past the edge, so at() never sees a
        // bad coordinate. With radius 16.5, a tile 15 from the centre is full water, one at 16 is
        // shore, and one at 17 is left alone.
        for (std::int32_t x = 0; x < Side; ++x) {
            for (std::int32_t y = 0; y < Side; ++y) {
                const std::int32_t dx = x - cx;
                const std::int32_t dy = y - cy;
                const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
                if (d < radius - 1) {
                    overlay(x, y, F::Water);
                } else if (d < radius) {
                    overlay(x, y, F::Water, shoreShape(dx, dy), shoreRotation(dx, dy));
                    // A shaped overlay leaves part of its tile uncovered, and the shore shows dirt
                    // there instead of grass.
                    at(x, y).underlay = F::Dirt + 1;
                }
            }
        }
    }
    // Half tiles on the axes, triangles on the diagonals, water inwards.
    static std::uint8_t shoreShape(std::int32_t dx, std::int32_t dy) {
        // Shape 6 needs one offset to be more than three times the other. (16, 0) gives 6, while
        // (12, 11) gives 1, and so does (15, 5), because 15 < 15 is false.
        return std::abs(dx) * 3 < std::abs(dy) || std::abs(dy) * 3 < std::abs(dx) ? 6 : 1;
    }
    // Asks shoreShape again so that the rotation always fits the shape chosen for the same
    // offsets. Shape 6 turns by the longer axis, which cannot tie there: (16, 0) gives 0 and (0,
    // -16) gives 1. Shape 1 turns by quadrant: (12, 11) gives 0 and (-12, 11) gives 3.
    static std::uint8_t shoreRotation(std::int32_t dx, std::int32_t dy) {
        if (shoreShape(dx, dy) == 6) {
            if (std::abs(dy) > std::abs(dx)) return dy > 0 ? 3 : 1;
            return dx > 0 ? 0 : 2;
        }
        if (dx > 0) return dy > 0 ? 0 : 1;
        return dy > 0 ? 3 : 2;
    }
};

// A fixed hash of position and seed, used in place of a random generator so that every build gives
// the same map. The arithmetic is unsigned and may wrap. The shifts fold high bits into the low
// ones, which matter because callers take small remainders.
std::uint32_t Scatter(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                      static_cast<std::uint32_t>(y) * 19349663u ^ seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

void PaintFeatures(PlannedSquare& s) {
    s.overlay(2, 60, F::Road);  // whole tile over grass
    // Lays out all 11 shapes in 4 rotations with free tiles between them: shape 1, rotation 0 is
    // at (4, 60) and shape 11, rotation 3 at (24, 51).
    for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
        for (std::uint8_t shape = 1; shape <= 11; ++shape)
            s.overlay(4 + 2 * (shape - 1), 60 - 3 * rotation, F::Water, shape, rotation);
    }
    // Removes the ground under the three upper-level overlays that follow, so on these tiles
    // nothing on level 0 competes with them.
    for (std::int32_t x = 2; x <= 12; ++x) {
        for (std::int32_t y = 44; y <= 46; ++y) s.at(x, y).underlay = 0;
    }
    s.overlay(5, 45, F::Wood, 0, 0, 1);
    s.overlay(8, 45, F::Wood, 1, 0, 1);
    s.overlay(11, 45, F::Sand, 6, 1, 2);
    // Every wall shape; doors are the interactive walls.
    for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
        s.place(2 + 2 * rotation, 38, F::Wall, StraightWall, rotation);
        s.place(16 + 2 * rotation, 38, F::Wall, Post, rotation);
    }
    s.place(10, 38, F::Door, StraightWall, 0);
    s.place(12, 38, F::Wall, LWall, 0);
    s.place(14, 38, F::Door, LWall, 0);
    s.place(24, 38, F::Wall, DiagonalWall, 0);
    s.place(26, 38, F::Wall, DiagonalWall, 1);
    s.place(28, 38, F::Door, DiagonalWall, 0);
    s.place(30, 38, F::Wall, CornerPiece, 0);
    s.place(32, 38, F::Door, StraightWall, 1, 1);
    // Map scenes: the two wide ones, one past the set, one without a sprite.
    s.place(2, 30, F::Tree, Centrepiece);
    s.place(6, 30, F::Rock, Centrepiece);
    s.place(10, 30, F::Fountain, GroundDecoration);
    s.place(14, 30, F::Beyond, GroundDecoration);
    // Unpainted asks for scene 5, a slot that FixtureMapScenes leaves unset, whereas Beyond asks
    // for scene 200.
    s.place(18, 30, F::Unpainted, Centrepiece);
    s.place(22, 30, F::Tree, DiagonalCentrepiece);
    s.place(26, 30, F::Tree, Centrepiece, 0, 1);
    // Icons: one per tile, the first with an element on the lowest level.
    s.place(4, 20, F::Shop, Centrepiece);
    // Shop and Anvil both carry an element, so the order of these two calls decides which comes
    // first on the tile.
    s.place(4, 20, F::Anvil, Centrepiece);
    // The Anvil is placed first but on level 1. On level 0 the Wall comes before the Shop and has
    // no element, so the Shop is the first location there that has one.
    s.place(16, 20, F::Anvil, Centrepiece, 0, 1);
    s.place(16, 20, F::Wall, StraightWall);
    s.place(16, 20, F::Shop, GroundDecoration);
    // Sign has no element of its own, only the two locations it can turn into.
    s.place(28, 20, F::Sign, Centrepiece);
    s.place(40, 20, F::Secret, Centrepiece);
    s.place(52, 20, F::Anvil, Centrepiece);
    s.house(36, 2, 50, 12, 43, F::Stone);
    s.place(40, 6, F::Shop, Centrepiece);
}

void PaintVillage(PlannedSquare& s) {
    // Two roads three tiles wide cross the whole square. The houses below keep clear of x and y 30
    // to 32, since their floors would replace the road.
    for (std::int32_t i = 0; i < Side; ++i) {
        for (std::int32_t w = 30; w <= 32; ++w) {
            s.overlay(i, w, F::Road);
            s.overlay(w, i, F::Road);
        }
    }
    s.house(8, 36, 18, 46, 13, F::Stone);
    s.house(40, 38, 52, 50, 44, F::Wood);
    s.house(10, 10, 22, 20, 16, F::Stone);
    s.house(42, 8, 50, 22, 46, F::Stone);
    s.place(12, 40, F::Anvil, Centrepiece);
    s.place(46, 44, F::Shop, Centrepiece);
    s.place(46, 12, F::Sign, Centrepiece);
    s.place(31, 34, F::Fountain, GroundDecoration);
    s.place(24, 24, F::Anvil, Centrepiece);
    for (std::int32_t x = 24; x <= 28; ++x) s.overlay(x, 44, F::Hedge, 6, 3);
    // Makes 18 attempts, not 18 trees: a spot with a floor overlay or a location on level 0 is
    // skipped, which also stops two trees from sharing a tile. This has to follow the roads and
    // houses for that test to see them. The remainder plus 2 keeps positions within 2 to 61.
    for (std::int32_t i = 0; i < 18; ++i) {
        const auto x = static_cast<std::int32_t>(Scatter(i, 1, 5) % 60) + 2;
        const auto y = static_cast<std::int32_t>(Scatter(i, 2, 5) % 60) + 2;
        if (s.at(x, y).overlays[0].id == 0 && s.at(x, y).locations[0].empty())
            s.place(x, y, F::Tree, Centrepiece);
    }
}

void PaintLake(PlannedSquare& s) {
    s.lake(30, 34, 16.5);
    // A jetty on level 1 over the water, walled on its sides.
    for (std::int32_t x = 40; x <= 50; ++x) {
        // Being on level 1, the planks leave the lake's level 0 water in place. Along y 34 the
        // shore tile is x 46, so the jetty starts over water and ends on land.
        s.overlay(x, 34, F::Wood, 0, 0, 1);
        s.place(x, 34, F::Wall, StraightWall, 1, 1);
    }
    for (std::int32_t y = 4; y < 14; ++y) s.overlay(8, y, F::Sand, 6, 0);
    s.place(20, 8, F::Rock, Centrepiece);
    s.place(52, 52, F::Anvil, Centrepiece);
}

void PaintForest(PlannedSquare& s) {
    for (std::int32_t y = 0; y < Side; ++y) {
        // The cast truncates towards zero, so the path swings between x 25 and 35: y 0 gives 30
        // and y 12 gives 30 + 5 = 35. The neighbour at x + 1 therefore stays well inside the
        // square.
        const std::int32_t x = 30 + static_cast<std::int32_t>(6 * std::sin(y / 8.0));
        s.overlay(x, y, F::Sand);
        s.overlay(x + 1, y, F::Sand, 6, 2);
        s.at(x, y).underlay = F::Dirt + 1;
    }
    for (std::int32_t x = 1; x < Side - 2; x += 3) {
        for (std::int32_t y = 1; y < Side - 2; y += 3) {
            // Out of ten values, 0 gives a rock, 1 to 5 a tree and 6 to 9 nothing. Tiles with an
            // overlay are passed over, so the path has to be laid before this loop.
            const std::uint32_t pick = Scatter(x, y, 9) % 10;
            if (s.at(x, y).overlays[0].id != 0 || pick > 5) continue;
            s.place(x, y, pick == 0 ? F::Rock : F::Tree, Centrepiece);
        }
    }
    // Columns in the loop above run 1, 4, 7 and so on, so x 20 is never used there and the sign
    // has its tile to itself.
    s.place(20, 50, F::Sign, Centrepiece);
}

// The island zones (1..2 x 1..2) and the field zones (5..6 x 5).
void PaintZones(PlannedSquare& s) {
    for (std::int32_t x = 8; x < 24; ++x) {
        for (std::int32_t y = 8; y < 24; ++y) {
            s.at(x, y).underlay = F::Grass + 1;
            const std::int32_t dx = x - 16;
            const std::int32_t dy = y - 16;
            // Squared distance from (16, 16) sorts the tiles: (16, 9) has 49 and is water, (16,
            // 10) has 36 and is sand, (16, 11) has 25 and stays grass.
            const std::int32_t d2 = dx * dx + dy * dy;
            if (d2 >= 49) {
                s.overlay(x, y, F::Water);
            } else if (d2 >= 30) {
                // The offsets are negated because this shore faces the other way from a lake's. At
                // (22, 16) the call gets (-6, 0) and returns rotation 2, where lake() would use 0.
                s.overlay(x, y, F::Sand, PlannedSquare::shoreShape(-dx, -dy),
                          PlannedSquare::shoreRotation(-dx, -dy));
            }
        }
    }
    // Placed after the ground loop, which would otherwise overwrite parts of what it shares tiles
    // with. All of the house lies on the grass, its farthest corner having a squared distance of
    // 18.
    s.house(13, 15, 18, 19, 15, F::Wood);
    s.place(15, 17, F::Anvil, Centrepiece);
    s.place(20, 12, F::Tree, Centrepiece);
    for (std::int32_t x = 40; x < 56; ++x) {
        for (std::int32_t y = 40; y < 48; ++y) {
            s.at(x, y).underlay = F::Dirt + 1;
            // Gives hedge rows at y 42 and 45, leaving the rock at y 44 on bare dirt.
            if (y % 3 == 0) s.overlay(x, y, F::Hedge, 6, 1);
        }
    }
    s.place(50, 44, F::Rock, Centrepiece);
}

// Passes all four levels on, empty ones included, with floor ids still in their plus-one form.
MapTileRecord TileRecord(const PlannedTile& tile) {
    std::vector<TileOverlay> overlays(tile.overlays.begin(), tile.overlays.end());
    std::vector<std::vector<TileLocation>> locations(tile.locations.begin(), tile.locations.end());
    return MakeMapTile(tile.underlay, overlays, locations);
}

std::uint32_t FloorRgb(const std::map<std::uint16_t, std::uint32_t>& table, std::uint16_t stored) {
    // Takes the stored id, so callers test for 0 first; 0 would wrap to 65535 here. An id that is
    // not in the table gets a neutral fallback colour.
    const auto found = table.find(static_cast<std::uint16_t>(stored - 1));
    std::uint32_t rgb = found == table.end() ? 0x6B6B5Au : found->second;
    if (rgb == 0xFF00FF) rgb = HedgeSecondaryRgb;
    return rgb;
}

// Row y is tile row y; underlays vary a little from tile to tile.
std::vector<std::uint8_t> GroundTexture(PlannedSquare& s, std::uint32_t seed) {
    // Only underlays count here; overlays are left out of the texture, and a tile without an
    // underlay gets the background colour.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(Side * Side));
    for (std::int32_t x = 0; x < Side; ++x) {
        for (std::int32_t y = 0; y < Side; ++y) {
            const PlannedTile& tile = s.at(x, y);
            std::uint32_t rgb = static_cast<std::uint32_t>(F::BackgroundRgb);
            if (tile.underlay != 0) {
                rgb = FloorRgb(UnderlayRgb, tile.underlay);
                // The lift of 0 to 11 goes to green and half of it to red. With 11, grass 0x4A7A32
                // becomes 0x4F8532. The addition does not keep channels apart, so an underlay with
                // green above 244 could carry into red.
                const std::uint32_t lift = Scatter(x, y, seed) % 12;
                rgb += lift << 8 | lift / 2 << 16;
            }
            pixels[static_cast<std::size_t>(y * Side + x)] = Opaque | rgb;
        }
    }
    return EncodeWorldMapPng(Side, Side, pixels);
}

// The ids 0 to 5 given here are the ones that Definitions uses as spriteId, so the two lists have
// to change together.
std::vector<ConfigFile> ElementSprites() {
    // Both values become signed before the subtraction, since 3 - 5 in unsigned arithmetic would
    // wrap to a huge number.
    const auto distance = [](std::uint32_t a, std::uint32_t b) {
        return std::abs(static_cast<std::int32_t>(a) - static_cast<std::int32_t>(b));
    };
    std::vector<ConfigFile> files;
    const auto add = [&files](std::int32_t id, const SpriteArchiveLayout& layout) {
        files.push_back({id, 0, EncodeSpriteArchive(layout)});
    };
    add(0, ShadedSprite(11, 11, {0xF0C030, 0x503010}, [&](std::uint32_t x, std::uint32_t y) {
            // Summing the two distances draws a diamond: (5, 1) is 4 away and gets shade 1, (5, 0)
            // is 5 away and forms the rim with shade 2, and the corners get 0.
            const std::int32_t d = distance(x, 5) + distance(y, 5);
            return static_cast<std::uint8_t>(d < 5 ? 1 : d == 5 ? 2 : 0);
        }));
    add(1, ShadedSprite(9, 7, {0xB4B4BC, 0xF4F4FC}, [](std::uint32_t x, std::uint32_t y) {
            if (y == 0) return static_cast<std::uint8_t>(2);
            if (y < 2) return static_cast<std::uint8_t>(1);
            if (y < 5) return static_cast<std::uint8_t>(x >= 3 && x <= 5 ? 1 : 0);
            return static_cast<std::uint8_t>(x >= 1 && x <= 7 ? 1 : 0);
        }));
    add(2, ShadedSprite(7, 7, {0x3070E0, 0xF0F0F0}, [&](std::uint32_t x, std::uint32_t y) {
            // Squared distance draws a disc with a rim: (3, 1) has 4 and gets shade 1, (3, 0) has
            // 9 and gets 2, and the corner (0, 0) has 18 and gets 0.
            const std::int32_t d2 = distance(x, 3) * distance(x, 3) + distance(y, 3) * distance(y, 3);
            return static_cast<std::uint8_t>(d2 <= 4 ? 1 : d2 <= 10 ? 2 : 0);
        }));
    add(3, ShadedSprite(9, 9, {0x8B5A2B, 0xF0F0F0}, [&](std::uint32_t x, std::uint32_t y) {
            // The centre block has to be tested first, because the diagonals run through it and
            // would claim some of its pixels for shade 1.
            if (distance(x, 4) <= 1 && distance(y, 4) <= 1) return static_cast<std::uint8_t>(2);
            return static_cast<std::uint8_t>(distance(x, 4) == distance(y, 4) ? 1 : 0);
        }));
    add(4, ShadedSprite(9, 9, {0x1C2C60}, [&](std::uint32_t x, std::uint32_t y) {
            const bool ring = y <= 1 && distance(x, 4) <= 1;
            const bool shank = x == 4;
            // The arms close towards the bottom: 2 from the middle at y 6, 1 at y 7 and 0 at y 8.
            // The sprite is 9 high, so 8 - y never goes below zero.
            const bool arms = y >= 6 && distance(x, 4) == static_cast<std::int32_t>(8 - y);
            const bool bar = y == 3 && distance(x, 4) <= 2;
            return static_cast<std::uint8_t>(ring || shank || arms || bar ? 1 : 0);
        }));
    add(5, ShadedSprite(5, 5, {0xC02020}, [](std::uint32_t, std::uint32_t) {
            return static_cast<std::uint8_t>(1);
        }));
    return files;
}

std::vector<ConfigFile> Definitions() {
    std::vector<ConfigFile> files;
    // Each file is group, id and bytes. Walking a std::map yields ascending ids, so the files of
    // one group come out sorted.
    for (const auto& [id, rgb] : OverlayRgb) {
        FloorOverlayRecord overlay;
        overlay.rgb = rgb;
        if (id == F::Hedge) overlay.secondaryRgb = HedgeSecondaryRgb;
        files.push_back({ConfigGroups::FloorOverlay, id, EncodeFloorOverlay(overlay)});
    }
    for (const auto& [id, rgb] : UnderlayRgb) {
        FloorUnderlayRecord underlay;
        underlay.rgb = rgb;
        files.push_back({ConfigGroups::FloorUnderlay, id, EncodeFloorUnderlay(underlay)});
    }

    // Indexing creates a record on first use, so exactly the ids named below get a file, and
    // fields not set here keep the record's defaults.
    std::map<std::int32_t, LocTypeRecord> locs;
    locs[F::Wall].interactive = 0;
    locs[F::Door].interactive = 1;
    locs[F::Door].actions[0] = "Open";
    locs[F::Tree].mapSceneId = 0;
    // Scenes 0, 46 and 52 are the slots that FixtureMapScenes fills; a new scene id needs a sprite
    // there to be drawn from that set.
    locs[F::Rock].mapSceneId = 46;
    locs[F::Fountain].mapSceneId = 52;
    locs[F::Beyond].mapSceneId = 200;
    locs[F::Unpainted].mapSceneId = 5;
    locs[F::Shop].mapElementId = F::ShopElement;
    locs[F::Anvil].mapElementId = F::AnvilElement;
    // The Sign's elements are reached through SignWell and SignMill, which get theirs just below,
    // with SignVarp as the variable that goes with the list.
    locs[F::Sign].transforms =
        TransformList{0xFFFF, F::SignVarp, std::nullopt, {F::SignWell, F::SignMill, 0xFFFF}};
    locs[F::SignWell].mapElementId = F::WellElement;
    locs[F::SignMill].mapElementId = F::MillElement;
    locs[F::Secret].mapElementId = F::SecretElement;
    for (const auto& [id, record] : locs)
        files.push_back({ConfigGroups::Loc, id, EncodeLocType(record)});

    std::map<std::int32_t, MapElementRecord> elements;
    elements[F::ShopElement].spriteId = 0;
    elements[F::ShopElement].name = "General<br>Store";
    elements[F::ShopElement].textColour = 0xFFFF80;
    elements[F::ShopElement].textSize = 1;
    elements[F::ShopElement].menuActions[0] = "Browse";
    elements[F::ShopElement].menuActions[2] = "Trade";
    elements[F::ShopElement].secondaryName = "Shop";
    elements[F::ShopElement].category = F::ServicesCategory;
    elements[F::AnvilElement].category = F::ServicesCategory;
    elements[F::WellElement].category = F::LandmarksCategory;
    elements[F::MillElement].category = F::LandmarksCategory;
    // A sprite without a name, the reverse of NameElement further down, which sets a name and no
    // sprite.
    elements[F::AnvilElement].spriteId = 1;
    elements[F::WellElement].spriteId = 2;
    elements[F::WellElement].name = "Well";
    elements[F::WellElement].textColour = 0x80E0FF;
    elements[F::WellElement].textSize = 0;
    elements[F::WellElement].opcode29Value = 0;
    elements[F::WellElement].opcode30Value = 0;
    elements[F::MillElement].spriteId = 3;
    elements[F::MillElement].name = "Mill";
    elements[F::MillElement].textColour = 0xFFFFFF;
    elements[F::MillElement].textSize = 2;
    elements[F::MillElement].opcode29Value = 2;
    elements[F::MillElement].opcode30Value = 2;
    elements[F::SecretElement].spriteId = 5;
    elements[F::SecretElement].flags = 0x2;  // minimap only
    elements[F::NameElement].name = "Fixture Land";
    elements[F::NameElement].textColour = 0xFFFFFF;
    elements[F::NameElement].textSize = 2;
    elements[F::HarbourElement].spriteId = 4;
    elements[F::HarbourElement].name = "Harbour";
    elements[F::HarbourElement].textColour = 0xC0FFC0;
    elements[F::HarbourElement].textSize = 1;
    elements[F::HiddenElement].spriteId = 0;
    for (const auto& [id, record] : elements)
        files.push_back({ConfigGroups::MapElement, id, EncodeMapElement(record)});
    return files;
}

std::int32_t PackDisplay(std::int32_t squareX, std::int32_t squareY, std::int32_t x,
                         std::int32_t y) {
    // The x tile sits above the low 14 bits and the y tile in them. Square 255, tile 63 makes
    // 16383, the largest value 14 bits hold. PackDisplay(11, 20, 31, 56) packs x 735 and y 1336
    // into 12043576.
    return (squareX * Side + x) << 14 | (squareY * Side + y);
}

// The isle's records, its tile file and ground texture; its overview image.
std::vector<std::uint8_t> BuildIsle(WorldMapFixture& out) {
    // Works on references into the fixture, so the isle's records are complete only once this
    // returns. The overview image is returned because Build puts it into worldMap itself.
    WorldmapAreaRecord& isle = out.isle;
    isle.internalName = F::IsleInternalName;
    isle.name = "Fixture Isle";
    isle.origin = (F::IsleSourceSquareX * Side + 32) << 14 | (F::IsleSourceSquareY * Side + 32);
    isle.backgroundColour = F::BackgroundRgb;
    isle.defaultZoom = F::IsleDefaultZoom;
    WorldmapSubareaRecord& subarea = isle.subareas.emplace_back();
    subarea.type = 1;
    subarea.srcSquareX = F::IsleSourceSquareX;
    subarea.srcSquareY = F::IsleSourceSquareY;
    subarea.dispSquareX = F::IsleSquareX;
    subarea.dispSquareY = F::IsleSquareY;

    PlannedSquare square;
    for (std::int32_t x = 0; x < Side; ++x) {
        for (std::int32_t y = 0; y < Side; ++y) {
            const std::int32_t dx = x - 32;
            const std::int32_t dy = y - 32;
            // Leaves a grass disc in water: (51, 32) has 361 and stays land, (52, 32) has exactly
            // 400 and is water.
            if (dx * dx + dy * dy >= 20 * 20) square.overlay(x, y, F::Water);
        }
    }
    SquareEntryRecord& entry = out.isleComposite.squares.emplace_back();
    entry.sourceSquareX = F::IsleSourceSquareX;
    entry.sourceSquareY = F::IsleSourceSquareY;
    entry.targetSquareX = F::IsleSquareX;
    entry.targetSquareY = F::IsleSquareY;
    entry.groupId = F::IsleGroup;
    entry.fileId = 0;
    SquareTileFileRecord file;
    file.targetSquareX = F::IsleSquareX;
    file.targetSquareY = F::IsleSquareY;
    std::vector<std::uint32_t> overview(static_cast<std::size_t>(Side * Side));
    for (std::int32_t x = 0; x < Side; ++x) {
        for (std::int32_t y = 0; y < Side; ++y) {
            const PlannedTile& tile = square.at(x, y);
            file.tiles[static_cast<std::size_t>(x * Side + y)] = TileRecord(tile);
            // One pixel stands for one tile, so an overlay colours all of it whatever its shape,
            // and the underlay shows only where level 0 has no overlay.
            const std::uint32_t rgb = tile.overlays[0].id != 0
                                          ? FloorRgb(OverlayRgb, tile.overlays[0].id)
                                          : FloorRgb(UnderlayRgb, tile.underlay);
            // Image rows run from north to south while y grows northwards, hence the flip: y 63
            // lands in row 0 and y 0 in row 63. The tile array above is indexed by column instead.
            overview[static_cast<std::size_t>((Side - 1 - y) * Side + x)] = Opaque | rgb;
        }
    }
    out.geography.push_back({F::IsleGroup, "", {{0, "", EncodeSquareTileFile(file)}}});
    out.ground.push_back({F::IsleGroup, "", {{0, "", GroundTexture(square, 11)}}});
    // The Well element is listed twice, 24 tiles apart, so an element id does not identify a
    // single position here.
    out.isleComposite.elements = {
        {F::WellElement, PackDisplay(F::IsleSquareX, F::IsleSquareY, 20, 32), 0},
        {F::WellElement, PackDisplay(F::IsleSquareX, F::IsleSquareY, 44, 32), 0},
        {F::HarbourElement, PackDisplay(F::IsleSquareX, F::IsleSquareY, 32, 14), 0},
    };
    return EncodeWorldMapPng(Side, Side, overview);
}

WorldMapFixture Build() {
    WorldMapFixture out;
    out.config = Definitions();
    out.sprites = ElementSprites();

    WorldmapAreaRecord& area = out.area;
    area.internalName = F::InternalName;
    area.name = "Fixture Land";
    // The same packing as PackDisplay, but in source squares: tile (31, 34) of the square one
    // column east of the first.
    area.origin = ((F::SourceSquareX + 1) * Side + 31) << 14 | (F::SourceSquareY * Side + 34);
    area.backgroundColour = F::BackgroundRgb;
    area.isMain = 1;
    WorldmapSubareaRecord& subarea = area.subareas.emplace_back();
    subarea.srcSquareX = F::SourceSquareX;
    subarea.srcSquareY = F::SourceSquareY;
    // The maximum squares are inclusive, hence the -1.
    subarea.srcMaxSquareX = F::SourceSquareX + F::Columns - 1;
    subarea.srcMaxSquareY = F::SourceSquareY + F::Rows - 1;
    subarea.dispSquareX = F::FirstSquareX;
    subarea.dispSquareY = F::FirstSquareY;
    subarea.dispMaxSquareX = F::FirstSquareX + F::Columns - 1;
    subarea.dispMaxSquareY = F::FirstSquareY + F::Rows - 1;

    // The overview: a pixel a tile, the top row the northern edge.
    constexpr std::int32_t Width = F::Columns * Side;
    constexpr std::int32_t Height = F::Rows * Side;
    // Starts out as background, so any part of the area that no square or zone covers keeps that
    // colour.
    std::vector<std::uint32_t> overview(static_cast<std::size_t>(Width * Height),
                                        Opaque | F::BackgroundRgb);
    // Copies a rectangle of one square into the overview. Working by rectangle lets the same code
    // serve whole squares and single 8 by 8 zones.
    const auto shade = [&overview](std::int32_t column, std::int32_t row, PlannedSquare& s,
                                   std::int32_t x0, std::int32_t y0, std::int32_t w,
                                   std::int32_t h) {
        for (std::int32_t x = x0; x < x0 + w; ++x) {
            for (std::int32_t y = y0; y < y0 + h; ++y) {
                const PlannedTile& tile = s.at(x, y);
                std::uint32_t rgb = F::BackgroundRgb;
                if (tile.overlays[0].id != 0) {
                    rgb = FloorRgb(OverlayRgb, tile.overlays[0].id);
                } else if (tile.underlay != 0) {
                    rgb = FloorRgb(UnderlayRgb, tile.underlay);
                }
                const std::int32_t px = column * Side + x;
                // Flips the whole image, not each square: row 0, y 0 becomes the bottom line,
                // Height - 1.
                const std::int32_t py = Height - 1 - (row * Side + y);
                overview[static_cast<std::size_t>(py * Width + px)] = Opaque | rgb;
            }
        }
    };

    // Painters and cells are matched by index, and the loop count of 4 has to agree with both. The
    // index also becomes the group id and the texture seed, so reordering changes more than the
    // layout.
    void (*const painters[])(PlannedSquare&) = {PaintFeatures, PaintVillage, PaintLake,
                                                 PaintForest};
    const std::int32_t cells[][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}};
    for (std::int32_t i = 0; i < 4; ++i) {
        // A fresh square in each pass, so that nothing from the previous painter carries over.
        PlannedSquare square;
        painters[i](square);
        const std::int32_t column = cells[i][0];
        const std::int32_t row = cells[i][1];
        // This reference holds only for the current pass, as the next emplace_back may move the
        // entries.
        SquareEntryRecord& entry = out.composite.squares.emplace_back();
        entry.sourceSquareX = static_cast<std::uint16_t>(F::SourceSquareX + column);
        entry.sourceSquareY = static_cast<std::uint16_t>(F::SourceSquareY + row);
        entry.targetSquareX = static_cast<std::uint16_t>(F::FirstSquareX + column);
        entry.targetSquareY = static_cast<std::uint16_t>(F::FirstSquareY + row);
        entry.groupId = i;
        entry.fileId = 0;
        SquareTileFileRecord file;
        file.targetSquareX = static_cast<std::uint8_t>(entry.targetSquareX);
        file.targetSquareY = static_cast<std::uint8_t>(entry.targetSquareY);
        for (std::int32_t x = 0; x < Side; ++x) {
            for (std::int32_t y = 0; y < Side; ++y)
                file.tiles[static_cast<std::size_t>(x * Side + y)] = TileRecord(square.at(x, y));
        }
        // Tile file and texture go under the same group id, the one stored in the entry. Groups 0
        // to 3 are taken here, so the zone and isle groups need other ids.
        out.geography.push_back({i, "", {{0, "", EncodeSquareTileFile(file)}}});
        out.ground.push_back(
            {i, "", {{0, "", GroundTexture(square, static_cast<std::uint32_t>(i))}}});
        shade(column, row, square, 0, 0, Side, Side);
    }

    PlannedSquare zoned;
    PaintZones(zoned);
    const std::int32_t zones[][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {5, 5}, {6, 5}};
    // A reference into out.geography that stays in use throughout the loop, so nothing may be
    // added to geography until the loop is done.
    InMemoryGroup& zoneFiles = out.geography.emplace_back();
    zoneFiles.id = F::ZoneGroup;
    for (std::int32_t i = 0; i < 6; ++i) {
        const std::int32_t zx = zones[i][0];
        const std::int32_t zy = zones[i][1];
        ZoneEntryRecord& entry = out.composite.zones.emplace_back();
        entry.sourceSquareX = F::SourceSquareX + 1;
        entry.sourceSquareY = F::SourceSquareY + 1;
        entry.sourceZoneX = static_cast<std::uint8_t>(zx);
        entry.sourceZoneY = static_cast<std::uint8_t>(zy);
        entry.targetSquareX = F::FirstSquareX + 1;
        entry.targetSquareY = F::FirstSquareY + 1;
        entry.targetZoneX = static_cast<std::uint8_t>(zx);
        entry.targetZoneY = static_cast<std::uint8_t>(zy);
        entry.groupId = F::ZoneGroup;
        // Zones share one group and differ by file id, whereas each full square has a group of its
        // own with file 0.
        entry.fileId = i;
        ZoneTileFileRecord file;
        file.targetSquareX = static_cast<std::uint8_t>(entry.targetSquareX);
        file.targetSquareY = static_cast<std::uint8_t>(entry.targetSquareY);
        file.targetZoneX = entry.targetZoneX;
        file.targetZoneY = entry.targetZoneY;
        for (std::int32_t x = 0; x < 8; ++x) {
            for (std::int32_t y = 0; y < 8; ++y) {
                // Tiles are indexed within the zone but read from the whole square: tile (0, 0) of
                // zone (5, 5) comes from (40, 40).
                file.tiles[static_cast<std::size_t>(x * 8 + y)] =
                    TileRecord(zoned.at(zx * 8 + x, zy * 8 + y));
            }
        }
        zoneFiles.files.push_back({i, "", EncodeZoneTileFile(file)});
        shade(1, 1, zoned, zx * 8, zy * 8, 8, 8);
    }
    // The zones share a single texture of the full 64 by 64 square, including the tiles around
    // them that belong to none of the six.
    out.ground.push_back({F::ZoneGroup, "", {{0, "", GroundTexture(zoned, 7)}}});

    // The display squares are written as numbers here, so they do not follow a change to
    // FirstSquareX or FirstSquareY.
    out.composite.elements = {
        {F::NameElement, PackDisplay(11, 20, 31, 56), 0},
        {F::HarbourElement, PackDisplay(12, 20, 52, 36), 0},
        {F::ShopElement, PackDisplay(11, 20, 24, 24), 0},
        {F::WellElement, PackDisplay(11, 21, 16, 21), 0},
        {F::HiddenElement, PackDisplay(10, 21, 40, 40), 1},
    };

    // Has to run before worldMap is put together, because it fills the isle's area and composite
    // records that are encoded there.
    const std::vector<std::uint8_t> isleTexture = BuildIsle(out);
    const std::string name = F::InternalName;
    const std::string isle = F::IsleInternalName;
    out.worldMap = {
        {0,
         "details",
         {{F::AreaId, name, EncodeWorldmapArea(area)},
          {F::IsleAreaId, isle, EncodeWorldmapArea(out.isle)}}},
        {1,
         "compositemap",
         {{0, name, EncodeCompositeMap(out.composite)},
          {1, isle, EncodeCompositeMap(out.isleComposite)}}},
        {2,
         "compositetexture",
         {{0, name, EncodeWorldMapPng(Width, Height, overview)}, {1, isle, isleTexture}}},
        {3, name, {{0, "labels", {}}}},
        {4, isle, {{0, "labels", {}}}},
    };
    return out;
}

// Palette images of side x side pixels, index by shade.
std::shared_ptr<tarnwick::IndexedSprite> SceneSprite(std::int32_t side,
                                                     std::vector<std::uint32_t> colours,
                                                     std::uint8_t (*shade)(std::int32_t,
                                                                           std::int32_t,
                                                                           std::int32_t)) {
    // The shade function is a plain pointer, so the lambdas passed in cannot capture anything and
    // receive the side length as an argument.
    auto sprite = std::make_shared<tarnwick::IndexedSprite>();
    sprite->m_width = sprite->m_height = sprite->m_fullWidth = sprite->m_fullHeight = side;
    // One entry more than there are colours, because index 0 is kept for pixels without a colour.
    // Shade 2 therefore picks colours[1].
    auto palette = SharedArray<std::uint32_t>::Make(colours.size() + 1);
    for (std::size_t i = 0; i < colours.size(); ++i) palette[i + 1] = Opaque | colours[i];
    sprite->m_palette = palette;
    for (std::int32_t y = 0; y < side; ++y) {
        for (std::int32_t x = 0; x < side; ++x) sprite->m_indices.push_back(shade(side, x, y));
    }
    return sprite;
}

}  // namespace

const WorldMapFixture& BuilderWorldMap() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. Build reads the colour maps at the top, which are set up at program start, so
    // this must not be called from another file's static initialisers.
    static const WorldMapFixture fixture = Build();
    return fixture;
}

tarnwick::MapSceneSprites FixtureMapScenes() {
    // Three slots are filled below, and the rest stay as constructed.
    tarnwick::MapSceneSprites scenes(static_cast<std::size_t>(WorldMapFixture::MapSceneCount));
    scenes[0] = SceneSprite(8, {0x1E5A1E, 0x3C8C32}, [](std::int32_t n, std::int32_t x,
                                                         std::int32_t y) {
        // The middle of an even side falls between two pixels, so offsets are doubled to remain
        // whole: with side 8, x 3 gives -1 and x 4 gives 1. Pixel (3, 3) has 2 and gets index 2,
        // (0, 3) has 50 and gets 1, and (0, 2) has 58 and gets 0.
        const std::int32_t dx = 2 * x - (n - 1);
        const std::int32_t dy = 2 * y - (n - 1);
        const std::int32_t d2 = dx * dx + dy * dy;
        return static_cast<std::uint8_t>(d2 <= 16 ? 2 : d2 <= 50 ? 1 : 0);
    });
    scenes[46] = SceneSprite(8, {0x6E6E6E, 0xA8A8A8}, [](std::int32_t n, std::int32_t x,
                                                          std::int32_t y) {
        const std::int32_t dx = 2 * x - (n - 1);
        const std::int32_t dy = 2 * y - (n - 1);
        // Weighting dy twice makes the shape wider than tall: (0, 3) has 51 and is inside, (3, 0)
        // has 99 and is outside. The quarter with low x and y then gets the second colour.
        if (dx * dx + 2 * dy * dy > 60) return static_cast<std::uint8_t>(0);
        return static_cast<std::uint8_t>(x < n / 2 && y < n / 2 ? 2 : 1);
    });
    scenes[52] = SceneSprite(9, {0x3C78DC, 0xF0F0F0}, [](std::int32_t n, std::int32_t x,
                                                          std::int32_t y) {
        // The side of 9 is odd, so n / 2 = 4 is the exact middle pixel and no doubling is needed.
        const std::int32_t dx = x - n / 2;
        const std::int32_t dy = y - n / 2;
        const std::int32_t d2 = dx * dx + dy * dy;
        // Gives a small centre and a separate ring: (4, 3) has 1 and gets index 2, (4, 2) has 4
        // and gets 0, and (4, 1) has 9 and gets 1.
        return static_cast<std::uint8_t>(d2 <= 1 ? 2 : d2 >= 9 && d2 <= 16 ? 1 : 0);
    });
    return scenes;
}

}  // namespace mrth::test
