// Floors, highlighted areas and thick lines recorded by the game view's
// scene renderer, and the tiles it finds under the mouse and the click.
#include <gtest/gtest.h>

#include <array>

#include "GpuRecordingFixture.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/TileQuad.h"

namespace mrth::tarnwick {
namespace {

// A flat ground per plane (plane p at height -10 p) seen from a camera at
// (64, -1000) in the ground plane and 600 units above it.
class FlatGround final : public SceneGround {
public:
    // Heights grow downwards, so plane 1 at -10 lies 10 units above plane 0.
    std::int32_t cornerHeight(std::int32_t plane, std::int32_t, std::int32_t) const override {
        return -10 * plane;
    }
    std::int32_t interpolatedHeight(std::int32_t plane, std::int32_t, std::int32_t) const override {
        return -10 * plane;
    }
    SceneCamera camera() const override { return eye; }
    // x, depth and height in that order; 64 is the middle of tile 0, which is 128 units wide.
    // Tests move the eye to look from below or from close by.
    SceneCamera eye{64, -1000, -600};
};

// Angles count 2048 to a full turn, so 256 is 45 degrees down and 2048 - 256 is the same angle up.
constexpr std::int32_t PitchDown = 256;
constexpr std::int32_t PitchUp = 2048 - 256;
constexpr std::int32_t Colour = 0x1234;

class GpuTileDrawingTest : public test::GpuRecordingFixture {
protected:
    // The click request, the clicked tile and the hovered tile are static in Scene, so a test
    // would otherwise see what the one before it left behind.
    GpuTileDrawingTest() { Scene::endClickRequest(); }
    ~GpuTileDrawingTest() override {
        Scene::clearClickedTile();
        Scene::endClickRequest();
        Scene::setHoveredTile(-1, -1, 0);
    }
    // Yaw is fixed at 0: sine 0 and cosine 65536, which is 1.0 in 16.16 fixed point.
    static GpuSceneRenderer::CameraAngles angles(std::int32_t pitch) {
        return {Rasteriser3D::getSineTable()[pitch], Rasteriser3D::getCosineTable()[pitch], 0,
                65536};
    }
    // Projects a tile with the same angles, centre and zoom that paint() ends up using, so tests
    // take their expected corners and mouse positions from here.
    TileQuad quad(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t pitch) {
        const auto a = angles(pitch);
        return TileQuad::fromTile(ground, plane, x, y,
                                  {a.sinPitch, a.cosPitch, a.sinYaw, a.cosYaw, raster.m_centreX,
                                   raster.m_centreY, raster.m_zoom});
    }
    // By default the tile is untextured and opaque with a different colour at each corner, so a
    // recorded colour tells which corner it came from.
    void paint(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t pitch,
               std::int32_t texture = -1, std::array<std::int32_t, 4> colours = {1, 2, 3, 4},
               std::int32_t alpha = 255) {
        const auto a = angles(pitch);
        scene.paintTile(ground, plane, a.sinPitch, a.cosPitch, a.sinYaw, a.cosYaw, x, y, texture,
                        {colours[0], colours[1], colours[2], colours[3]}, alpha);
    }
    void shape(const TileShape& tile, std::int32_t pitch) {
        const auto a = angles(pitch);
        scene.drawTileShape(ground, tile, 0, a.sinPitch, a.cosPitch, a.sinYaw, a.cosYaw, 0, 0);
    }
    // The middle of the tile's screen quad.
    std::array<std::int32_t, 2> middle(const TileQuad& q) {
        return {(q.screenX[0] + q.screenX[1] + q.screenX[2] + q.screenX[3]) / 4,
                (q.screenY[0] + q.screenY[1] + q.screenY[2] + q.screenY[3]) / 4};
    }

