// The software model renderer through a recording rasteriser: the draw
// order of depth buckets and priorities, the face kinds, near-plane
// clipping, the storage limits and the whole-model tests.
#include <gtest/gtest.h>

#include <cmath>

#include "ModelTestMaker.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareModelRenderer.h"
#include "trianglerecorder/RecordingRasteriser3D.h"

namespace mrth::tarnwick {
namespace {

using test::ModelMaker;
using test::RecordedTriangle;
using test::RecordingRasteriser3D;

constexpr std::int32_t ViewSize = 400;
constexpr std::int32_t ModelDepth = 1000;

class ModelRendererTest : public testing::Test {
protected:
    ModelRendererTest() : m_raster(ViewSize, ViewSize), m_renderer(m_raster) {
        Rasteriser3D::initTables();
        m_raster.setDrawDistance(50);
    }
    // Straight ahead at the model depth, no turns.
    void Draw(const Model& model) { m_renderer.drawModel(model, 0, 0, 0, 0, 0, 0, ModelDepth); }
    // A scene object at (x, y, z) from a camera looking straight ahead.
    void DrawObject(Model& model, std::int32_t x, std::int32_t y, std::int32_t z,
                    SceneTagValue tag = 0) {
        m_renderer.drawRenderable(model, 0, 0, 65536, 0, 65536, x, y, z, tag, 0, nullptr, false);
    }
    // The first colour of each drawn gouraud triangle, in drawing order.
    std::vector<std::int32_t> Colours() const {
        std::vector<std::int32_t> colours;
        for (const RecordedTriangle& t : m_raster.triangles()) colours.push_back(t.values[6]);
        return colours;
    }

    RecordingRasteriser3D m_raster;
    SoftwareModelRenderer m_renderer;
};

TEST_F(ModelRendererTest, DeeperBucketsFirstAndTiesInFaceOrder) {
    ModelMaker maker;
    maker.facing(0, 0, 0, 10);
    maker.facing(0, 0, 50, 11);
    maker.facing(-50, 0, 0, 12);
    maker.facing(0, -50, -20, 13);
    maker.bounds(100, 300);
    Draw(maker.model());
    EXPECT_EQ(Colours(), (std::vector<std::int32_t>{11, 10, 12, 13}));
}

TEST_F(ModelRendererTest, PriorityStreamEntersBeforeZeroThreeAndFive) {
    // Buckets = depth + 200: priority 1 at 300, 3 at 200, 6 at 100; the
    // priority-10 stream at 250, 150 and 50.
    ModelMaker maker;
    maker.facing(0, 0, 100, 1);
    maker.facing(0, 0, 0, 3);
    maker.facing(0, 0, -100, 6);
    maker.facing(0, 0, 50, 101);
    maker.facing(0, 0, -50, 102);
    maker.facing(0, 0, -150, 103);
    maker.priorities({1, 3, 6, 10, 10, 10});
    maker.bounds(200, 400);
    Draw(maker.model());
    EXPECT_EQ(Colours(), (std::vector<std::int32_t>{1, 101, 3, 102, 6, 103}));

    // A priority-10 face deeper than avg12 comes before every priority-0 face.
    m_raster.clear();
    ModelMaker deep;
    deep.facing(0, 0, 0, 50);
    deep.facing(0, 0, 0, 51);
    deep.facing(0, 0, 100, 60);
    deep.priorities({0, 1, 10});
    deep.bounds(200, 400);
    Draw(deep.model());
    EXPECT_EQ(Colours(), (std::vector<std::int32_t>{60, 50, 51}));
}

TEST_F(ModelRendererTest, ListElevenOnlyAfterListTen) {
    // The shallow priority-10 face holds back the deep priority-11 one.
    ModelMaker maker;
    maker.facing(0, 0, 0, 50);
    maker.facing(0, 0, 0, 51);
    maker.facing(0, 0, -100, 60);
    maker.facing(0, 0, 100, 70);
    maker.priorities({0, 1, 10, 11});
    maker.bounds(200, 400);
    Draw(maker.model());
    EXPECT_EQ(Colours(), (std::vector<std::int32_t>{50, 51, 60, 70}));
}

TEST_F(ModelRendererTest, DepthRangeOf6000DrawsNothing) {
    for (const std::int32_t range : {6000, 5999}) {
        m_raster.clear();
        ModelMaker maker;
        maker.facing(0, 0, 0, 10);
        maker.bounds(100, range);
        Draw(maker.model());
        EXPECT_EQ(m_raster.triangles().size(), range == 6000 ? 0u : 1u) << range;
    }
}

TEST_F(ModelRendererTest, FaceKindsGoToTheirFillers) {
    Rasteriser3D::setBrightness(0.8);
    ModelMaker maker;
    maker.facing(0, 0, 0, 10);
    const std::int32_t flat = maker.facing(0, 0, 0, 0x1234);
    maker.model().m_faceColourC[static_cast<std::size_t>(flat)] = -1;
    const std::int32_t hidden = maker.facing(0, 0, 0, 30);
    maker.model().m_faceColourC[static_cast<std::size_t>(hidden)] = -2;
    const std::int32_t textured = maker.facing(20, 30, 0, 90);
    maker.model().m_faceColourC[static_cast<std::size_t>(textured)] = -1;
    maker.model().m_faceTextures = makeSharedVector<std::int16_t>(4, NoTexture);
    (*maker.model().m_faceTextures)[static_cast<std::size_t>(textured)] = 3;
    maker.model().m_faceAlphas = makeSharedVector<std::uint8_t>(4, 0);
    (*maker.model().m_faceAlphas)[0] = 77;
    maker.bounds(100, 300);
    Draw(maker.model());
    const auto& drawn = m_raster.triangles();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].kind, RecordedTriangle::Gouraud);
    EXPECT_EQ(drawn[0].alpha, 77);
    EXPECT_EQ(drawn[0].values[7], 1);
    EXPECT_EQ(drawn[0].values[8], 2);
    EXPECT_EQ(drawn[1].kind, RecordedTriangle::Flat);
    EXPECT_EQ(static_cast<std::uint32_t>(drawn[1].values[6]),
              Rasteriser3D::getHslPalette()[0x1234]);
    EXPECT_EQ(drawn[1].alpha, 0);
    const RecordedTriangle& t = drawn[2];
    EXPECT_EQ(t.kind, RecordedTriangle::Textured);
    // Shades: colour a three times for a flat face; the camera points are
    // the face's own corners (the model has no coordinate sets).
    EXPECT_EQ((std::vector<std::int32_t>(t.values.begin() + 6, t.values.end())),
              (std::vector<std::int32_t>{90, 90, 90, 120, 20, 20, 30, 30, 130, ModelDepth,
                                         ModelDepth, ModelDepth, 3}));
}

