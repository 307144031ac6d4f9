// The scene draw's order, through a renderer that writes every call it is
// asked to make. The trace region's whole trace is a committed golden file;
// after an intended change, rewrite it with
//   scenetrace libs/tarnwick/morvith3/scene/tests/golden/scenetrace.txt
// and read the difference. The visibility maps are process-wide: every
// test here resets them for its own view.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "scenetrace/TraceRegion.h"
#include "scenetrace/TraceRenderable.h"
#include "tarnwick/morvith3/scene/Scene.h"

namespace mrth::tarnwick {
namespace {

using test::TraceRegion;
using test::TraceSceneRenderer;

// The first line starting with prefix, or -1.
std::ptrdiff_t lineOf(const std::vector<std::string>& lines, const std::string& prefix) {
    // compare looks at the first prefix.size() characters, so a line shorter than the prefix
    // doesn't match. A name in a prefix is closed with a space, so that "model pile1 " can't match
    // a longer name such as pile10. A miss is -1, which sorts below any real index, so a caller
    // comparing order must test for it first.
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.compare(0, prefix.size(), prefix) == 0;
    });
    return it == lines.end() ? -1 : it - lines.begin();
}

TEST(SceneDraw, TraceRegionMatchesItsGolden) {
    const std::string path =
        std::string(MRTH_SOURCE_DIR) + "/libs/tarnwick/morvith3/scene/tests/golden/scenetrace.txt";
    // Binary mode keeps the bytes as they are; text mode on Windows would turn CR LF into LF
    // before the comparison.
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::stringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(test::traceRegion(), golden.str());
}

// What the golden shows, rule by rule: each first line comes before the
// second.
TEST(SceneDraw, TraceRegionKeepsEachOrderingRule) {
    TraceRegion region;
    TraceSceneRenderer renderer;
    region.draw(renderer);
    const std::vector<std::string>& lines = renderer.lines();
    struct Case {
        const char* rule;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"a diagonal wall waits for the object in front", "model bench ", "model wallNW "},
        {"a 2 x 2 location after its far floor", "paint 0 9 9 ", "model hall "},
        {"a 2 x 2 location after its near floor", "paint 0 8 8 ", "model hall "},
        {"under a bridge: the lower floor first", "paint 0 1 9 ", "model underWall "},
        {"under a bridge: its contents before the bridge", "model underBoat ", "paint 1 1 9 "},
        {"a diagonal decoration: floor half before finish half", "model diagA ", "model diagB "},
        {"the diagonal decoration's floor half after its floor", "paint 0 8 4 ", "model diagA "},
        {"items on a table after the table", "model table ", "model pile2 "},
        {"items in second, third, first order", "model pile2 ", "model pile3 "},
        {"items in second, third, first order", "model pile3 ", "model pile1 "},
        {"equal keys: the farther first", "model far1 ", "model near1 "},
        {"equal keys and distances: list order", "model tie1 ", "model tie2 "},
        {"an anchor outline before its object", "tiles 0 10 2 1x1 w=3 c=700 a=40", "model marked "},
        {"a model highlight after the scene", "deferred", "model glow o=0 at -512,1000,0 tag="},
        {"a tile highlight after the scene", "deferred", "tiles 0 10 10 1x1 w=1 c=600"},
    };
    for (const Case& c : cases) {
        const std::ptrdiff_t first = lineOf(lines, c.first);
        // Lines that belong after the scene are looked for from the "deferred" line on, because
        // the same prefix may also stand earlier in the trace. The max keeps the start iterator in
        // range when "deferred" is absent and first is -1; the check of first then reports it.
        const std::ptrdiff_t second =
            std::string(c.first) == "deferred"
                ? std::find_if(
                      lines.begin() + std::max<std::ptrdiff_t>(first, 0), lines.end(),
                      [&](const std::string& line) { return line.rfind(c.second, 0) == 0; }) -
                      lines.begin()
                : lineOf(lines, c.second);
        ASSERT_GE(first, 0) << c.rule;
        ASSERT_GE(second, 0) << c.rule;
        // The search after "deferred" gives a miss as lines.size(), not -1, so both kinds of miss
        // have to be ruled out before the order is compared.
        ASSERT_LT(second, static_cast<std::ptrdiff_t>(lines.size())) << c.rule;
        EXPECT_LT(first, second) << c.rule;
    }
    // The hidden overlay is not drawn, its decoration is; the items stand
    // 200 higher; the deferred redraw is outline only.
    EXPECT_EQ(lineOf(lines, "paint 2 5 9 "), -1);
    EXPECT_GE(lineOf(lines, "model deck2 "), 0);
    // Equal indices mean that the first line for the name has exactly these coordinates. The loop
    // above has already found both names, so they can't be two misses of -1. Height grows
    // downward: pile1 at 800 stands 200 above the 1000 of diagA.
    EXPECT_EQ(lineOf(lines, "model pile1 o=0 at 384,800,-128 "), lineOf(lines, "model pile1 "));
    EXPECT_EQ(lineOf(lines, "model diagA o=0 at 266,1000,-236 "), lineOf(lines, "model diagA "));
    EXPECT_NE(lines[static_cast<std::size_t>(lineOf(lines, "deferred")) + 1].find(" w=2 a=0 only"),
              std::string::npos);
    // A finished draw leaves no work behind: the deferred list is empty and no marked tile is
    // still waiting for its turn.
    EXPECT_EQ(region.scene().deferredCount(), 0u);
    EXPECT_EQ(region.scene().frame().visibleCount, 0);
}