    FlatGround ground;
};

TEST_F(GpuTileDrawingTest, FlatTilesFaceTheCameraAndRecordInCameraSpace) {
    struct Case {
        const char* name;
        std::int32_t pitch;
        std::int32_t cameraHeight;
        std::int32_t alpha;
        std::array<std::int32_t, 4> colours;
        std::size_t triangles;
        bool picked;
    };
    const Case cases[] = {
        {"from above", PitchDown, -600, 255, {1, 2, 3, 4}, 2, true},
        {"from below", PitchUp, 600, 255, {1, 2, 3, 4}, 0, false},
        {"alpha 0", PitchDown, -600, 0, {1, 2, 3, 4}, 0, false},
        {"corner 2 hidden",
         PitchDown,
         -600,
         255,
         {1, 2, GpuSceneRenderer::HiddenColour, 4},
         1,
         true},
        {"corner 0 hidden",
         PitchDown,
         -600,
         255,
         {GpuSceneRenderer::HiddenColour, 2, 3, 4},
         1,
         true},
        {"behind", 1024, -600, 255, {1, 2, 3, 4}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        commands().clear();
        Scene::setHoveredTile(-1, -1, 0);
        ground.eye.height = c.cameraHeight;
        // The mouse point is taken from the downward view in every case, whatever pitch the tile
        // is then painted with, so that a valid position exists even for the cases that must draw
        // nothing.
        const TileQuad above = quad(0, 0, 0, PitchDown);
        ASSERT_TRUE(above.visible);
        const auto mouse = middle(above);
        PickedTags::begin(mouse[0], mouse[1], true);
        paint(0, 0, 0, c.pitch, -1, c.colours, c.alpha);
        // The tile is made of triangles (2, 3, 1) and (0, 1, 3). Corners 2 and 0 each belong to
        // just one of them, so hiding either corner drops one triangle and keeps the other, and
        // the tile is still hovered.
        EXPECT_EQ(triangles().size(), c.triangles);
        EXPECT_EQ(Scene::getHoveredTile().x, c.picked ? 0 : -1);
    }
    // The recorded corners are the quad's camera-space points: triangle
    // (2, 3, 1) first, then (0, 1, 3).
    ground.eye.height = -600;
    commands().clear();
    paint(0, 0, 0, PitchDown);
    const TileQuad q = quad(0, 0, 0, PitchDown);
    const auto found = triangles();
    ASSERT_EQ(found.size(), 2u);
    const std::int32_t order[2][3] = {{2, 3, 1}, {0, 1, 3}};
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 3; ++k) {
            const std::int32_t corner = order[t][k];
            const SceneVertex& v = found[static_cast<std::size_t>(t)].vertices[k];
            EXPECT_EQ(v.x, q.x[corner]);
            EXPECT_EQ(v.y, q.height[corner]);
            EXPECT_EQ(v.z, q.z[corner]);
            // The default colours are 1 to 4, so corner 2 carries colour 3.
            EXPECT_EQ(v.colour, corner + 1);
        }
    }
}

TEST_F(GpuTileDrawingTest, TheLastTileDrawnUnderTheMouseOrClickWins) {
    const TileQuad q = quad(0, 0, 0, PitchDown);
    const auto mouse = middle(q);
    PickedTags::begin(mouse[0], mouse[1], true);
    Scene::setClickPosition(mouse[0], mouse[1], true);
    ASSERT_TRUE(Scene::isClickRequested());
    paint(0, 0, 0, PitchDown);
    // Plane 1 is only 10 units higher, so its tile also covers the mouse point. Painting plane 0
    // again afterwards takes the pick back, which shows that the order of drawing decides and not
    // the height.
    paint(1, 0, 0, PitchDown);
    EXPECT_EQ(Scene::getHoveredTile().plane, 1);
    EXPECT_EQ(Scene::getClickedTile().plane, 1);
    paint(0, 0, 0, PitchDown);
    EXPECT_EQ(Scene::getHoveredTile().plane, 0);
    EXPECT_EQ(Scene::getClickedTile().plane, 0);
    // A tile elsewhere leaves them.
    paint(0, 5, 0, PitchDown);
    EXPECT_EQ(Scene::getHoveredTile().x, 0);
}

TEST_F(GpuTileDrawingTest, ShapedTilesHaveNoFacingTestAndDropAtTheNearPlane) {
    const std::int32_t xs[] = {0, 128, 128, 0};
    const std::int32_t heights[] = {0, 0, 0, 0};
    const std::int32_t zs[] = {0, 0, 128, 128};
    const std::int32_t as[] = {0, 0};
    const std::int32_t bs[] = {1, 2};
    const std::int32_t cs[] = {2, 3};
    // Vertices 0 to 3 form triangles (0, 1, 2) and (0, 2, 3); the hidden value is at corner A of
    // the second one.
    const std::int32_t colourA[] = {7, GpuSceneRenderer::HiddenColour};
    const std::int32_t colourB[] = {8, 8};
    const std::int32_t colourC[] = {9, 9};
    const std::int32_t textures[] = {-1, 3};
    TileShape tile{xs, heights, zs, as, bs, cs, colourA, colourB, colourC, {}};

    shape(tile, PitchDown);
    EXPECT_EQ(triangles().size(), 1u);  // the second is hidden
    commands().clear();
    ground.eye.height = 600;
    shape(tile, PitchUp);
    EXPECT_EQ(triangles().size(), 1u);  // seen from below all the same

    // A textured triangle ignores the hidden colour: its texture is not in
    // the atlas, so it is recorded in its average colour.
    commands().clear();
    // Triangle 0 has texture -1 and keeps its own colours, hence the 7 below. Triangle 1 has
    // texture 3 and is now recorded too.
    tile.textures = textures;
    shape(tile, PitchUp);
    ASSERT_EQ(triangles().size(), 2u);
    EXPECT_EQ(triangles()[0].vertices[0].colour, 7);

    // One vertex nearer than depth 50 drops the whole tile.
    commands().clear();
    // With the eye at -30 and no pitch, the corners at 0 are 30 units deep and those at 128 are
    // 158 deep. The far ones do not save the tile.
    ground.eye = SceneCamera{64, -30, 0};
    shape(tile, 0);
    EXPECT_TRUE(triangles().empty());
}

TEST_F(GpuTileDrawingTest, OutlinesDrawTheOuterEdgesOrEveryCell) {
    struct Case {
        const char* name;
        std::int32_t sizeX, sizeY;
        GpuSceneRenderer::Highlight highlight;
        std::size_t lines;
        std::size_t fills;
    };
    // Outer edges number 2 * (x + y), so 2 x 3 gives 10. With all edges each cell draws its own
    // four, shared ones twice: 6 * 4 = 24. A fill takes two triangles a cell, 6 * 2 = 12. Width 0
    // draws no lines and alpha 0 no fill.
    const Case cases[] = {
        {"1 x 1", 1, 1, {false, 2, Colour, 0}, 4, 0},
        {"2 x 3", 2, 3, {false, 2, Colour, 0}, 10, 0},
        {"2 x 3 all edges", 2, 3, {true, 2, Colour, 0}, 24, 0},
        {"fill only", 2, 3, {false, 0, Colour, 100}, 0, 12},
        {"fill and edges", 1, 1, {false, 1, Colour, 100}, 4, 2},
        {"nothing", 2, 2, {true, 0, Colour, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        commands().clear();
        scene.outlineTiles(ground, 0, angles(PitchDown), 0, 0, c.sizeX, c.sizeY, c.highlight);
        std::size_t fills = 0, lineTriangles = 0;
        for (const TrianglePayload& t : triangles()) {
            // Fills are camera-space (deep); lines carry the zoom as z.
            (t.vertices[0].z == raster.m_zoom ? lineTriangles : fills)++;
            EXPECT_EQ(t.vertices[0].colour, Colour);
        }
        // Each line is a rectangle of two triangles.
        EXPECT_EQ(lineTriangles, 2 * c.lines);
        EXPECT_EQ(fills, c.fills);
    }
    // Centred on a fine position: the same cells as the tiles around it.
    commands().clear();
    scene.outlineTiles(ground, 0, angles(PitchDown), 0, 0, 2, 2, {false, 2, Colour, 0});
    const auto byTiles = triangles();
    commands().clear();
    // The position is the centre in units of 128 to a tile: 128 less half of 2 tiles is 0, so the
    // area starts at tile 0, 0 like the call above.
    scene.outlineAround(ground, 0, angles(PitchDown), 128, 128, 2, 2, {false, 2, Colour, 0});
    const auto around = triangles();
    ASSERT_EQ(around.size(), byTiles.size());
    for (std::size_t k = 0; k < around.size(); ++k) {
        EXPECT_EQ(around[k].vertices[1].x, byTiles[k].vertices[1].x);
        EXPECT_EQ(around[k].vertices[1].y, byTiles[k].vertices[1].y);
    }
}

TEST_F(GpuTileDrawingTest, ThickLinesAreCentreRelativeRectangles) {
    struct Case {
        std::int32_t x0, y0, x1, y1, width;
        std::size_t triangles;
        std::array<std::int32_t, 8> corners;  // P, Q, R, S as x, y pairs
    };
    // Lines are given in screen pixels but recorded relative to the centre, so the expected
    // corners leave it out.
    const std::int32_t cx = raster.m_centreX, cy = raster.m_centreY;
    const Case cases[] = {
        {cx, cy, cx + 10, cy, 2, 2, {0, -1, 0, 1, 10, 1, 10, -1}},
        {cx, cy, cx, cy + 10, 2, 2, {1, 0, -1, 0, -1, 10, 1, 10}},
        // Past 32,768 across: the offset still comes out right.
        {cx - 20'000, cy, cx + 20'000, cy, 2, 2, {-20'000, -1, -20'000, 1, 20'000, 1, 20'000, -1}},
        {cx, cy, cx, cy, 2, 0, {}},            // no length
        {cx, cy, cx + 100'000, cy, 2, 0, {}},  // beyond 16 bits: dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x1 - cx);
        commands().clear();
        scene.drawThickLine(c.x0, c.y0, c.x1, c.y1, c.width, Colour);
        // Width 2 puts the corners one pixel to either side of the line: from 0 to 10 across gives
        // y -1 and 1 at both ends. A line without length has no direction to offset along. At
        // 100,000 the far end is out of range, and since R is in both triangles, both are dropped.
        const auto found = triangles();
        ASSERT_EQ(found.size(), c.triangles);
        if (c.triangles == 0) continue;
        const auto& p = c.corners;
        const auto at = [&](const SceneVertex& v, std::size_t corner) {
            return v.x == p[corner * 2] && v.y == p[corner * 2 + 1];
        };
        // (P, Q, R) and (P, R, S).
        EXPECT_TRUE(at(found[0].vertices[0], 0));
        EXPECT_TRUE(at(found[0].vertices[1], 1));
        EXPECT_TRUE(at(found[0].vertices[2], 2));
        EXPECT_TRUE(at(found[1].vertices[1], 2));
        EXPECT_TRUE(at(found[1].vertices[2], 3));
        EXPECT_EQ(found[0].vertices[0].z, raster.m_zoom);
    }
}

TEST_F(GpuTileDrawingTest, ALowMemoryTileLandsOnItsProjectedCornersAndTheGroundSwitchHidesIt) {
    scene.setLowMemory(true);
    // In low memory mode a textured tile is recorded in screen space: centre-relative positions
    // with the zoom as z, instead of the camera-space points of the normal path.
    paint(0, 0, 0, PitchDown, 3, {64, 64, 64, 64});
    const TileQuad q = quad(0, 0, 0, PitchDown);
    const auto found = triangles();
    ASSERT_EQ(found.size(), 2u);
    // The first triangle has the same corner order as in the normal path.
    const std::int32_t order[3] = {2, 3, 1};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(found[0].vertices[k].x + raster.m_centreX, q.screenX[order[k]]);
        EXPECT_EQ(found[0].vertices[k].y + raster.m_centreY, q.screenY[order[k]]);
        EXPECT_EQ(found[0].vertices[k].z, raster.m_zoom);
    }
    scene.setLowMemory(false);

    commands().clear();
    // The ground switch covers both painted tiles and highlights. It is static, so it is turned
    // back on at the end for the tests that follow.
    ASSERT_FALSE(GpuSceneRenderer::toggleGround());
    paint(0, 0, 0, PitchDown);
    scene.outlineTiles(ground, 0, angles(PitchDown), 0, 0, 1, 1, {true, 2, Colour, 100});
    EXPECT_TRUE(commands().empty());
    ASSERT_TRUE(GpuSceneRenderer::toggleGround());
}

// The scene draws its own floors through this renderer: flat paint with
// its two triangles, a shaped floor with every triangle of its model, and
// the tile under the mouse found through the scene's heights and camera.
TEST_F(GpuTileDrawingTest, SceneDrawRecordsFlatAndShapedFloors) {
    PlaneMap<std::int32_t> heights(4);
    Scene world(4, 3, 3, 25, heights);
    TileFloor flat;
    flat.x = 1;
    flat.y = 1;
    flat.underlayColours[0] = flat.underlayColours[1] = flat.underlayColours[2] =
        flat.underlayColours[3] = 40;
    world.addTile(flat);
    TileFloor shaped = flat;
    shaped.y = 2;
    shaped.shape = 4;
    shaped.overlayColours[0] = shaped.overlayColours[1] = shaped.overlayColours[2] =
        shaped.overlayColours[3] = 900;
    world.addTile(shaped);
    const std::shared_ptr<SceneTile> shapedTile = world.getTile(0, 1, 2);
    ASSERT_TRUE(shapedTile && shapedTile->shapedFloor);
    // The expected count is read from the scene's own shaped floor, so the test does not depend on
    // how many triangles shape 4 has.
    const std::size_t shapedTriangles =
        static_cast<std::size_t>(shapedTile->shapedFloor->triangleCount());
    ASSERT_GT(shapedTriangles, 0u);

    // Very large viewport bounds keep the visibility maps from leaving out either tile.
    VisibilityParameters open;
    open.baseHeights.fill(2000);
    open.viewportWidth = 100000;
    open.viewportHeight = 100000;
    world.resetVisibilityMaps(open);
    // Puts the camera over the middle of tile 1, 1: 128 + 64 = 192 on both axes. This has to come
    // before the quad below, which reads the angles from world.frame().
    world.prepareDraw(192, -1000, 192, 383, 0, 0);
    const TileQuad below = TileQuad::fromTile(
        world, 0, 1, 1,
        {world.frame().sinPitch, world.frame().cosPitch, world.frame().sinYaw, world.frame().cosYaw,
         raster.m_centreX, raster.m_centreY, raster.m_zoom});
    ASSERT_TRUE(below.visible);
    const auto mouse = middle(below);
    PickedTags::begin(mouse[0], mouse[1], true);
    commands().clear();
    world.draw(scene, -1000, 3, 0);
    // Two triangles for the flat tile plus those of the shaped one; nothing else in the world has
    // a floor.
    EXPECT_EQ(triangles().size(), 2 + shapedTriangles);
    // The shaped tile at 1, 2 is drawn in the same pass, but the mouse point lies on the flat one.
    EXPECT_EQ(Scene::getHoveredTile().x, 1);
    EXPECT_EQ(Scene::getHoveredTile().y, 1);
}

}  // namespace
}  // namespace mrth::tarnwick