TEST_F(ModelRendererTest, ScaledWithTheDepthAsDivisorPlacesVerticesAsPerspective) {
    // The three corners share one depth, the divisor.
    ModelMaker maker;
    maker.facing(-30, 10, 0, 10);
    maker.bounds(100, 300);
    m_renderer.drawModel(maker.model(), 0, 0, 0, 0, 5, -20, ModelDepth);
    const std::string perspective = m_raster.trace();
    ASSERT_FALSE(perspective.empty());
    m_raster.clear();
    m_renderer.drawModelScaled(maker.model(), 0, 0, 0, 0, 5, -20, ModelDepth, ModelDepth);
    EXPECT_EQ(m_raster.trace(), perspective);
    // Half the divisor, twice as far from the centre.
    m_raster.clear();
    m_renderer.drawModelScaled(maker.model(), 0, 0, 0, 0, 5, -20, ModelDepth, ModelDepth / 2);
    ASSERT_EQ(m_raster.triangles().size(), 1u);
    EXPECT_EQ(m_raster.triangles()[0].values[4], 200 + (5 - 30) * 512 / 500);
}

TEST_F(ModelRendererTest, LimitsDropOrRefuseWithoutWritingPastTheStorage) {
    // 600 faces in one bucket: 512 drawn.
    ModelMaker crowded;
    for (int k = 0; k < 600; ++k) crowded.facing(0, 0, 0, k);
    crowded.bounds(100, 300);
    Draw(crowded.model());
    EXPECT_EQ(m_raster.triangles().size(), 512u);
    EXPECT_EQ(m_renderer.droppedFaces(), 88u);

    // 2,500 of one priority over five buckets: 2,000 drawn.
    m_raster.clear();
    ModelMaker prioritised;
    for (std::int32_t depth = 0; depth < 5; ++depth) {
        const std::int32_t a = prioritised.vertex(100, 0, depth);
        const std::int32_t b = prioritised.vertex(0, 0, depth);
        const std::int32_t c = prioritised.vertex(0, 100, depth);
        for (int k = 0; k < 500; ++k) prioritised.face(a, b, c, k, 1, 2);
    }
    prioritised.priorities(std::vector<std::uint8_t>(2500, 4));
    prioritised.bounds(100, 300);
    Draw(prioritised.model());
    EXPECT_EQ(m_raster.triangles().size(), 2000u);
    EXPECT_EQ(m_renderer.droppedFaces(), 588u);

    // 7,000 vertices: refused whole.
    m_raster.clear();
    ModelMaker large;
    for (int k = 0; k < 2334; ++k) large.facing(0, 0, 0, k);
    large.bounds(100, 300);
    Draw(large.model());
    EXPECT_TRUE(m_raster.triangles().empty());
    EXPECT_EQ(m_renderer.refusedModels(), 1u);

    // A vertex at depth 0 skips the model.
    ModelMaker touching;
    touching.facing(0, 0, -ModelDepth, 1);
    touching.bounds(100, 300);
    Draw(touching.model());
    EXPECT_TRUE(m_raster.triangles().empty());
    EXPECT_EQ(m_renderer.refusedModels(), 2u);
}

