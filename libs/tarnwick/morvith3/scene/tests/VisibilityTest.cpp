// The visibility maps, the frame state and the occlusion tests. The maps
// are process-wide: every test resets them with its own parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/TrigTables.h"
#include "tarnwick/morvith3/scene/VisibilityMaps.h"

namespace mrth::tarnwick {
namespace {

VisibilityParameters narrowViewport() {
    VisibilityParameters parameters;
    parameters.baseHeights.fill(1000);
    parameters.viewportWidth = 400;
    parameters.viewportHeight = 334;
    return parameters;
}

// So wide and high that every tile in the window can reach the screen
// when the camera looks steeply down.
VisibilityParameters wideOpenViewport() {
    VisibilityParameters parameters;
    parameters.baseHeights.fill(2000);
    parameters.viewportWidth = 100000;
    parameters.viewportHeight = 100000;
    return parameters;
}

constexpr std::int32_t CameraFine = 50 * 128 + 64;
constexpr std::int32_t CameraHeight = -1000;
constexpr std::int32_t SteepPitch = 383;

TEST(VisibilityMaps, PointOnScreenAtTheLimits) {
    VisibilityMaps& maps = VisibilityMaps::Instance();
    maps.reset(narrowViewport(), 25);
    // Pitch 0 and yaw 0: depth is z and screen x is 200 + x × 128 / z.
    struct Case {
        std::int32_t x, height, z;
        bool onScreen;
    };
    const Case cases[] = {
        {0, 0, 49, false},    {0, 0, 50, true},       // nearest depth
        {0, 0, 3500, true},   {0, 0, 3501, false},    // far distance 25 × 140
        {200, 0, 128, true},  {201, 0, 128, false},   // screen x = width is on
        {-200, 0, 128, true}, {-202, 0, 128, false},  // screen x = 0 is on
        {0, 167, 128, true},  {0, 168, 128, false},   // screen y = height is on
        {0, 0, -100, false},                          // behind the camera
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maps.isPointOnScreen(c.x, c.height, c.z, 0, 0), c.onScreen)
            << c.x << ", " << c.height << ", " << c.z;
    }
}

TEST(VisibilityMaps, EntriesAreComputedOnceUntilReset) {
    VisibilityMaps& maps = VisibilityMaps::Instance();
    maps.reset(narrowViewport(), 25);
    EXPECT_EQ(maps.computedTiles(), 0u);
    EXPECT_EQ(maps.computedPoints(), 0u);
    const bool first = maps.isTileVisible(3, 5, 25, 30);
    const auto points = maps.computedPoints();
    EXPECT_EQ(maps.computedTiles(), 1u);
    EXPECT_GE(points, 1u);
    EXPECT_EQ(maps.isTileVisible(3, 5, 25, 30), first);
    EXPECT_EQ(maps.computedTiles(), 1u);
    EXPECT_EQ(maps.computedPoints(), points);

    maps.reset(narrowViewport(), 25);
    EXPECT_EQ(maps.computedTiles(), 0u);
    EXPECT_EQ(maps.isTileVisible(3, 5, 25, 30), first);
    EXPECT_EQ(maps.computedTiles(), 1u);

    // Outside 0..2D or the steps: refused without a computation.
    EXPECT_FALSE(maps.isTileVisible(3, 5, 51, 0));
    EXPECT_FALSE(maps.isTileVisible(3, 5, -1, 0));
    EXPECT_FALSE(maps.isTileVisible(8, 5, 0, 0));
    EXPECT_FALSE(maps.isTileVisible(3, 32, 0, 0));
    EXPECT_EQ(maps.computedTiles(), 1u);
}

TEST(VisibilityMaps, TileTriesItsNineCornersAtFourStepsWrappingTheYaw) {
    VisibilityMaps& maps = VisibilityMaps::Instance();
    // Every point lies beyond the far distance, so a tile tries them all.
    VisibilityParameters parameters = narrowViewport();
    parameters.baseHeights.fill(100000);
    maps.reset(parameters, 25);
    EXPECT_FALSE(maps.isTileVisible(0, 31, 10, 20));
    EXPECT_EQ(maps.computedPoints(), 36u);
    // Yaw steps 31 and 0 at pitch steps 0 and 1 are filled; yaw 1 is not.
    for (std::int32_t i = 0; i <= 2; ++i) {
        for (std::int32_t j = 0; j <= 2; ++j) {
            EXPECT_FALSE(maps.isPointVisible(0, 31, 10 + i, 20 + j));
            EXPECT_FALSE(maps.isPointVisible(0, 0, 10 + i, 20 + j));
            EXPECT_FALSE(maps.isPointVisible(1, 31, 10 + i, 20 + j));
            EXPECT_FALSE(maps.isPointVisible(1, 0, 10 + i, 20 + j));
        }
    }
    EXPECT_EQ(maps.computedPoints(), 36u);
    EXPECT_FALSE(maps.isPointVisible(0, 1, 10, 20));
    EXPECT_EQ(maps.computedPoints(), 37u);
}

TEST(VisibilityMaps, TilesAheadShowAndTilesBehindDoNot) {
    VisibilityMaps& maps = VisibilityMaps::Instance();
    VisibilityParameters parameters = narrowViewport();
    // The ground 600 below the camera at every pitch.
    parameters.baseHeights.fill(600);
    maps.reset(parameters, 25);
    // Yaw 0 looks toward higher y (offset b above 25).
    EXPECT_TRUE(maps.isTileVisible(4, 0, 25, 30));
    EXPECT_FALSE(maps.isTileVisible(4, 0, 25, 0));
    EXPECT_FALSE(maps.isTileVisible(4, 0, 0, 25));  // far to the side
    // Yaw step 16 looks the other way.
    EXPECT_TRUE(maps.isTileVisible(4, 16, 25, 20));
    EXPECT_FALSE(maps.isTileVisible(4, 16, 25, 50));
}

TEST(SceneFrame, PrepareDrawClampsAndSetsTheWindow) {
    Scene scene(4, 104, 104, 25);
    struct Case {
        std::int32_t x, y, pitch, yaw;
        std::int32_t cameraX, cameraY, pitchStep, yawStep, startX, endX, startY, endY;
    };
    const Case cases[] = {
        // D = 25 at tile (50, 50): x and y 25..74, 75 excluded.
        {50 * 128, 50 * 128, 128, 0, 6400, 6400, 0, 0, 25, 75, 25, 75},
        {-5, 99999, 100, 2047, 0, 13311, 0, 31, 0, 25, 78, 104},
        {13311, 0, 383, 1024, 13311, 0, 7, 16, 78, 104, 0, 25},
        {6464, 6464, 500, 64, 6464, 6464, 7, 1, 25, 75, 25, 75},
        {6464, 6464, 255, 63, 6464, 6464, 3, 0, 25, 75, 25, 75},
    };
    std::int32_t counter = scene.frame().frameCounter;
    for (const Case& c : cases) {
        scene.prepareDraw(c.x, CameraHeight, c.y, c.pitch, c.yaw, 1);
        const SceneFrameState& f = scene.frame();
        EXPECT_EQ(f.frameCounter, ++counter);
        EXPECT_EQ(f.cameraX, c.cameraX);
        EXPECT_EQ(f.cameraY, c.cameraY);
        EXPECT_EQ(f.cameraHeight, CameraHeight);
        EXPECT_EQ(f.cameraPlane, 1);
        EXPECT_EQ(f.pitchStep, c.pitchStep);
        EXPECT_EQ(f.yawStep, c.yawStep);
        EXPECT_EQ(f.cameraTileX, c.cameraX / 128);
        EXPECT_EQ(f.cameraTileY, c.cameraY / 128);
        EXPECT_EQ(f.startX, c.startX);
        EXPECT_EQ(f.endX, c.endX);
        EXPECT_EQ(f.startY, c.startY);
        EXPECT_EQ(f.endY, c.endY);
        EXPECT_EQ(f.sinPitch, sineTable()[std::clamp(c.pitch, 128, 383)]);
        EXPECT_EQ(f.cosYaw, cosineTable()[c.yaw]);
        EXPECT_TRUE(scene.drawnTags().empty());
        EXPECT_GE(scene.drawnTags().capacity(), Scene::DrawnTagsReserved);
    }
}

TEST(SceneFrame, DrawDistanceIsClampedAndRebuildsTheMaps) {
    Scene scene(4, 104, 104, 25);
    VisibilityParameters parameters = narrowViewport();
    parameters.baseHeights[8] = 77;
    scene.resetVisibilityMaps(parameters);
    VisibilityMaps& maps = VisibilityMaps::Instance();
    ASSERT_TRUE(maps.configured());
    EXPECT_EQ(maps.drawDistance(), 25);
    maps.isTileVisible(0, 0, 1, 1);
    ASSERT_EQ(maps.computedTiles(), 1u);

    struct Case {
        std::int32_t asked, stored;
    };
    for (const Case c : {Case{10, 25}, Case{100, 90}, Case{40, 40}, Case{25, 25}, Case{90, 90}}) {
        scene.setDrawDistance(c.asked);
        EXPECT_EQ(scene.drawDistance(), c.stored);
        EXPECT_EQ(maps.drawDistance(), c.stored);
        EXPECT_EQ(maps.computedTiles(), 0u);
        EXPECT_EQ(maps.parameters().baseHeights[8], 77);
        maps.isTileVisible(0, 0, 1, 1);
    }
    // The window follows the new distance.
    scene.setDrawDistance(40);
    scene.prepareDraw(CameraFine, CameraHeight, CameraFine, SteepPitch, 0, 0);
    EXPECT_EQ(scene.frame().startX, 10);
    EXPECT_EQ(scene.frame().endX, 90);
}

// A scene at D = 25 with the camera high over tile (50, 50) looking
// steeply down, and flat ground at height 0.
class Occlusion : public ::testing::Test {
protected:
    Occlusion() : m_heights(105), m_scene(4, 104, 104, 25) {
        m_scene.setHeightMap(m_heights);
        m_scene.resetVisibilityMaps(wideOpenViewport());
    }

