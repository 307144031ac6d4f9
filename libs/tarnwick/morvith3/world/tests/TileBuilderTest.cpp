// The tile builder over hand-set grids and over the cache builder's sample
// squares, into a recording scene: blocked floors, lights, the blended
// underlay colours against a brute-force sum, floors, the tint draws and
// the occluder merging.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "cachebuilder/SeededRandom.h"
#include "cachebuilder/TerrainRecord.h"
#include "core/LcgRandom.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SceneBuildTarget.h"
#include "tarnwick/morvith3/scene/TextureColourSource.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/TileBuilder.h"
#include "tarnwick/morvith3/worldmap/PackHsl.h"

namespace mrth::tarnwick {
namespace {

// The defaulted equality lets a test compare a whole occluder in one EXPECT_EQ instead of eight
// separate fields.
struct RecordedOccluder {
    std::int32_t plane, type, minX, maxX, minY, maxY, top, bottom;
    bool operator==(const RecordedOccluder&) const = default;
};

// Stands in for the real scene and stores what the builder passes to each call, so the tests can
// look results up by plane, x and y afterwards. Nothing here is cleared between builds; a test
// that builds twice and inspects the occluders has to clear them itself.
class RecordingScene final : public SceneBuildTarget {
public:
    void addTile(const TileFloor& floor) override {
        // A second floor for the same tile would replace the first here, while the order list
        // would grow by another entry.
        floors[{floor.plane, floor.x, floor.y}] = floor;
        order.emplace_back(floor.plane, floor.x, floor.y);
    }
    void setTileVisibleLevel(std::int32_t plane, std::int32_t x, std::int32_t y,
                             std::int32_t level) override {
        levels[{plane, x, y}] = level;
    }
    void buildModels() override { ++modelBuilds; }
    void setBridge(std::int32_t x, std::int32_t y) override { bridges.emplace_back(x, y); }
    void addOccluder(std::int32_t plane, std::int32_t type, std::int32_t minX, std::int32_t maxX,
                     std::int32_t minY, std::int32_t maxY, std::int32_t top,
                     std::int32_t bottom) override {
        occluders.push_back({plane, type, minX, maxX, minY, maxY, top, bottom});
    }

    std::map<std::tuple<int, int, int>, TileFloor> floors;
    std::vector<std::tuple<int, int, int>> order;
    std::map<std::tuple<int, int, int>, std::int32_t> levels;
    std::vector<std::pair<int, int>> bridges;
    std::vector<RecordedOccluder> occluders;
    int modelBuilds = 0;
};

// Holds floor definitions by zero-based id. An id that was never added yields nullptr, which
// includes the id -1 that a grid value of 0 turns into.
class FakeFloors final : public FloorDefinitions {
public:
    const FloorUnderlayType* underlay(std::int32_t id) const override {
        const auto found = underlays.find(id);
        return found == underlays.end() ? nullptr : &found->second;
    }
    const FloorOverlayType* overlay(std::int32_t id) const override {
        const auto found = overlays.find(id);
        return found == overlays.end() ? nullptr : &found->second;
    }
    void addUnderlay(std::int32_t id, std::int32_t rgb) {
        FloorUnderlayType& type = underlays[id];
        type.m_rgb = rgb;
        // The colour must be set before this call, since the hue, saturation and lightness that
        // the tests read later come from it.
        type.postProcess(true);
    }
    // Returns a reference into the map so the caller can still change the texture or the underlay
    // flag. Adding further overlays keeps it valid, because std::map does not move its elements.
    FloorOverlayType& addOverlay(std::int32_t id, std::int32_t rgb) {
        FloorOverlayType& type = overlays[id];
        type.m_rgb = rgb;
        type.postProcess(true);
        return type;
    }

