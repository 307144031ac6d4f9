// Terrain and environment decoding, the void fills, the noise heights and the
// grid routines, over files from the cache builder's terrain writer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cachebuilder/TerrainRecord.h"
#include "core/LcgRandom.h"
#include "core/StartupTables.h"
#include "tarnwick/morvith3/world/TerrainDecoder.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/ZoneRotation.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::EncodeEnvironment;
using mrth::test::EncodeTerrainSquare;
using mrth::test::EnvironmentRecord;
using mrth::test::TerrainSquare;

// The decoder writes to grids reached through free functions, so their contents outlive a test.
// SetUp therefore resets them and the collision maps, which the tests index by plane.
class TerrainDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetTerrainGrids();
        for (CollisionMap& map : m_maps) map.reset();
    }
    CollisionMaps m_maps;
};

// The plane 0 height expected where a tile stores none. The two offsets are added to the world
// coordinates before the noise is sampled, and the result is scaled by -8, so a noise height of 35
// becomes -280.
std::int32_t generatedHeight(std::int32_t worldX, std::int32_t worldY) {
    return -proceduralHeight(worldX + 932731, worldY + 556238) * 8;
}

// The square lands at region (8, 16) with world base (3000, 4000), so its tile (1, 2) is read back
// at (9, 18) and its noise comes from world (3009, 4018).
TEST_F(TerrainDecoderTest, OpcodeTableThroughSquare) {
    TerrainSquare square;
    square.at(0, 1, 2).flags = 1;  // 50, 0
    square.at(0, 3, 3).height = 1;
    square.at(1, 3, 3).height = 5;
    // The underlay opcode is the id plus 81, as a flags opcode is the flags plus 49. The overlay
    // opcode on the next line packs both shape and rotation: 2 + 11 * 4 + 3 = 49.
    square.at(0, 4, 4).underlay = 1;             // 82
    square.at(0, 5, 5) = {0, 0, 300, 11, 3, 9};  // 49: shape 11, rotation 3
    square.at(0, 6, 6) = {3, 7, 2, 0, 0, 12};
    ASSERT_TRUE(decodeTerrainSquare(EncodeTerrainSquare(square), 8, 16, 3000, 4000, m_maps));

    EXPECT_EQ(tileFlags().get(0, 9, 18), 1);
    EXPECT_EQ(getTileHeight(0, 9, 18), generatedHeight(3009, 4018));
    // A stored height of 1 reads back as 0, not as -8. Other stored heights count in steps of 8
    // below the plane beneath: 5 on plane 1 gives 0 - 5 * 8 = -40.
    EXPECT_EQ(getTileHeight(0, 11, 19), 0);
    EXPECT_EQ(getTileHeight(1, 11, 19), -40);
    // With no stored height, an upper plane sits 240 below the plane under it in value, whatever
    // that plane's own height came from.
    EXPECT_EQ(getTileHeight(1, 9, 18), getTileHeight(0, 9, 18) - 240);
    EXPECT_EQ(tileUnderlays().get(0, 12, 20), 1);
    EXPECT_EQ(tileOverlays().get(0, 13, 21), 300);
    EXPECT_EQ(tileOverlayShapes().get(0, 13, 21), 11);
    EXPECT_EQ(tileOverlayRotations().get(0, 13, 21), 3);
    EXPECT_EQ(getTileHeight(0, 13, 21), -72);
    EXPECT_EQ(tileFlags().get(0, 14, 22), 3);
    EXPECT_EQ(tileUnderlays().get(0, 14, 22), 7);
    EXPECT_EQ(tileOverlays().get(0, 14, 22), 2);
}