    void startFrame(std::int32_t cameraHeight = CameraHeight) {
        m_scene.prepareDraw(CameraFine, cameraHeight, CameraFine, SteepPitch, 0, 0);
        m_scene.updateOccluders();
    }

    // Point tests made by one call.
    template <class Call>
    std::uint64_t testsMadeBy(Call&& call) {
        const std::uint64_t before = m_scene.pointOcclusionTests();
        call();
        return m_scene.pointOcclusionTests() - before;
    }

    PlaneMap<std::int32_t> m_heights;
    Scene m_scene;
};

TEST_F(Occlusion, UprightOccluderNeedsMoreThan32UnitsFromTheCamera) {
    struct Case {
        std::int32_t type, offset;
        std::int32_t mode;  // 0: stays inactive
    };
    const Case cases[] = {
        {1, -33, 1}, {1, -32, 0}, {1, 0, 0},  {1, 32, 0}, {1, 33, 2},
        {2, -33, 3}, {2, -32, 0}, {2, 32, 0}, {2, 33, 4},
    };
    for (const Case& c : cases) {
        m_scene.clear();
        const std::int32_t at = CameraFine + c.offset;
        if (c.type == 1) {
            m_scene.addOccluder(0, 1, at, at, 6000, 7000, -500, 0);
        } else {
            m_scene.addOccluder(0, 2, 6000, 7000, at, at, -500, 0);
        }
        startFrame();
        const auto& active = m_scene.activeOccluders();
        if (c.mode == 0) {
            EXPECT_TRUE(active.empty()) << c.type << " at " << c.offset;
            continue;
        }
        ASSERT_EQ(active.size(), 1u) << c.type << " at " << c.offset;
        EXPECT_EQ(active[0].mode, c.mode);
        const std::int32_t r = 33;
        EXPECT_EQ(active[0].topSlope, (-500 - CameraHeight) * 256 / r);
        EXPECT_EQ(active[0].bottomSlope, (0 - CameraHeight) * 256 / r);
        if (c.type == 1) {
            EXPECT_EQ(active[0].minYSlope, (6000 - CameraFine) * 256 / r);
            EXPECT_EQ(active[0].maxYSlope, (7000 - CameraFine) * 256 / r);
        } else {
            EXPECT_EQ(active[0].minXSlope, (6000 - CameraFine) * 256 / r);
            EXPECT_EQ(active[0].maxXSlope, (7000 - CameraFine) * 256 / r);
        }
    }
}

TEST_F(Occlusion, FloorOccluderOnlyMoreThan128Below) {
    for (const std::int32_t below : {127, 128, 129, 500}) {
        m_scene.clear();
        m_scene.addOccluder(0, 4, 5000, 8000, 5000, 8000, CameraHeight + below,
                            CameraHeight + below);
        startFrame();
        EXPECT_EQ(m_scene.activeOccluders().size(), below > 128 ? 1u : 0u) << below;
    }
    // Out of the window, or on another plane: never activated.
    m_scene.clear();
    m_scene.addOccluder(0, 4, 0, 1000, 0, 1000, 0, 0);
    m_scene.addOccluder(1, 4, 5000, 8000, 5000, 8000, 0, 0);
    startFrame();
    EXPECT_TRUE(m_scene.activeOccluders().empty());
}

TEST_F(Occlusion, PointsBeyondAWallAreHidden) {
    // A wall along y at x = 6000, camera at higher x: it hides what lies at
    // lower x inside the widening cone behind it.
    m_scene.addOccluder(0, 1, 6000, 6000, 6200, 6700, -400, 0);
    startFrame();
    ASSERT_EQ(m_scene.activeOccluders().size(), 1u);
    struct Case {
        std::int32_t x, height, z;
        bool hidden;
    };
    const Case cases[] = {
        {5999, -100, 6500, true},   // just behind
        {6000, -100, 6500, false},  // on the wall's plane
        {6100, -100, 6500, false},  // in front
        {5000, 1500, 6500, true},   // far behind and low
        {5000, -100, 6500, false},  // far behind, seen over the top
        {5999, -100, 6100, false},  // beside the wall
        {5999, -500, 6500, false},  // above its top
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_scene.isPointOccluded(c.x, c.height, c.z), c.hidden)
            << c.x << ", " << c.height << ", " << c.z;
    }
}