    std::map<std::int32_t, FloorUnderlayType> underlays;
    std::map<std::int32_t, FloorOverlayType> overlays;
};

class FixedTextures final : public TextureColourSource {
public:
    std::int32_t getAverageColour(std::int32_t texture) override {
        // Texture 5 is the one that overlay 2 of the fixture uses; its colour is a packed HSL
        // value that the expected minimap colour is computed from.
        return texture == 5 ? 0x1234 : -2;
    }
};

// Gives each test the same small set of floor definitions and freshly reset grids. Grid values are
// one more than definition ids: a grid value of 1 names definition 0, and 0 means no floor.
class TileBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Rasteriser3D::initTables();
        Rasteriser3D::buildHslPalette(0.8);
        // The grids are reached through free functions and outlive a fixture, so whatever an
        // earlier test wrote has to be removed before the next one fills them.
        resetTerrainGrids();
        for (CollisionMap& map : m_maps) map.reset();
        m_floors.addUnderlay(0, 0xFF0000);
        m_floors.addUnderlay(1, 0x808080);
        m_floors.addUnderlay(2, 0x20C040);
        m_floors.addOverlay(0, 0x0000FF);
        m_floors.addOverlay(1, FloorOverlayType::NoColour);
        m_floors.addOverlay(2, 0x00FF00).m_texture = 5;
        // Overlay 3 is the one that lets the underlay show through, which
        // FlatUpperTilesBecomeCandidates relies on to get a tile rejected.
        FloorOverlayType& seeThrough = m_floors.addOverlay(3, 0x404040);
        seeThrough.m_hideUnderlay = false;
    }
    void build() { buildTiles(m_scene, m_maps, m_floors, &m_textures); }

    CollisionMaps m_maps;
    FakeFloors m_floors;
    FixedTextures m_textures;
    RecordingScene m_scene;
};

std::uint32_t palette(std::int32_t hsl) {
    // Only the low 16 bits index the palette, so a packed colour with higher bits set still
    // selects an entry within that range.
    return Rasteriser3D::getHslPalette()[hsl & 0xFFFF];
}

// Flat ground throughout, so every plane shares the last plane's lights.
TEST_F(TileBuilderTest, BlendedUnderlayMatchesBruteForceSums) {
    // The fixed seed makes every run use the same underlays, so a failure can be repeated.
    mrth::test::SeededRandom random(77);
    for (std::int32_t plane = 0; plane < 2; ++plane) {
        for (std::int32_t x = 0; x < 104; ++x) {
            for (std::int32_t y = 0; y < 104; ++y) {
                // 0 none, 1..3 defined, 4 without a definition.
                tileUnderlays().set(plane, x, y, static_cast<std::uint16_t>(random.below(5)));
            }
        }
    }
    build();
    std::size_t checked = 0;
    for (std::int32_t plane = 0; plane < 2; ++plane) {
        // The inner tiles run from 1 to 102, so the far corners at x + 1 and y + 1 stay within the
        // 104 wide grid.
        for (std::int32_t x = 1; x <= 102; ++x) {
            for (std::int32_t y = 1; y <= 102; ++y) {
                const std::int32_t u = tileUnderlays().get(plane, x, y);
                const auto found = m_scene.floors.find({plane, x, y});
                // Value 4 names definition 3, which the fixture does not add; it must behave like
                // no underlay at all and produce no floor.
                if (u == 0 || u == 4) {
                    ASSERT_EQ(found, m_scene.floors.end());
                    continue;
                }
                ASSERT_NE(found, m_scene.floors.end());
                std::int64_t hue = 0, saturation = 0, lightness = 0, weight = 0, count = 0;
                // The blend window covers ten tiles each way, from 4 below to 5 above, cut at the
                // grid edge. For x = 1 it runs from 0 to 6, seven columns rather than ten.
                for (std::int32_t wx = std::max(0, x - 4); wx <= std::min(103, x + 5); ++wx) {
                    for (std::int32_t wy = std::max(0, y - 4); wy <= std::min(103, y + 5); ++wy) {
                        const FloorUnderlayType* type =
                            m_floors.underlay(tileUnderlays().get(plane, wx, wy) - 1);
                        // Undefined neighbours add to none of the sums, not even the count. The
                        // tile itself is defined at this point and lies in its own window, so the
                        // count is at least 1.
                        if (type == nullptr) continue;
                        hue += type->m_hue;
                        saturation += type->m_saturation;
                        lightness += type->m_lightness;
                        weight += type->m_hueMultiplier;
                        ++count;
                    }
                }
                // Hue is divided by the summed multipliers, saturation and lightness by the plain
                // tile count. The shift comes before the division so that the hue keeps its
                // fraction as a value scaled by 256.
                const auto blended = packHsl(static_cast<std::int32_t>((hue << 8) / weight),
                                             static_cast<std::int32_t>(saturation / count),
                                             static_cast<std::int32_t>(lightness / count));
                // Corner order is shared by the colours and the heights: the tile's own corner,
                // then x + 1, then both, then y + 1.
                const std::int32_t corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
                for (int c = 0; c < 4; ++c) {
                    // The tile has one blended colour, and only the light differs from corner to
                    // corner.
                    ASSERT_EQ(
                        found->second.underlayColours[c],
                        adjustUnderlayLightness(blended, cornerLight(corners[c][0], corners[c][1])))
                        << plane << " " << x << " " << y << " corner " << c;
                    ASSERT_EQ(found->second.heights[c],
                              tileHeights().get(plane, corners[c][0], corners[c][1]));
                }
                ++checked;
            }
        }
    }
    // Keeps the loop from passing with hardly any floors. Three of the five values are defined, so
    // about 2 * 102 * 102 * 3 / 5, or 12485, tiles are expected.
    EXPECT_GT(checked, 10000u);
    // Floors reach the scene x-major, y within.
    EXPECT_TRUE(std::is_sorted(m_scene.order.begin(), m_scene.order.end()));
}