TEST(SceneDraw, TileAboveTheMaxPlaneIsLeftOutAndHoldsNothingBack) {
    TraceRegion region;
    // The tile's level is 3 and the draw below allows planes up to 2, so the tile drops out.
    region.scene().setTileVisibleLevel(0, 5, 5, 3);
    Scene::setClickPosition(10, 10, true);
    TraceSceneRenderer renderer;
    region.draw(renderer, 2);
    const std::vector<std::string>& lines = renderer.lines();
    EXPECT_EQ(lineOf(lines, "paint 0 5 5 "), -1);
    // These four touch the missing tile on its four sides. If it still counted as waiting, a
    // neighbour that waits for it would not be painted.
    for (const char* neighbour : {"paint 0 4 5 ", "paint 0 6 5 ", "paint 0 5 4 ", "paint 0 5 6 "})
        EXPECT_GE(lineOf(lines, neighbour), 0) << neighbour;
    EXPECT_EQ(region.scene().frame().visibleCount, 0);
    // The request lasts one draw.
    EXPECT_FALSE(Scene::isClickRequested());
    // The clicked tile is static state of Scene and would otherwise reach the next test.
    Scene::clearClickedTile();
}

// A roof half-way down from the camera over tiles 4..6 x 7..8 hides the
// floor of (5, 9) beyond it, and what lies on that floor; a pile whose
// floor is seen past the roof still shows.
TEST(SceneDraw, OccludedFloorHidesItsDecorationAndItems) {
    TraceRegion region;
    Scene& scene = region.scene();
    const auto pile = [&](std::int32_t x, std::int32_t y, const char* name) {
        scene.addItemPile(0, x, y, 0, test::TraceRenderable::make(name),
                          SceneObjectTag::make(x, y, 0, SceneObjectTag::GroundItems, false, 1),
                          nullptr, nullptr, SceneHighlight{});
    };
    pile(5, 9, "underRoof");
    pile(10, 8, "inTheOpen");
    // The bounds are in units of 128 a tile and end at the far edge of the last tile: 4 * 128 to 7
    // * 128 spans tiles 4, 5 and 6. Equal heights make the roof flat, and adding 500 puts it below
    // the camera because height grows downward.
    scene.addOccluder(0, SceneBuildTarget::OccluderFloor, 4 * 128, 7 * 128, 7 * 128, 9 * 128,
                      TraceRegion::CameraHeight + 500, TraceRegion::CameraHeight + 500);
    TraceSceneRenderer renderer;
    region.draw(renderer);
    const std::vector<std::string>& lines = renderer.lines();
    EXPECT_EQ(lineOf(lines, "paint 0 5 9 "), -1);
    EXPECT_EQ(lineOf(lines, "model underRoof "), -1);
    EXPECT_GE(lineOf(lines, "paint 0 10 8 "), 0);
    EXPECT_GE(lineOf(lines, "model inTheOpen "), 0);
    // Drawn or not, the floor's tag is listed.
    const std::vector<SceneTagValue>& tags = scene.drawnTags();
    EXPECT_NE(std::find(tags.begin(), tags.end(),
                        SceneObjectTag::make(5, 9, 0, SceneObjectTag::Tile, false, 0)),
              tags.end());
}