TEST_F(Occlusion, TileTestsItsFourPointsOncePerFrame) {
    // A floor over everything, 700 below the camera: the ground is hidden.
    m_scene.addOccluder(0, 4, 0, 13312, 0, 13312, -300, -300);
    startFrame();
    EXPECT_EQ(testsMadeBy([&] { EXPECT_TRUE(m_scene.isTileOccluded(0, 45, 45)); }), 4u);
    EXPECT_EQ(testsMadeBy([&] { EXPECT_TRUE(m_scene.isTileOccluded(0, 45, 45)); }), 0u);
    // A tile raised above the floor: its first corner shows.
    m_heights.set(0, 46, 45, -400);
    EXPECT_EQ(testsMadeBy([&] { EXPECT_FALSE(m_scene.isTileOccluded(0, 46, 45)); }), 1u);
    EXPECT_EQ(testsMadeBy([&] { EXPECT_FALSE(m_scene.isTileOccluded(0, 46, 45)); }), 0u);
    // A new frame tests again.
    m_heights.set(0, 46, 45, 0);
    startFrame();
    EXPECT_EQ(testsMadeBy([&] { EXPECT_TRUE(m_scene.isTileOccluded(0, 45, 45)); }), 4u);
    // Outside the grid: never occluded.
    EXPECT_FALSE(m_scene.isTileOccluded(0, 105, 0));
    EXPECT_FALSE(m_scene.isTileOccluded(4, 0, 0));
}