// An empty square placed at x 64 overhangs the 104-tile region, so just its first 40 columns land.
// Noise heights of 10 to 60 bound plane 0 to -480..-80, and plane 3 is three steps of 240 further
// down.
TEST_F(TerrainDecoderTest, GeneratedHeightsAndBordersOfTheSquare) {
    ASSERT_TRUE(decodeTerrainSquare(EncodeTerrainSquare(TerrainSquare{}), 64, 0, 0, 0, m_maps));
    for (std::int32_t x = 64; x < 104; ++x) {
        for (std::int32_t y = 0; y < 64; ++y) {
            const std::int32_t h = getTileHeight(0, x, y);
            ASSERT_GE(h, -480);
            ASSERT_LE(h, -80);
            ASSERT_EQ(getTileHeight(3, x, y), h - 720);
        }
    }
    // Not-loaded cleared on every plane's map inside 1..102 only.
    for (const CollisionMap& map : m_maps) {
        EXPECT_EQ(map.flagAt(64, 1) & CollisionMap::NotLoaded, 0u);
        EXPECT_EQ(map.flagAt(98, 60) & CollisionMap::NotLoaded, 0u);
        // The square covers y 0..63 and starts at x 64, so (98, 64) and (63, 1) are its nearest
        // neighbours and must stay not loaded. Row 0 holds the border flag alone.
        EXPECT_NE(map.flagAt(98, 64) & CollisionMap::NotLoaded, 0u);
        EXPECT_NE(map.flagAt(63, 1) & CollisionMap::NotLoaded, 0u);
        EXPECT_EQ(map.flagAt(70, 0), CollisionMap::Border);
    }
}

// Tiles are stored back to back, so one that falls outside the region must still be read to its
// end or the next tile would start at the wrong byte. The cases put plane, x and y out of range in
// turn.
TEST_F(TerrainDecoderTest, TilesOutsideTheRegionConsumeTheirBytes) {
    // Opcodes take two bytes here: an overlay opcode with a two-byte id, a flags opcode, an
    // underlay opcode, then opcode 1 with its one-byte height, which ends the tile. That is 4 + 2
    // + 2 + 3 = 11 bytes, and the trailing 0xAA must stay unread.
    const std::vector<std::uint8_t> bytes = {0x00, 0x02, 0x00, 0x07, 0x00, 0x33,
                                             0x00, 0x60, 0x00, 0x01, 0x05, 0xAA};
    for (const auto& [plane, x, y] :
         std::vector<std::array<std::int32_t, 3>>{{4, 0, 0}, {-1, 0, 0}, {0, 104, 0}, {0, 0, -1}}) {
        TerrainReader reader(bytes);
        decodeTile(reader, plane, x, y, 0, 0, 0);
        EXPECT_TRUE(reader.ok());
        EXPECT_EQ(reader.position(), 11u);
    }
    EXPECT_EQ(tileOverlays().get(0, 0, 0), 0);
    EXPECT_EQ(tileFlags().get(0, 0, 0), 0);
}

TEST_F(TerrainDecoderTest, ShortFileIsRefusedBeforeAnyGridChanges) {
    TerrainSquare square;
    for (auto& tile : square.tiles) tile.underlay = 2;
    std::vector<std::uint8_t> file = EncodeTerrainSquare(square);
    // One missing byte at the very end is enough for refusal, although the tiles before it are
    // complete. None of their underlays may reach the grid.
    file.resize(file.size() - 1);
    EXPECT_FALSE(decodeTerrainSquare(file, 0, 0, 0, 0, m_maps));
    for (std::int32_t x = 0; x < 64; ++x) {
        for (std::int32_t y = 0; y < 64; ++y) {
            ASSERT_EQ(tileUnderlays().get(0, x, y), 0);
            // The refused square is left as a void area: 127 is the shadow value fillVoidArea
            // writes, while a plain reset does not leave it there.
            ASSERT_EQ(tileShadows().get(0, x, y), 127);
        }
    }
    EXPECT_NE(m_maps[0].flagAt(5, 5) & CollisionMap::NotLoaded, 0u);
    // A zone from the same file: a void zone instead.
    tileHeights().set(2, 23, 40, -16);
    EXPECT_FALSE(decodeZoneTerrain(file, 2, 24, 40, 0, 0, 0, 0, 0, 0, m_maps));
    EXPECT_EQ(getTileHeight(2, 24, 41), 0);
    // The void zone's corner takes the -16 planted just west of it at (23, 40). The tile at (24,
    // 41) has a western neighbour of 0, so it stays 0.
    EXPECT_EQ(getTileHeight(2, 24, 40), -16);
    EXPECT_NE(m_maps[2].flagAt(25, 41) & CollisionMap::NotLoaded, 0u);
}