// On the last plane built, whose lights the table keeps.
TEST_F(TileBuilderTest, CornerLightsFromSlopeAndShadows) {
    for (std::int32_t x = 0; x < 104; ++x) {
        for (std::int32_t y = 0; y < 104; ++y) tileUnderlays().set(3, x, y, 2);
    }
    // This one raised corner tilts the ground at (50, 40). There -16384 / 263 is -62 and 65536 /
    // 263 is 249, so the sum is -3100 + 2490 = -610; divided by 213 it truncates to -2, and the
    // light becomes 96 + 2 = 98 instead of the flat 84.
    tileHeights().set(3, 51, 40, -64);
    // A shadow darkens its own corner by half its value, the next corner up in x or y by a
    // quarter, and the one before by an eighth. With 50 these are 25, 12 and 6 after rounding
    // down.
    tileShadows().set(3, 30, 30, 50);
    build();
    // On flat ground the slope length is 256, so the upward part is 65536 / 256 = 256, and ten
    // times that gives the 2560.
    EXPECT_EQ(cornerLight(20, 20), 84);  // flat: 96 - 2560 / 213
    EXPECT_EQ(cornerLight(30, 30), 84 - 25);
    EXPECT_EQ(cornerLight(31, 30), 84 - 12);
    EXPECT_EQ(cornerLight(30, 31), 84 - 12);
    EXPECT_EQ(cornerLight(29, 30), 84 - 6);
    EXPECT_EQ(cornerLight(30, 29), 84 - 6);
    // dx = -64 at (50, 40): len 263, 96 - (50 * (-16384 / 263) + 10 * (65536 / 263)) / 213.
    EXPECT_EQ(cornerLight(50, 40), 96 - (50 * (-16384 / 263) + 10 * (65536 / 263)) / 213);
    // Row and column 103 are never lit: the far corners take lightness 2.
    const std::int32_t hsl = m_scene.floors.at({3, 102, 50}).underlayColours[0] & 0xFF80;
    // The mask 0xFF80 drops the seven lightness bits and leaves hue and saturation, so adding 2
    // gives the whole expected colour. Corners 1 and 2 of this tile lie at x = 103; for the tile
    // at y = 102 it is corners 3 and 2. The same base serves both tiles because the plane has a
    // single underlay.
    EXPECT_EQ(m_scene.floors.at({3, 102, 50}).underlayColours[1], hsl + 2);
    EXPECT_EQ(m_scene.floors.at({3, 102, 50}).underlayColours[2], hsl + 2);
    EXPECT_EQ(m_scene.floors.at({3, 50, 102}).underlayColours[3], hsl + 2);
    EXPECT_EQ(m_scene.floors.at({3, 50, 102}).underlayColours[2], hsl + 2);
    // Height 1 of tile (50, 40) belongs to the corner at (51, 40), the one that was raised.
    EXPECT_EQ(m_scene.floors.at({3, 50, 40}).heights[1], -64);
}