// A camera at tile (50, 50) of a full-size region.
class SceneDrawWindow : public ::testing::Test {
protected:
    // The centre of tile 50: 50 * 128 + 64 = 6464.
    static constexpr std::int32_t Fine = 50 * 128 + 64;
    static constexpr std::int32_t Eye = -1000;

    // Heights belong to tile corners, so 104 tiles a side need 105 of them.
    SceneDrawWindow() : m_heights(105), m_scene(4, 104, 104, 25, m_heights) {
        for (std::int32_t x = 0; x < 104; ++x) {
            for (std::int32_t y = 0; y < 104; ++y) {
                TileFloor floor;
                floor.x = x;
                floor.y = y;
                m_scene.addTile(floor);
            }
        }
    }

    // Draws one frame from the fixed camera and returns its trace. The maps depend on the
    // viewport, so they are rebuilt on each call, before the draw uses them.
    std::vector<std::string> draw(std::int32_t viewportSide) {
        VisibilityParameters view;
        view.baseHeights.fill(2000);
        view.viewportWidth = viewportSide;
        view.viewportHeight = viewportSide;
        m_scene.resetVisibilityMaps(view);
        m_scene.prepareDraw(Fine, Eye, Fine, 383, 0, 0);
        TraceSceneRenderer renderer;
        m_scene.draw(renderer, Eye, 3, 0);
        return renderer.lines();
    }

    // Declared before m_scene because members are constructed in this order and the scene's
    // constructor receives it. A test changes heights after that and counts on the scene seeing
    // the change.
    PlaneMap<std::int32_t> m_heights;
    Scene m_scene;
};

TEST_F(SceneDrawWindow, DistanceTwentyFiveDrawsTilesTwentyFiveToSeventyFour) {
    std::set<std::pair<int, int>> drawn;
    // A viewport this large leaves the draw distance as the limit. With 25 around tile 50 the
    // window runs from 50 - 25 = 25 up to, but not including, 50 + 25 = 75, which is 50 tiles a
    // side.
    for (const std::string& line : draw(100000)) {
        int plane = 0, x = 0, y = 0;
        // The region holds floors alone, so a line of another kind is an error and stops the test.
        ASSERT_EQ(std::sscanf(line.c_str(), "paint %d %d %d", &plane, &x, &y), 3) << line;
        EXPECT_TRUE(drawn.emplace(x, y).second) << "drawn twice: " << line;
    }
    EXPECT_EQ(drawn.size(), 50u * 50u);
    // The set sorts by x and then by y, so its first and last entries are opposite corners of the
    // window.
    EXPECT_EQ(drawn.begin()->first, 25);
    EXPECT_EQ(drawn.begin()->second, 25);
    EXPECT_EQ(drawn.rbegin()->first, 74);
    EXPECT_EQ(drawn.rbegin()->second, 74);
    EXPECT_EQ(m_scene.frame().visibleCount, 0);
}

TEST_F(SceneDrawWindow, FloorFarBelowTheCameraIsDrawnWhateverTheMaps) {
    // A viewport of 2 x 2 pixels sees almost nothing.
    struct Case {
        std::int32_t below;
        bool drawn;
    };
    for (const Case c : {Case{1999, false}, Case{2000, true}}) {
        // Tile (70, 30) is 20 tiles from the camera on both axes, inside the distance of 25. At
        // 1999 below the eye its corner height is -1000 + 1999 = 999 and the maps leave it out; at
        // 2000 it is 1000 and the floor is drawn, so the limit is inclusive.
        m_heights.set(0, 70, 30, Eye + c.below);
        const std::vector<std::string> lines = draw(2);
        EXPECT_EQ(lineOf(lines, "paint 0 70 30 ") >= 0, c.drawn) << c.below;
    }
}