TEST_F(Occlusion, WallsTestTheirEdgesByOrientationAndCameraSide) {
    struct Case {
        std::int32_t orientation, x, y, plane, floorTop;
        bool hidden;
        std::uint64_t tests;  // the tile's four first
    };
    const Case cases[] = {
        // Facing walls test low (and middle above plane 0) before the top.
        {1, 60, 50, 0, -300, true, 8},
        {1, 40, 50, 0, -300, true, 6},
        {1, 60, 50, 1, -300, true, 10},
        {2, 50, 40, 0, -300, true, 8},
        {2, 50, 60, 0, -300, true, 6},
        {4, 40, 50, 0, -300, true, 8},
        {4, 60, 50, 0, -300, true, 6},
        {8, 50, 60, 0, -300, true, 8},
        {8, 50, 40, 0, -300, true, 6},
        // Diagonals: the centre, then one corner at the top.
        {16, 55, 55, 0, -300, true, 6},
        {32, 55, 55, 0, -300, true, 6},
        {64, 55, 55, 0, -300, true, 6},
        {128, 55, 55, 0, -300, true, 6},
        {0, 55, 55, 0, -300, true, 5},
        {256, 55, 55, 0, -300, true, 5},
        // A floor at -200: the top (-231) and the centre (-239) show.
        {1, 60, 50, 0, -200, false, 7},
        {1, 40, 50, 0, -200, false, 5},
        {16, 55, 55, 0, -200, false, 5},
        // A floor below the ground: the tile itself shows.
        {1, 60, 50, 0, 10, false, 1},
    };
    for (const Case& c : cases) {
        m_scene.clear();
        m_scene.addOccluder(0, 4, 0, 13312, 0, 13312, c.floorTop, c.floorTop);
        startFrame(-5000);
        const std::uint64_t tests = testsMadeBy([&] {
            EXPECT_EQ(m_scene.isWallOccluded(c.plane, c.x, c.y, c.orientation), c.hidden)
                << c.orientation << " at " << c.x << ", " << c.y;
        });
        EXPECT_EQ(tests, c.tests) << c.orientation << " at " << c.x << ", " << c.y;
    }
}