// The model of one face (A behind the plane when nearZ < 50) whose corners
// are at camera depth nearZ, 100 and 100.
// The far case is wound the other way round to face the camera.
std::shared_ptr<Model> NearFace(std::int32_t nearZ, std::int32_t secondZ = 100, bool flip = false) {
    ModelMaker maker;
    const std::int32_t a = maker.vertex(0, -100, nearZ - 100);
    const std::int32_t b = maker.vertex(100, 100, 0);
    const std::int32_t c = maker.vertex(-100, 100, secondZ - 100);
    if (flip) {
        maker.face(a, b, c, 10, 20, 30);
    } else {
        maker.face(a, c, b, 10, 20, 30);
    }
    return maker.shared();
}

TEST_F(ModelRendererTest, NearPlaneCutsOneVertexIntoTwoTrianglesAndTwoIntoOne) {
    DrawObject(*NearFace(20), 0, 0, 100);
    const auto& two = m_raster.triangles();
    ASSERT_EQ(two.size(), 2u);
    // A's cut towards B (the face's last corner) at t = 30 / 80, checked
    // against a computation in doubles.
    const double t = 30.0 / 80.0;
    const double cutX = 200 + (0 + 100 * t) * 512 / 50;
    const double cutY = 200 + (-100 + 200 * t) * 512 / 50;
    // The cut is exact to about one camera unit, zoom / 50 pixels here.
    const double unit = 512.0 / 50.0;
    EXPECT_NEAR(two[0].values[3], cutX, 1.5 * unit);
    EXPECT_NEAR(two[0].values[0], cutY, 1.5 * unit);
    const double colour = 10 + (30 - 10) * t;
    EXPECT_NEAR(two[0].values[6], colour, 1.0);
    EXPECT_TRUE(two[0].needsClipping);

    m_raster.clear();
    DrawObject(*NearFace(20, 30), 0, 0, 100);
    EXPECT_EQ(m_raster.triangles().size(), 1u);

    // A depth difference past the reciprocal table stays in bounds.
    m_raster.clear();
    DrawObject(*NearFace(-2300, 100, true), 0, 0, 100);
    EXPECT_EQ(m_raster.triangles().size(), 2u);
}

TEST_F(ModelRendererTest, SceneObjectsTextureThroughTheirCoordinateSets) {
    // Far from the near plane, camera coordinates are kept for the set.
    ModelMaker maker;
    const std::int32_t face = maker.facing(-50, -50, 0, 40);
    maker.model().m_faceTextures = makeSharedVector<std::int16_t>(1, 6);
    maker.model().m_faceTextureCoords = makeSharedVector<std::uint8_t>(1, 0);
    maker.model().m_textureTriangleCount = 1;
    maker.model().m_textureP = {1};
    maker.model().m_textureM = {2};
    maker.model().m_textureN = {0};
    DrawObject(maker.model(), 7, 3, 1000);
    ASSERT_EQ(m_raster.triangles().size(), 1u);
    const RecordedTriangle& t = m_raster.triangles()[0];
    EXPECT_EQ(t.kind, RecordedTriangle::Textured);
    EXPECT_EQ(face, 0);
    // P, M, N = vertices 1, 2, 0 at (x + 7, y + 3, 1000).
    EXPECT_EQ(
        (std::vector<std::int32_t>(t.values.begin() + 6, t.values.end())),
        (std::vector<std::int32_t>{40, 1, 2, -43, -43, 57, -47, 53, -47, 1000, 1000, 1000, 6}));
}

TEST_F(ModelRendererTest, WholeModelTestsCullBeforeProjecting) {
    ModelMaker maker;
    maker.facing(-50, -50, 0, 10);
    Model& model = maker.model();
    model.calculateBoundsCylinder();
    const std::int32_t radius = model.m_xzRadius;
    const std::int32_t far = m_raster.m_farDistance;
    const struct {
        std::int32_t x, y, z;
        bool drawn;
    } cases[] = {
        {0, 0, 50 - radius, false},  // nearest extent at depth 50
        {0, 0, far, false},         {0, 0, far - 1, true},
        {0, 0, 1000, true},         {20000, 0, 1000, false},  // right of the view
        {-20000, 0, 1000, false},   {0, 20000, 1000, false},  // below
        {0, -20000, 1000, false},
    };
    for (const auto& c : cases) {
        m_raster.clear();
        DrawObject(model, c.x, c.y, c.z);
        EXPECT_EQ(!m_raster.triangles().empty(), c.drawn) << c.x << ' ' << c.y << ' ' << c.z;
    }
}

}  // namespace
}  // namespace mrth::tarnwick