// Copies the template zone at plane 2, (16, 40) to plane 0, (32, 48) in all four rotations. The
// underlays run from 1 to 64 without repeats, so a tile that lands in the wrong place shows up by
// its id.
TEST_F(TerrainDecoderTest, ZoneLandsRotatedWithTemplateHeights) {
    TerrainSquare square;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            mrth::test::TerrainTile& tile = square.at(2, 16 + i, 40 + j);
            tile.underlay = static_cast<std::uint16_t>(1 + i * 8 + j);
            tile.overlay = 1;
            tile.overlayShape = 2;
            tile.overlayRotation = 1;
        }
    }
    square.at(2, 16, 48).underlay = 999;  // outside the zone
    const std::vector<std::uint8_t> file = EncodeTerrainSquare(square);
    for (std::int32_t rotation = 0; rotation < 4; ++rotation) {
        resetTerrainGrids();
        ASSERT_TRUE(decodeZoneTerrain(file, 0, 32, 48, 2, 16, 40, rotation, 1000, 2000, m_maps));
        for (std::int32_t i = 0; i < 8; ++i) {
            for (std::int32_t j = 0; j < 8; ++j) {
                const std::int32_t x = 32 + rotateZoneTileX(i, j, rotation);
                const std::int32_t y = 48 + rotateZoneTileY(i, j, rotation);
                ASSERT_EQ(tileUnderlays().get(0, x, y), 1 + i * 8 + j) << rotation;
                // The zone's rotation is added to the overlay's own, modulo 4: an overlay rotation
                // of 1 in a zone turned by 3 comes out as 0.
                ASSERT_EQ(tileOverlayRotations().get(0, x, y), (1 + rotation) & 3);
                // The noise is sampled at the unrotated offset (i, j) while the height is stored
                // at the rotated tile. Sampling at (x, y) instead would match for rotation 0 but
                // not in general for the others.
                ASSERT_EQ(getTileHeight(0, x, y), generatedHeight(32 + i + 1000, 48 + j + 2000));
            }
        }
        EXPECT_EQ(tileUnderlays().get(0, 40, 48), 0);
    }
    EXPECT_EQ(m_maps[0].flagAt(33, 49) & CollisionMap::NotLoaded, 0u);
    // Just the destination plane's collision map is opened, so plane 1 above the zone stays not
    // loaded.
    EXPECT_NE(m_maps[1].flagAt(33, 49) & CollisionMap::NotLoaded, 0u);
}

// An independent form of the noise in wide and floating arithmetic.
std::int64_t referenceHash(std::int64_t x, std::int64_t y) {
    // Unsigned 64-bit arithmetic masked to 32 bits reproduces 32-bit wrap-around without signed
    // overflow. The products below may wrap at 64 bits too, which leaves their low 32 bits exact.
    // For (0, 0), n is 0 and the value is 34135309, which shifted right by 19 gives 65.
    std::uint64_t n = static_cast<std::uint64_t>(x + y * 57) & 0xFFFFFFFFu;
    n = (n ^ (n << 13)) & 0xFFFFFFFFu;
    const std::uint64_t value =
        (n * ((n * n * 15731u + 789221u) & 0xFFFFFFFFu) + 34135309u) & 0xFFFFFFFFu;
    return static_cast<std::int64_t>(value >> 19) & 0xFF;
}

// Weights the four edge neighbours by 1/8, the four corners by 1/16 and the centre by 1/4. The
// three parts are floored separately, as integer division would do, so the maximum is 127 + 63 +
// 63 = 253 rather than 255.
double referenceSmooth(std::int64_t x, std::int64_t y) {
    const std::int64_t edges = referenceHash(x - 1, y) + referenceHash(x + 1, y) +
                               referenceHash(x, y - 1) + referenceHash(x, y + 1);
    const std::int64_t corners = referenceHash(x - 1, y - 1) + referenceHash(x + 1, y - 1) +
                                 referenceHash(x - 1, y + 1) + referenceHash(x + 1, y + 1);
    return std::floor(edges / 8.0) + std::floor(corners / 16.0) +
           std::floor(referenceHash(x, y) / 4.0);
}