// Random regions and cameras: every floor, wall, decoration and object at
// most once, and every marked tile finished.
TEST(SceneDraw, RandomRegionsDrawEachThingOnce) {
    constexpr std::int32_t Side = 20;
    // The seed is fixed so that a failing round can be run again. The standard fixes the numbers
    // of mt19937 but not how uniform_int_distribution maps them, so another standard library may
    // build other regions.
    std::mt19937 random(7101);
    const auto pick = [&](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    constexpr std::int32_t Walls[] = {1, 2, 4, 8, 16, 32, 64, 128};
    for (int round = 0; round < 40; ++round) {
        PlaneMap<std::int32_t> heights(Side + 1);
        Scene scene(4, Side, Side, 25, heights);
        std::int32_t objects = 0;
        for (std::int32_t x = 0; x < Side; ++x) {
            for (std::int32_t y = 0; y < Side; ++y) {
                TileFloor floor;
                floor.x = x;
                floor.y = y;
                // About one floor in ten lies on plane 1, and the tile's wall, decoration and
                // object go there with it.
                floor.plane = pick(0, 9) == 0 ? 1 : 0;
                scene.addTile(floor);
                ScenePlacement at{floor.plane, x, y, 0, 0, 0};
                // Names carry the tile, or a running number for objects, so a name seen twice in
                // the trace is one thing drawn twice and not two things alike.
                const std::string id = std::to_string(x) + "," + std::to_string(y);
                if (pick(0, 3) == 0) {
                    at.tag = SceneObjectTag::makeLocation(x, y, at.plane, false, 1, 0);
                    scene.addWallObject(
                        at, test::TraceRenderable::make("w" + id),
                        pick(0, 1) ? test::TraceRenderable::make("v" + id) : nullptr,
                        Walls[pick(0, 7)], Walls[pick(0, 3)]);
                }
                if (pick(0, 5) == 0) {
                    scene.addWallDecoration(at, test::TraceRenderable::make("d" + id),
                                            test::TraceRenderable::make("e" + id),
                                            pick(0, 1) ? 256 : Walls[pick(0, 7)], pick(0, 3), 8,
                                            -8);
                }
                if (pick(0, 3) == 0) {
                    // The result is not checked because a span may run off the grid and be
                    // refused: size 2 at x = 19 would need tile 20. The counter moves on either
                    // way, which leaves gaps in the numbers but no duplicates.
                    scene.addGameObject(
                        at, pick(1, 3), pick(1, 3),
                        test::TraceRenderable::make("o" + std::to_string(objects++)),
                        pick(0, 2047));
                }
            }
        }
        scene.initPlane(0);
        VisibilityParameters view;
        view.baseHeights.fill(2000);
        view.viewportWidth = 100000;
        view.viewportHeight = 100000;
        scene.resetVisibilityMaps(view);
        // Side * 128 - 1 = 2559 is the last position inside the region, so a camera may stand at
        // its very edge.
        scene.prepareDraw(pick(0, Side * 128 - 1), -1000, pick(0, Side * 128 - 1), pick(128, 383),
                          pick(0, 2047), 0);
        TraceSceneRenderer renderer;
        scene.draw(renderer, -1000, 3, 0);
        std::set<std::string> floors;
        std::set<std::string> models;
        for (const std::string& line : renderer.lines()) {
            if (line.rfind("paint", 0) == 0) {
                // The key stops before " tex", so one floor painted twice with different textures
                // still counts as a repeat. If that text is absent, find returns npos and the
                // whole line is the key.
                EXPECT_TRUE(floors.insert(line.substr(0, line.find(" tex"))).second)
                    << "round " << round << ": " << line;
            } else if (line.rfind("model ", 0) == 0) {
                // Takes the name between "model ", six characters long, and the next space: "model
                // o12 o=0 at" gives o12.
                EXPECT_TRUE(models.insert(line.substr(6, line.find(' ', 6) - 6)).second)
                    << "round " << round << ": " << line;
            }
        }
        EXPECT_EQ(scene.frame().visibleCount, 0) << "round " << round;
    }
}

}  // namespace
}  // namespace mrth::tarnwick