// Lays six tiles in a row, each with a different mix of defined, undefined, colourless and
// textured floors, and checks the floor each one produces after a single build.
TEST_F(TileBuilderTest, OverlayFloorsAndUndefinedIds) {
    tileUnderlays().set(0, 10, 10, 1);
    tileOverlays().set(0, 10, 10, 1);  // blue, shape 0
    tileOverlayShapes().set(0, 10, 10, 0);
    tileOverlays().set(0, 11, 10, 2);  // no colour
    tileOverlayShapes().set(0, 11, 10, 4);
    tileOverlayRotations().set(0, 11, 10, 3);
    tileOverlays().set(0, 12, 10, 3);  // textured
    tileUnderlays().set(0, 13, 10, 1);
    tileOverlays().set(0, 13, 10, 200);  // overlay without a definition
    tileUnderlays().set(0, 14, 10, 99);  // underlay without a definition
    tileUnderlays().set(0, 15, 10, 99);
    tileOverlays().set(0, 15, 10, 1);
    build();

    const FloorOverlayType& blue = *m_floors.overlay(0);
    const TileFloor& plain = m_scene.floors.at({0, 10, 10});
    // The scene's shape is the grid's shape plus one, which leaves 0 for a tile without a usable
    // overlay.
    EXPECT_EQ(plain.shape, 1);
    EXPECT_EQ(plain.texture, -1);
    // An overlay takes its own colour with no blending over neighbours; 84 is the light of flat
    // ground.
    EXPECT_EQ(plain.overlayColours[0],
              adjustOverlayLightness(packHsl(blue.m_hue, blue.m_saturation, blue.m_lightness), 84));
    // The tint is read after the build because the build itself changes it. It enters only the
    // minimap colour: the hue wraps at 256, the lightness is clamped, and the light is a fixed 96
    // instead of the corner's 84.
    const FloorTint tint = floorTint();
    EXPECT_EQ(plain.overlayMinimap,
              palette(adjustOverlayLightness(
                  packHsl((blue.m_hue + tint.hueOffset) & 0xFF, blue.m_saturation,
                          std::clamp(blue.m_lightness + tint.lightnessOffset, 0, 255)),
                  96)));
    EXPECT_NE(plain.underlayColours[0], HiddenFloorColour);

    const TileFloor& hidden = m_scene.floors.at({0, 11, 10});
    EXPECT_EQ(hidden.shape, 5);
    EXPECT_EQ(hidden.rotation, 3);
    // The colourless overlay still makes a floor with its shape and rotation, but with hidden
    // colours. Its underlay is hidden as well, because the tile has none.
    EXPECT_EQ(hidden.overlayColours[2], HiddenFloorColour);
    EXPECT_EQ(hidden.overlayMinimap, 0xFF000000u);
    EXPECT_EQ(hidden.underlayColours[0], HiddenFloorColour);
    EXPECT_EQ(hidden.underlayMinimap, 0xFF000000u);

    const TileFloor& textured = m_scene.floors.at({0, 12, 10});
    EXPECT_EQ(textured.texture, 5);
    // For a textured overlay the corner colour carries just the light. The minimap takes the
    // texture's average colour, without the tint and without the overlay's own green.
    EXPECT_EQ(textured.overlayColours[0], 84);
    EXPECT_EQ(textured.overlayMinimap, palette(adjustOverlayLightness(0x1234, 96)));

    // An overlay without a definition counts as absent, so the tile falls back to its plain
    // underlay floor with shape 0.
    EXPECT_EQ(m_scene.floors.at({0, 13, 10}).shape, 0);
    EXPECT_EQ(m_scene.floors.count({0, 14, 10}), 0u);
    // The blue overlay alone is enough to bring this tile into the scene; its undefined underlay
    // then shows as hidden corners.
    EXPECT_EQ(m_scene.floors.at({0, 15, 10}).underlayColours[1], HiddenFloorColour);
    // The undefined underlay joined no sums: (13, 10) blends red alone.
    const FloorUnderlayType& red = *m_floors.underlay(0);
    // The window of x = 13 reaches from 9 to 18, so it includes both tiles with value 99 as well
    // as the red one at x = 10. Two equal red tiles blend to the same hue as one.
    EXPECT_EQ(m_scene.floors.at({0, 13, 10}).underlayColours[0],
              adjustUnderlayLightness(packHsl((red.m_hue << 8) / red.m_hueMultiplier,
                                              red.m_saturation, red.m_lightness),
                                      84));
    EXPECT_EQ(lowestPlane(), 0);
    EXPECT_EQ(m_scene.modelBuilds, 1);
}