// Cosine interpolation in 16-bit fixed point, where 1024 angle steps make half a turn. For t 1 and
// period 4 the angle is 256 steps, the cosine 46340 and f 9598. Both products are floored on their
// own, so blending 100 with 100 there gives 85 + 14 = 99.
double referenceBlend(double a, double b, std::int64_t t, std::int64_t period) {
    const double angle = static_cast<double>(t * 1024 / period) * 0.0030679615;
    const double cosine = std::trunc(std::cos(angle) * 65536.0);
    const double f = std::floor((65536.0 - cosine) / 2.0);
    return std::floor(a * (65536.0 - f) / 65536.0) + std::floor(b * f / 65536.0);
}

// Blends the four surrounding cell corners along x, then the two results along y. Coordinates must
// not be negative, because division and remainder truncate toward zero. With period 1 the
// remainders are 0 and the result is the smoothed value itself.
double referenceNoise(std::int64_t x, std::int64_t y, std::int64_t period) {
    const std::int64_t cx = x / period;
    const std::int64_t cy = y / period;
    const std::int64_t tx = x % period;
    const std::int64_t ty = y % period;
    return referenceBlend(
        referenceBlend(referenceSmooth(cx, cy), referenceSmooth(cx + 1, cy), tx, period),
        referenceBlend(referenceSmooth(cx, cy + 1), referenceSmooth(cx + 1, cy + 1), tx, period),
        ty, period);
}

// Sums noise of periods 4, 2 and 1 at full, half and quarter weight, centred on 128. The floors
// matter below the centre: a noise of 127 contributes -1 at half weight, where truncation would
// give 0. A sum of 51 gives 35 + 15 = 50, and -200 gives -25, which is clamped to 10.
std::int32_t referenceHeight(std::int64_t x, std::int64_t y) {
    const double n = referenceNoise(x + 45365, y + 91923, 4) - 128 +
                     std::floor((referenceNoise(x + 10294, y + 37821, 2) - 128) / 2.0) +
                     std::floor((referenceNoise(x, y, 1) - 128) / 4.0);
    const double height = 35 - std::trunc(n * -0.3);
    return static_cast<std::int32_t>(std::clamp(height, 10.0, 60.0));
}

TEST(TerrainNoise, HashSpotValuesAndRange) {
    EXPECT_EQ(hashNoise(0, 0), 65);
    for (const auto& [x, y] :
         std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0},
                                                            {1, 0},
                                                            {0, 1},
                                                            {932731 + 3200, 556238 + 3200},
                                                            {123456, 654321},
                                                            {7, 99999}}) {
        EXPECT_EQ(hashNoise(x, y), referenceHash(x, y)) << x << "," << y;
        EXPECT_EQ(proceduralHeight(x, y), referenceHeight(x, y)) << x << "," << y;
    }
    // The starting values lie beyond opposite ends of the allowed 10..60, so the first in-range
    // sample replaces both. The final low < high check rejects a generator that returns one
    // constant height.
    std::int32_t low = 99;
    std::int32_t high = 0;
    for (std::int32_t x = 0; x < 1000; ++x) {
        for (std::int32_t y = 0; y < 1000; ++y) {
            const std::int32_t h = proceduralHeight(932731 + x * 7, 556238 + y * 13);
            low = std::min(low, h);
            high = std::max(high, h);
        }
    }
    EXPECT_GE(low, 10);
    EXPECT_LE(high, 60);
    EXPECT_LT(low, high);
}

// Heights are planted on column 65 and row 65, just past the area. Its last column and row copy
// them, so (64, 3) takes -103 and (3, 64) takes -303, while the near edges and the interior keep
// what they had.
TEST_F(TerrainDecoderTest, VoidAreaCopiesFarEdgesOnly) {
    for (std::int32_t i = 0; i < 104; ++i) {
        tileHeights().set(0, 65, i, -100 - i);
        tileHeights().set(0, i, 65, -300 - i);
    }
    tileHeights().set(0, 10, 10, -7);
    fillVoidArea(0, 0, 64, 64);
    std::int32_t marked = 0;
    for (std::int32_t x = 0; x < 104; ++x) {
        for (std::int32_t y = 0; y < 104; ++y) marked += tileShadows().get(0, x, y) == 127 ? 1 : 0;
    }
    // Both ends are included, so a size of 64 marks 65 tiles a side. The shadows of plane 1 stay
    // untouched.
    EXPECT_EQ(marked, 65 * 65);
    EXPECT_EQ(getTileHeight(0, 64, 3), -103);
    EXPECT_EQ(getTileHeight(0, 3, 64), -303);
    EXPECT_EQ(getTileHeight(0, 10, 10), -7);
    EXPECT_EQ(getTileHeight(0, 0, 5), 0);
    EXPECT_EQ(tileShadows().get(1, 5, 5), 0);
}