TEST_F(Occlusion, DecorationsAndObjectsAreRaisedByTheirHeight) {
    m_scene.addOccluder(0, 4, 0, 13312, 0, 13312, -300, -300);
    startFrame(-5000);
    EXPECT_TRUE(m_scene.isWallDecorationOccluded(0, 45, 45, 299));
    EXPECT_FALSE(m_scene.isWallDecorationOccluded(0, 45, 46, 300));
    EXPECT_TRUE(m_scene.isGameObjectOccluded(0, 47, 47, 47, 47, 200));
    EXPECT_FALSE(m_scene.isGameObjectOccluded(0, 48, 48, 48, 48, 400));
    EXPECT_TRUE(m_scene.isGameObjectOccluded(0, 40, 42, 40, 41, 200));
    EXPECT_FALSE(m_scene.isGameObjectOccluded(0, 40, 42, 40, 41, 400));
}

TEST_F(Occlusion, WideObjectTestsItsFarCornerInsideItsLastTile) {
    // A wall along y hiding everything at x below it, camera at higher x.
    struct Case {
        std::int32_t wallX;
        bool hidden;
    };
    // The 2 × 1 object on tiles 40..41 tests x = 5121 and 128 × 41 − 1 = 5247.
    for (const Case c : {Case{5300, true}, Case{5248, true}, Case{5247, false}}) {
        m_scene.clear();
        m_scene.addOccluder(0, 1, c.wallX, c.wallX, 0, 13312, -5000, 5000);
        startFrame();
        ASSERT_EQ(m_scene.activeOccluders().size(), 1u);
        EXPECT_EQ(m_scene.isGameObjectOccluded(0, 40, 41, 45, 45, 100), c.hidden) << c.wallX;
    }
    // A tile of the span already found visible this frame shows the object.
    m_scene.clear();
    m_scene.addOccluder(0, 1, 5300, 5300, 0, 13312, -5000, 5000);
    startFrame();
    EXPECT_FALSE(m_scene.isTileOccluded(0, 41, 45));
    EXPECT_FALSE(m_scene.isGameObjectOccluded(0, 40, 41, 45, 45, 100));
    // Tested and hidden, or not tested at all: the corners decide.
    startFrame();
    EXPECT_TRUE(m_scene.isTileOccluded(0, 40, 45));
    EXPECT_TRUE(m_scene.isGameObjectOccluded(0, 40, 41, 45, 45, 100));
}