TEST_F(TileBuilderTest, BlockedFloorsBridgesAndLevels) {
    // The bridge flag sits on plane 1 and moves the whole column down by one level, so each
    // plane's blocked flag lands on the collision map below it.
    tileFlags().set(1, 10, 10, TileBridge | TileBlocked);
    tileFlags().set(2, 10, 10, TileBlocked);
    tileFlags().set(0, 20, 20, TileBlocked);
    tileFlags().set(0, 10, 10, TileBlocked);  // under the bridge: level -1, nothing
    tileFlags().set(2, 30, 30, TileVisibleBelow);
    build();
    // Under the bridge plane 1 blocks level 0 and plane 2 level 1.
    EXPECT_NE(m_maps[0].flagAt(10, 10) & CollisionMap::BlockedFloor, 0u);
    EXPECT_NE(m_maps[1].flagAt(10, 10) & CollisionMap::BlockedFloor, 0u);
    // Map 2 would take its block from plane 3, which has no flag set here.
    EXPECT_EQ(m_maps[2].flagAt(10, 10) & CollisionMap::BlockedFloor, 0u);
    EXPECT_NE(m_maps[0].flagAt(20, 20) & CollisionMap::BlockedFloor, 0u);
    EXPECT_EQ(m_scene.bridges, (std::vector<std::pair<int, int>>{{10, 10}}));
    // Under the bridge planes 1 and 3 show at levels 0 and 2. The flag at (30, 30) sends plane 2
    // straight to level 0, while its neighbour keeps its own plane.
    EXPECT_EQ(m_scene.levels.at({1, 10, 10}), 0);
    EXPECT_EQ(m_scene.levels.at({3, 10, 10}), 2);
    EXPECT_EQ(m_scene.levels.at({2, 30, 30}), 0);
    EXPECT_EQ(m_scene.levels.at({2, 31, 30}), 2);
    // Each of the four planes gets a level for its 102 by 102 inner tiles, 41616 in all, and
    // border tiles get none.
    EXPECT_EQ(m_scene.levels.size(), 4u * 102 * 102);
}

TEST_F(TileBuilderTest, TintUsesTheNamedDraws) {
    // The tint lives beyond a single build and a single test, so it is put back to its default to
    // make the next build draw its starting values again.
    floorTint() = {};
    SetLcgSeed(4242);
    std::int32_t seed = 4242;
    // Repeats the generator beside the builder. The seed is captured by reference, so later draws
    // continue the same sequence.
    auto draw = [&seed] {
        seed = LcgStep(seed, LcgMultiplier);
        return seed >> 15;
    };
    // Multiplying by 17 and shifting by 15 scales a draw to a range of 17 steps: 16384 becomes 8,
    // and taking off 8 centres it at 0. The order of the draws matters: hue, lightness, then a
    // small step for each.
    std::int32_t hue = ((draw() * 17) >> 15) - 8;
    std::int32_t lightness = ((draw() * 33) >> 15) - 16;
    hue = std::clamp(hue + ((draw() * 5) >> 15) - 2, -8, 8);
    lightness = std::clamp(lightness + ((draw() * 5) >> 15) - 2, -16, 16);
    build();
    EXPECT_EQ(floorTint().hueOffset, hue);
    EXPECT_EQ(floorTint().lightnessOffset, lightness);
    // Equal seeds show that the build took these four draws and no others.
    EXPECT_EQ(LcgSeed(), seed);
    // Later builds take two draws.
    hue = std::clamp(hue + ((draw() * 5) >> 15) - 2, -8, 8);
    lightness = std::clamp(lightness + ((draw() * 5) >> 15) - 2, -16, 16);
    build();
    EXPECT_EQ(floorTint().hueOffset, hue);
    EXPECT_EQ(floorTint().lightnessOffset, lightness);
}

void markOcclusion(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t bits) {
    // Adds bits to those already set, so one tile can carry marks for several kinds and viewing
    // planes.
    tileOcclusion().set(plane, x, y, tileOcclusion().get(plane, x, y) | bits);
}