TEST_F(TerrainDecoderTest, VoidZoneCornerTable) {
    struct Case {
        std::int32_t x0, y0;
        std::int32_t west, south, southWest;  // heights at (x0-1,y0), (x0,y0-1), (x0-1,y0-1)
        std::int32_t corner;
    };
    // The corner takes the first height that is not 0, looking west, then south, then south-west,
    // so a neighbour at height 0 counts as absent. Zones at x 0 or y 0 have no neighbour on that
    // side and must not look for one.
    for (const Case& c : std::vector<Case>{{8, 8, -5, -6, -7, -5},
                                           {8, 8, 0, -6, -7, -6},
                                           {8, 8, 0, 0, -7, -7},
                                           {8, 8, 0, 0, 0, 0},
                                           {0, 8, 0, -6, 0, -6},
                                           {8, 0, -5, 0, 0, -5},
                                           {0, 0, 0, 0, 0, 0}}) {
        resetTerrainGrids();
        // Old heights along the diagonal show that the zone is cleared before its edges are
        // copied: the tile at offset (5, 5) must end at 0, not -99.
        for (std::int32_t i = 0; i < 8; ++i) tileHeights().set(1, c.x0 + i, c.y0 + i, -99);
        if (c.x0 > 0) tileHeights().set(1, c.x0 - 1, c.y0, c.west);
        if (c.y0 > 0) tileHeights().set(1, c.x0, c.y0 - 1, c.south);
        if (c.x0 > 0 && c.y0 > 0) tileHeights().set(1, c.x0 - 1, c.y0 - 1, c.southWest);
        if (c.x0 > 0) tileHeights().set(1, c.x0 - 1, c.y0 + 3, -33);
        if (c.y0 > 0) tileHeights().set(1, c.x0 + 4, c.y0 - 1, -44);
        fillVoidZone(1, c.x0, c.y0);
        EXPECT_EQ(getTileHeight(1, c.x0, c.y0), c.corner) << c.x0 << "," << c.y0;
        EXPECT_EQ(getTileHeight(1, c.x0, c.y0 + 3), c.x0 > 0 ? -33 : 0);
        EXPECT_EQ(getTileHeight(1, c.x0 + 4, c.y0), c.y0 > 0 ? -44 : 0);
        EXPECT_EQ(getTileHeight(1, c.x0 + 5, c.y0 + 5), 0);
    }
}

TEST_F(TerrainDecoderTest, EnvironmentFirstRunCoversTheSquare) {
    EnvironmentRecord uniform;
    uniform.headerColour = {10, 20, 30};
    uniform.headerValue = 4;
    uniform.runColour = {1, 2, 3};
    uniform.runLength = 5;
    ASSERT_TRUE(decodeEnvironment(EncodeEnvironment(uniform), 64, 0));
    // This reference is read again after resetTerrainGrids below, so it relies on the table being
    // reset in place.
    const auto& colours = TileCornerTable();
    const auto entry = [&](std::int32_t p, std::int32_t x, std::int32_t y) {
        // Entries are ordered by plane, then x, then y, 104 to a side: (3, 103, 63) is at (3 * 104
        // + 103) * 104 + 63 = 43223.
        return colours[static_cast<std::size_t>((p * 104 + x) * 104 + y)];
    };
    // A uniform record paints the header colour on all planes and ignores the run colour. The
    // fourth member is 1 on a painted entry and 0 on one the square did not reach.
    EXPECT_EQ(entry(3, 103, 63), (TileCornerEntry{10, 20, 30, 1}));
    EXPECT_EQ(environmentValues().get(0, 64, 0), 4);
    EXPECT_EQ(entry(0, 63, 0), (TileCornerEntry{0, 0, 0, 0}));
    EXPECT_EQ(entry(0, 64, 64), (TileCornerEntry{0, 0, 0, 0}));

    EnvironmentRecord coloured = uniform;
    coloured.uniform = false;
    coloured.runColour = {200, 100, 50};
    coloured.runValue = 9;
    coloured.longLength = true;
    coloured.runLength = 70000;
    coloured.rest = {0, 0x00, 0x10, 7, 7, 7, 7};  // a later run, never read
    ASSERT_TRUE(decodeEnvironment(EncodeEnvironment(coloured), 0, 0));
    EXPECT_EQ(entry(2, 0, 0), (TileCornerEntry{200, 100, 50, 1}));
    EXPECT_EQ(environmentValues().get(2, 63, 63), 9);

    std::vector<std::uint8_t> cut = EncodeEnvironment(coloured);
    // Dropping the later run alone would still leave a complete first run. The one extra byte cuts
    // into the data that is needed, and the refusal must leave both tables as the reset made them.
    cut.resize(cut.size() - coloured.rest.size() - 1);
    resetTerrainGrids();
    EXPECT_FALSE(decodeEnvironment(cut, 0, 0));
    EXPECT_EQ(entry(0, 0, 0), (TileCornerEntry{0, 0, 0, 0}));
    EXPECT_EQ(environmentValues().get(0, 0, 0), 0);
}