TEST_F(Occlusion, InterpolatedHeightOverTheTwoTriangles) {
    m_heights.set(0, 10, 10, -100);  // SW
    m_heights.set(0, 11, 10, -200);  // SE
    m_heights.set(0, 11, 11, -300);  // NE
    m_heights.set(0, 10, 11, -400);  // NW
    m_heights.set(2, 103, 50, -55);
    struct Case {
        std::int32_t plane, x, y, height;
    };
    const Case cases[] = {
        {0, 1280, 1280, -100},  // corners
        {0, 1408, 1280, -200},
        {0, 1408, 1408, -300},
        {0, 1280, 1408, -400},
        {0, 1280 + 64, 1280 + 32, -175},  // lower-right triangle
        {0, 1280 + 32, 1280 + 64, -225},  // upper-left triangle
        {0, 1280 + 64, 1280 + 64, -200},  // the diagonal
        {0, 1280 + 1, 1280, -100},        // -100.78 truncated toward zero
        {2, 103 * 128 - 1, 50 * 128, -54},
        {0, 104 * 128 - 128, 0, -1},  // the last row and column are outside
        {0, 0, 104 * 128 - 128, -1},
        {0, -1, 0, -1},
        {0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_scene.getInterpolatedHeight(c.plane, c.x, c.y), c.height)
            << c.plane << ", " << c.x << ", " << c.y;
    }
}

TEST(PointInTriangle, VerticesEdgesAndEachSignCase) {
    struct Case {
        std::int32_t x, y;
        std::array<std::int32_t, 6> corners;  // x1, y1, x2, y2, x3, y3
        bool inside;
    };
    const std::array<std::int32_t, 6> anticlockwise{0, 0, 2, 2, 8, 6};
    const std::array<std::int32_t, 6> clockwise{2, 2, 0, 0, 8, 6};
    const Case cases[] = {
        // On the line of the first edge (e1 = 0).
        {2, 2, anticlockwise, true},   // a corner: e2 = 0
        {1, 1, anticlockwise, true},   // e2 < 0, e3 <= 0
        {1, 1, clockwise, true},       // e2 > 0, e3 >= 0
        {3, 3, anticlockwise, false},  // past the edge: e2 > 0, e3 < 0
        {3, 3, clockwise, false},
        // Other edges and corners.
        {4, 3, anticlockwise, true},
        {4, 3, clockwise, true},
        {0, 0, clockwise, true},
        {8, 6, anticlockwise, true},
        {5, 4, anticlockwise, true},  // on the second edge
        {5, 4, clockwise, true},
        {3, 1, {0, 0, 8, 0, 0, 8}, true},  // inside: every e positive
        {7, 1, anticlockwise, false},      // inside the bounds, outside the triangle
        {7, 1, clockwise, false},
        {9, 3, anticlockwise, false},  // outside the bounds
        {-1, 0, anticlockwise, false},
        {4, 7, anticlockwise, false},
        {4, -1, anticlockwise, false},
    };
    for (const Case& c : cases) {
        const auto& k = c.corners;
        EXPECT_EQ(isPointInTriangle(c.x, c.y, k[1], k[3], k[5], k[0], k[2], k[4]), c.inside)
            << c.x << ", " << c.y;
    }
}

}  // namespace
}  // namespace mrth::tarnwick