TEST_F(TileBuilderTest, WallRunsMerge) {
    // Eight tiles in a row are enough for a wall occluder and seven are not, so only the first run
    // is merged and has its marks cleared.
    for (std::int32_t y = 30; y < 38; ++y) markOcclusion(0, 20, y, 0x1);
    for (std::int32_t y = 60; y < 67; ++y) markOcclusion(0, 20, y, 0x1);
    // The height at the run's first corner sets both vertical bounds: the bottom is -40 and the
    // top is 240 higher, at -280, since up is negative.
    tileHeights().set(0, 20, 30, -40);
    build();
    ASSERT_EQ(m_scene.occluders.size(), 1u);
    EXPECT_EQ(m_scene.occluders[0],
              (RecordedOccluder{0, 1, 2560, 2560, 3840, 38 * 128, -280, -40}));
    EXPECT_EQ(tileOcclusion().get(0, 20, 33), 0);
    EXPECT_EQ(tileOcclusion().get(0, 20, 63), 0x1);

    // 4 + 4 along x over two planes, for viewing plane 1.
    resetTerrainGrids();
    m_scene.occluders.clear();
    for (std::int32_t x = 40; x < 44; ++x) {
        // Each viewing plane has three bits, so 0x10 is the along-x wall bit 0x2 moved up by three
        // for plane 1.
        markOcclusion(0, x, 50, 0x10);
        markOcclusion(1, x, 50, 0x10);
    }
    tileHeights().set(0, 40, 50, -8);
    // The bottom comes from the lower plane at -8 and the top from the upper one, -248 - 240 =
    // -488.
    tileHeights().set(1, 40, 50, -248);
    build();
    ASSERT_EQ(m_scene.occluders.size(), 1u);
    EXPECT_EQ(m_scene.occluders[0],
              (RecordedOccluder{1, 2, 40 * 128, 44 * 128, 6400, 6400, -488, -8}));
}

TEST_F(TileBuilderTest, FloorAreasMerge) {
    // A two by two area, four tiles, is enough for a floor occluder. The strip of three at x = 30
    // is not and keeps its marks.
    for (std::int32_t x = 10; x < 12; ++x) {
        for (std::int32_t y = 10; y < 12; ++y) markOcclusion(0, x, y, 0x4);
    }
    for (std::int32_t x = 30; x < 33; ++x) markOcclusion(0, x, 30, 0x4);
    tileHeights().set(0, 10, 10, -16);
    build();
    ASSERT_EQ(m_scene.occluders.size(), 1u);
    // A floor occluder is flat, so top and bottom are equal; the far edges are 12 * 128 = 1536.
    EXPECT_EQ(m_scene.occluders[0], (RecordedOccluder{0, 4, 1280, 1536, 1280, 1536, -16, -16}));
    EXPECT_EQ(tileOcclusion().get(0, 31, 30), 0x4);
}

TEST_F(TileBuilderTest, FlatUpperTilesBecomeCandidates) {
    struct Case {
        std::uint16_t underlay;
        std::uint16_t overlay;
        std::uint8_t shape;
        bool candidate;
    };
    // A tile qualifies when its floor leaves no gap: a full overlay, or an underlay with or
    // without a shaped overlay. A shaped overlay with no underlay fails, and so does overlay value
    // 4, which lets the underlay show.
    const std::vector<Case> cases = {{0, 1, 0, true}, {0, 1, 3, false}, {1, 4, 0, false},
                                     {1, 1, 3, true}, {1, 0, 0, true},  {0, 0, 0, false}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Tiles four apart never touch, so no area reaches the four tiles needed to merge and the
        // marks are still there to read.
        const auto x = static_cast<std::int32_t>(10 + 4 * i);
        tileUnderlays().set(1, x, 40, cases[i].underlay);
        tileOverlays().set(1, x, 40, cases[i].overlay);
        tileOverlayShapes().set(1, x, 40, cases[i].shape);
    }
    tileUnderlays().set(0, 10, 60, 1);  // plane 0 never
    tileUnderlays().set(1, 80, 60, 1);  // slope: not flat
    // Lowers or raises only the far corner of tile (80, 60), which is enough to make its four
    // heights differ.
    tileHeights().set(1, 81, 61, -8);
    build();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto x = static_cast<std::int32_t>(10 + 4 * i);
        // 0x924 is the floor bit 0x4 repeated for all four viewing planes: 0x4, 0x20, 0x100 and
        // 0x800.
        EXPECT_EQ(tileOcclusion().get(1, x, 40), cases[i].candidate ? 0x924 : 0) << i;
    }
    EXPECT_EQ(tileOcclusion().get(0, 10, 60), 0);
    EXPECT_EQ(tileOcclusion().get(1, 80, 60), 0);
}