TEST_F(TerrainDecoderTest, GridsIndexAndReset) {
    tileOcclusion().set(1, 2, 3, 77);
    // The occlusion grid is 105 to a side and the environment grid 104, so the same tile has
    // different offsets: 11238 here and 11027 below. Code that indexes the raw data must use the
    // grid's own stride.
    EXPECT_EQ(tileOcclusion().data()[(1 * 105 + 2) * 105 + 3], 77);
    environmentValues().set(1, 2, 3, 88);
    EXPECT_EQ(environmentValues().data()[(1 * 104 + 2) * 104 + 3], 88);
    freeTerrainGrids();
    // Freeing releases the occlusion grid but keeps the heights. The reset that follows makes the
    // occlusion grid readable again, filled with 0.
    EXPECT_FALSE(tileOcclusion().allocated());
    EXPECT_TRUE(tileHeights().allocated());
    resetTerrainGrids();
    EXPECT_EQ(lowestPlane(), 99);
    for (std::int32_t plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(tileOcclusion().get(plane, 2, 3), 0);
        EXPECT_EQ(environmentValues().get(plane, 2, 3), 0);
    }
}

// The bridge flag is read from plane 1 whatever upper level is asked about: level 2 counts as a
// bridge although its own tile lacks the flag, and level 3 drops to 2. Plane 0 is exempt, so it
// never adjusts below 0. The visible-below flag takes its own tile straight to level 0.
TEST_F(TerrainDecoderTest, LevelQueries) {
    tileFlags().set(1, 5, 5, TileBridge);
    tileFlags().set(2, 5, 5, TileVisibleBelow);
    EXPECT_FALSE(isBridge(0, 5, 5));
    EXPECT_TRUE(isBridge(2, 5, 5));
    EXPECT_EQ(getBridgeAdjustedLevel(3, 5, 5), 2);
    EXPECT_EQ(getBridgeAdjustedLevel(0, 5, 5), 0);
    EXPECT_EQ(getVisibleLevel(2, 5, 5), 0);
    EXPECT_EQ(getVisibleLevel(3, 5, 5), 2);
    EXPECT_EQ(getVisibleLevel(3, 6, 5), 3);
}

TEST(GameRandom, DrawIsTheGeneratorsStateShifted) {
    SetLcgSeed(987654);
    const std::int32_t draw = LcgNextDraw();
    SetLcgSeed(987654);
    // A bounded draw scales by multiply and shift, not by remainder: a draw of 16384 gives (16384
    // * 17) >> 15 = 8, or 0 once centred by -8. Drawing advances the state, so the seed is set
    // again before each comparison.
    EXPECT_EQ(((draw * 17) >> 15) - 8, LcgNextInt(17) - 8);
    SetLcgSeed(987654);
    EXPECT_EQ(draw, LcgStep(987654, LcgMultiplier) >> 15);
}

}  // namespace
}  // namespace mrth::tarnwick