// A region of the sample squares, as the cache builder writes them: every
// described tile reaches the scene with its heights and kind of floor.
TEST_F(TileBuilderTest, SampleSquaresReachTheScene) {
    // Underlays 0, 1 and 3 only: the writer's 3 and 5 name none.
    m_floors.underlays.erase(2);
    m_floors.addUnderlay(3, 0x808000);
    const auto files = mrth::test::SampleMapSquareFiles();
    // Squares are 64 tiles wide, so those starting at 64 are cut by the 104 wide grid, and the
    // quarter beyond (64, 64) stays empty.
    const std::int32_t origins[3][2] = {{0, 0}, {0, 64}, {64, 0}};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(decodeTerrainSquare(files[static_cast<std::size_t>(i)].data, origins[i][0],
                                        origins[i][1], 3200 - 48, 3200 - 48, m_maps));
    ASSERT_TRUE(decodeEnvironment(files[3].data, 0, 0));
    build();
    std::size_t seen = 0;
    for (int i = 0; i < 3; ++i) {
        // Generates the square's contents again from its seed, as the expected values to hold
        // against what was decoded from the files.
        const mrth::test::TerrainSquare square =
            mrth::test::SampleTerrainSquare(5050 + static_cast<std::uint64_t>(i));
        for (std::int32_t p = 0; p < 4; ++p) {
            for (std::int32_t sx = 0; sx < 64; ++sx) {
                for (std::int32_t sy = 0; sy < 64; ++sy) {
                    const std::int32_t x = origins[i][0] + sx;
                    const std::int32_t y = origins[i][1] + sy;
                    if (x < 1 || x > 102 || y < 1 || y > 102) continue;
                    const mrth::test::TerrainTile& tile = square.at(p, sx, sy);
                    // Grid values 1, 2 and 4 name the defined underlays 0, 1 and 3.
                    const bool underlay =
                        tile.underlay >= 1 && tile.underlay <= 4 && tile.underlay != 3;
                    const bool overlay = tile.overlay >= 1 && tile.overlay <= 3;
                    const auto found = m_scene.floors.find({p, x, y});
                    if (!underlay && !overlay) {
                        ASSERT_EQ(found, m_scene.floors.end());
                        continue;
                    }
                    ASSERT_NE(found, m_scene.floors.end()) << p << " " << x << " " << y;
                    const TileFloor& floor = found->second;
                    ASSERT_EQ(floor.shape, overlay ? tile.overlayShape + 1 : 0);
                    if (overlay) {
                        ASSERT_EQ(floor.rotation, tile.overlayRotation);
                    }
                    // Checks both directions: a hidden corner without a defined underlay, and a
                    // visible one with it.
                    ASSERT_EQ(floor.underlayColours[0] == HiddenFloorColour, !underlay);
                    if (tile.height) {
                        const std::int32_t below = p == 0 ? 0 : tileHeights().get(p - 1, x, y);
                        // A stored height of 1 stands for 0. Other values count in steps of 8
                        // upward from the plane below, or from 0 on plane 0, so a 5 on plane 0
                        // gives -40.
                        const std::int32_t h = *tile.height == 1 ? 0 : *tile.height;
                        ASSERT_EQ(floor.heights[0], below - h * 8);
                    }
                    // Tiles without a stored height are checked only against the grid.
                    ASSERT_EQ(floor.heights[0], tileHeights().get(p, x, y));
                    ++seen;
                }
            }
        }
    }
    // Guards against the loop passing because nearly every tile was skipped.
    EXPECT_GT(seen, 5000u);
}

}  // namespace
}  // namespace mrth::tarnwick
