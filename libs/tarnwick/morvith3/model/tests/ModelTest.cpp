/*
 * Checks the lit model: its bounds, merging, animation transforms, ground contouring and the
 * reused scratch copies. The models are small and built by hand, so the expected coordinates can
 * be worked out on paper, including rounding and 32-bit wrapping. Bounds and boxes are cached on a
 * model and stay until a change resets them, which several tests rely on. The transform origin,
 * the tile heights and the scratch models are shared by the process, so tests that set the origin
 * or heights also reset them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "heap/AllocatorStack.h"
#include "tarnwick/morvith3/model/VertexStamps.h"
#include "tarnwick/morvith3/model/tests/ModelTestSupport.h"
#include "tarnwick/morvith3/scene/TrigTables.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "testsupport/CountingAllocator.h"

namespace mrth::tarnwick::modeltest {
namespace {

using Vertices = std::vector<std::array<std::int32_t, 3>>;

// Gathers one vertex from the three separate coordinate arrays so that it can be compared as a
// whole. The index is not checked and must lie within those arrays.
std::array<std::int32_t, 3> VertexOf(const Model& model, std::size_t v) {
    return {model.m_vertexX[v], model.m_vertexY[v], model.m_vertexZ[v]};
}

TEST(LitModel, CreatedModelsAnswerForThemselves) {
    const std::shared_ptr<Model> first = Model::create();
    const std::shared_ptr<Model> second = Model::create();
    EXPECT_EQ(first->getModel(), first);
    // Ids rise in order of creation, so two models can be told apart by id alone.
    EXPECT_GT(second->m_id, first->m_id);
    EXPECT_EQ(first->m_modelHeight, 1000);
    EXPECT_EQ(first->m_changed, 1);
    EXPECT_EQ(first->m_gpuSlot, -1);
    EXPECT_TRUE(first->isModel());
    EXPECT_FALSE(first->isModelData());
    // A model on the stack has no shared owner, so getModel has nothing to share and gives null,
    // while a created one returns itself.
    Model unowned;
    EXPECT_FALSE(unowned.getModel());
    ModelData data;
    EXPECT_TRUE(data.isModelData());
    EXPECT_FALSE(data.getModel());
}

TEST(ModelBounds, CylinderAndSphere) {
    // Y grows downward: the vertex at y -40 stands 40 above the base and sets the height, and the
    // one at y 20 sets the bottom. The horizontal radius is √(30² + 40²) = 50.
    const auto model = MakeModel({{30, -40, 40}, {0, 20, 0}});
    model->calculateBoundsCylinder();
    EXPECT_EQ(model->m_bounds, Model::Bounds::Cylinder);
    EXPECT_EQ(model->m_modelHeight, 40);
    EXPECT_EQ(model->m_bottom, 20);
    EXPECT_EQ(model->m_xzRadius, 50);
    EXPECT_EQ(model->m_topRadius, 65);          // √4100 = 64.03
    EXPECT_EQ(model->m_diameter, 65 + 54 + 1);  // √2900 = 53.85
    // The sphere uses the farthest vertex from the origin in three dimensions: √(30² + 40² + 40²)
    // rounds up to 65, and the diameter is 2 × 65 + 1 = 131. The height of 40 stays valid.
    model->calculateBoundsSphere();
    EXPECT_EQ(model->m_bounds, Model::Bounds::Sphere);
    EXPECT_EQ(model->m_xzRadius, 65);
    EXPECT_EQ(model->m_diameter, 131);
    EXPECT_EQ(model->m_modelHeight, 40);

    // Nothing above the base: height 0. No vertices: diameter 1.
    const auto flat = MakeModel({{10, 0, 10}, {-5, 7, 3}});
    // The getter works out the bounds by itself when there are none yet, which is why the height
    // can be read right after it. The radius is √200 = 14.14, rounded up to 15.
    EXPECT_EQ(flat->getXZRadius(), 15);
    EXPECT_EQ(flat->m_modelHeight, 0);
    const auto empty = Model::create();
    empty->calculateBoundsCylinder();
    EXPECT_EQ(empty->m_modelHeight, 0);
    EXPECT_EQ(empty->m_xzRadius, 0);
    EXPECT_EQ(empty->m_topRadius, 0);
    // Both radii are 0, and the 1 that is added at the end remains.
    EXPECT_EQ(empty->m_diameter, 1);
    // 64-bit squares: a far corner does not wrap.
    const auto far = MakeModel({{40000, 0, 40000}});
    // 40000² + 40000² is 3,200,000,000, more than a signed 32-bit integer holds. Its root is
    // 56568.5, rounded up.
    EXPECT_EQ(far->getXZRadius(), 56569);
}

TEST(ModelBounds, BoxesOverAYawSweepHoldTheOriginAndTheirMinimum) {
    for (const std::uint8_t margin : {0, 1}) {
        const auto model = MakeModel({{1000, -50, 1000}, {1200, 30, 1010}, {1010, 0, 990}});
        model->m_boxMargin = margin;
        // The margin flag raises the smallest half-width of a box from 32 to 40.
        const std::int32_t least = margin != 0 ? 40 : 32;
        // Yaw counts trig table entries, with 512 to a quarter turn. A step of 7 also lands on
        // many angles between the quarter turns.
        for (std::int32_t yaw = 0; yaw < TrigTableEntries; yaw += 7) {
            SCOPED_TRACE(yaw);
            const ModelBox box = model->calculateBoundingBox(yaw);
            EXPECT_GE(box.halfX, least);
            EXPECT_GE(box.halfZ, least);
            // The vertices lie about 1000 units from the origin, so a box around them alone would
            // miss it. Each pair of checks shows that centre minus half and centre plus half
            // enclose 0 on one axis.
            EXPECT_LE(box.centreX - box.halfX, 0);
            EXPECT_GE(box.centreX + box.halfX, 0);
            EXPECT_LE(box.centreZ - box.halfZ, 0);
            EXPECT_GE(box.centreZ + box.halfZ, 0);
            EXPECT_LE(box.centreY - box.halfY, 0);
            EXPECT_GE(box.centreY + box.halfY, 0);
        }
        // A small model at the origin keeps the minimum.
        const auto small = MakeModel({{3, -2, 3}});
        small->m_boxMargin = margin;
        EXPECT_EQ(small->calculateBoundingBox(0).halfX, least);
    }
    const auto model = MakeModel({{100, -10, 0}});
    const ModelBox first = model->calculateBoundingBox(512);
    // A quarter turn: x' = (x·0 + z·65535) >> 16, z' = (z·0 − x·65535) >> 16.
    EXPECT_EQ(first.centreZ, -50);
    // The vertex at x 100 turns to z = -6553500 >> 16, which is -99.998 floored to -100. With the
    // origin included the box runs from -100 to 0, so its centre is -50 and its half is 50, above
    // the minimum of 32.
    EXPECT_EQ(first.halfZ, 50);
    model->m_vertexX[0] = 0;  // not reset: the cached box stays
    EXPECT_EQ(model->calculateBoundingBox(512).centreZ, -50);
    // Moving by zero changes no coordinate but drops the cached boxes, so the next call sees the x
    // that was set to 0 by hand.
    model->translate(0, 0, 0);
    EXPECT_EQ(model->calculateBoundingBox(512).centreZ, 0);
}

// Merges two parts that differ in which optional arrays they have, so each array of the result
// must be filled in for the part that lacks it.
TEST(ModelMerge, PrioritiesAlphaTexturesAndShiftedIndices) {
    const auto a = MakeModel({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}, {2, 1, 0}});
    a->m_priority = 5;
    a->m_faceTextureCoords =
        std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 255});
    a->m_faceTextures =
        std::make_shared<std::vector<std::int16_t>>(std::vector<std::int16_t>{8, -1});
    a->m_textureTriangleCount = 2;
    a->m_textureP = {0, 1};
    a->m_textureM = {1, 2};
    a->m_textureN = {2, 0};
    // Given to one part so that the check below can show that groups are left behind by a merge.
    a->m_vertexGroups = std::make_shared<std::vector<std::vector<std::int32_t>>>(1);
    const auto b = MakeModel({{5, 5, 5}, {6, 5, 5}, {5, 5, 6}}, {{0, 1, 2}});
    b->m_priority = 7;
    b->m_faceAlphas = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{9});
    b->m_faceTextureCoords =
        std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0});
    b->m_textureTriangleCount = 1;
    b->m_textureP = {2};
    b->m_textureM = {1};
    b->m_textureN = {0};

    // Null parts are skipped and add nothing to the offsets of the parts after them.
    const Model* const parts[] = {nullptr, a.get(), nullptr, b.get()};
    const Model merged(parts);
    EXPECT_EQ(merged.m_vertexCount, 6);
    EXPECT_EQ(merged.m_faceCount, 3);
    // The indices of b are shifted by the 3 vertices of a: its face (0, 1, 2) becomes (3, 4, 5),
    // so the last entry of A is 3 and that of C is 5.
    EXPECT_EQ(merged.m_faceA, (std::vector<std::int32_t>{0, 2, 3}));
    EXPECT_EQ(merged.m_faceC, (std::vector<std::int32_t>{2, 0, 5}));
    EXPECT_EQ(merged.m_faceColourB, (std::vector<std::int32_t>{2, 2, 2}));
    // Merged vertex 4 is vertex 1 of b, placed after the 3 vertices of a.
    EXPECT_EQ(VertexOf(merged, 4), (std::array<std::int32_t, 3>{6, 5, 5}));
    ASSERT_TRUE(merged.m_facePriorities);
    // The parts have different priorities, 5 and 7, so the result needs one per face. The
    // model-wide value is then that of the first real part.
    EXPECT_EQ(*merged.m_facePriorities, (std::vector<std::uint8_t>{5, 5, 7}));
    EXPECT_EQ(merged.m_priority, 5);
    // Once one part has alphas the faces of the others get 0. Missing textures are filled with -1
    // in the same way.
    EXPECT_EQ(*merged.m_faceAlphas, (std::vector<std::uint8_t>{0, 0, 9}));
    EXPECT_EQ(*merged.m_faceTextures, (std::vector<std::int16_t>{8, -1, -1}));
    // The coordinate of b is shifted by the 2 texture triangles of a, from 0 to 2. The 255 marks a
    // face without one and is copied unshifted.
    EXPECT_EQ(*merged.m_faceTextureCoords, (std::vector<std::uint8_t>{1, 255, 2}));
    EXPECT_EQ(merged.m_textureTriangleCount, 3);
    // The corner indices of texture triangles are vertex numbers, so b's 2 is shifted by 3
    // vertices to 5.
    EXPECT_EQ(merged.m_textureP, (std::vector<std::int32_t>{0, 1, 5}));
    EXPECT_FALSE(merged.m_vertexGroups);  // not merged: no transform moves it
    EXPECT_EQ(merged.m_bounds, Model::Bounds::None);
    EXPECT_EQ(merged.m_changed, 1);

    // The parts list holds pointers, so this change reaches the second merge. With equal
    // priorities the single value is enough and no array is made.
    b->m_priority = 5;
    const Model same(parts);
    EXPECT_EQ(same.m_priority, 5);
    EXPECT_FALSE(same.m_facePriorities);

    // An empty list gives an empty model whose priority is 255, not that of some part.
    const Model none(std::span<const Model* const>{});
    EXPECT_EQ(none.m_priority, 255);
    EXPECT_EQ(none.m_vertexCount, 0);
}

// Vertices 0 (10, 0, 0), 1 (-3, 6, 9), 2 (100, -20, 50), 3 (0, 0, 0);
// vertex groups [0], [1], [], [2, 3]; face groups [0], [1]; alphas 100, 250.
std::shared_ptr<Model> Labelled() {
    const auto model =
        MakeModel({{10, 0, 0}, {-3, 6, 9}, {100, -20, 50}, {0, 0, 0}}, {{0, 1, 2}, {1, 2, 3}});
    // Group 2 is empty so that an origin transform over it has no vertices to average.
    model->m_vertexGroups = std::make_shared<std::vector<std::vector<std::int32_t>>>(
        std::vector<std::vector<std::int32_t>>{{0}, {1}, {}, {2, 3}});
    // Alpha transforms look up their labels here, while the others use the vertex groups.
    model->m_faceGroups = std::make_shared<std::vector<std::vector<std::int32_t>>>(
        std::vector<std::vector<std::int32_t>>{{0}, {1}});
    model->m_faceAlphas =
        std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{100, 250});
    return model;
}

// In these cases type 0 sets the origin, 1 translates, 2 rotates, 3 scales and 5 changes alpha.
// The steps of a case run in order on one fresh model, and an origin set by one step is used by
// the next.
TEST(ModelTransforms, EachTypeOnItsGroups) {
    using V = std::array<std::int32_t, 3>;
    // Labels are group numbers, not vertex numbers. The three values belong to x, y and z, while
    // the alpha cases put their amount in a.
    struct Step {
        std::int32_t type;
        std::vector<std::int32_t> labels;
        std::int32_t a, b, c;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::function<void(const Model&)> check;
    };
    const Case cases[] = {
        {"origin over an empty group is its values; scale 0 collapses onto it",
         {{0, {2}, 5, 6, 7}, {3, {0}, 0, 0, 0}},
         [](const Model& m) {
             // With no vertices to average, the origin is just (5, 6, 7).
             EXPECT_EQ(VertexOf(m, 0), (V{5, 6, 7}));
         }},
        {"origin is the mean of the listed vertices plus the values",
         {{0, {0, 1}, 1, 1, 1}, {3, {0}, 0, 0, 0}},
         [](const Model& m) {
             // The sums over (10, 0, 0) and (-3, 6, 9) are 7, 6 and 9. Halved as integers they
             // give 3, 3 and 4, and adding 1 gives (4, 4, 5).
             EXPECT_EQ(VertexOf(m, 0), (V{4, 4, 5}));
         }},
        {"labels past the groups are skipped",
         {{0, {0, 9, -1}, 0, 0, 0}, {3, {1, 40}, 0, 0, 0}},
         [](const Model& m) {
             // Labels 9 and -1 drop out, so the origin is vertex 0 alone. A skipped label must not
             // count in the mean either.
             EXPECT_EQ(VertexOf(m, 1), (V{10, 0, 0}));
         }},
        {"scale 64 about the origin truncates toward zero",
         {{3, {1}, 64, 64, 64}},
         [](const Model& m) {
             // Half of -3 is -1.5 and becomes -1. A right shift would give -2.
             EXPECT_EQ(VertexOf(m, 1), (V{-1, 3, 4}));
         }},
        {"scale about an origin",
         {{0, {2}, 5, 6, 7}, {3, {0}, 64, 64, 64}},
         [](const Model& m) {
             // The offset from the origin is (5, -6, -7), halved to (2, -3, -3). Adding (5, 6, 7)
             // back gives (7, 3, 4).
             EXPECT_EQ(VertexOf(m, 0), (V{7, 3, 4}));
         }},
        {"rotate 64 about y is a quarter turn",
         {{2, {0}, 0, 64, 0}},
         [](const Model& m) {
             // Angles in a transform have 256 steps to a full turn, unlike the table's 512 to a
             // quarter.
             EXPECT_EQ(VertexOf(m, 0), (V{0, 0, -10}));
         }},
        {"rotate 64 about z",
         {{2, {0}, 0, 0, 64}},
         [](const Model& m) {
             EXPECT_EQ(VertexOf(m, 0), (V{0, -10, 0}));
         }},
        {"rotate 64 about x",
         {{2, {1}, 64, 0, 0}},
         [](const Model& m) {
             // The sine is 65535 out of 65536, so 6 becomes 5.9999 and shifts down to 5, while the
             // negative value floors to exactly -9.
             EXPECT_EQ(VertexOf(m, 1), (V{-3, -9, 5}));
         }},
        {"rotate 256 is no turn (low 8 bits)",
         {{2, {1}, 256, 256, 256}},
         [](const Model& m) {
             EXPECT_EQ(VertexOf(m, 1), (V{-3, 6, 9}));
         }},
        {"a vertex listed twice moves twice",
         {{1, {0, 0, 3}, 1, 2, 3}},
         [](const Model& m) {
             // Label 0 is listed twice, so vertex 0 moves by (2, 4, 6) in total. Vertex 3 moves
             // once through group 3, and vertex 1 is in no listed group.
             EXPECT_EQ(VertexOf(m, 0), (V{12, 4, 6}));
             EXPECT_EQ(VertexOf(m, 3), (V{1, 2, 3}));
             EXPECT_EQ(VertexOf(m, 1), (V{-3, 6, 9}));
         }},
        {"translation past the coordinate range wraps",
         {{1, {0}, INT32_MAX, INT32_MIN, 0}},
         [](const Model& m) {
             // 10 + INT32_MAX passes the top of the range by 10 and lands on INT32_MIN + 9.
             EXPECT_EQ(VertexOf(m, 0), (V{INT32_MIN + 9, INT32_MIN, 0}));
         }},
        {"scale 128 about a far origin wraps back to the vertex",
         {{0, {2}, INT32_MAX, INT32_MIN, 0}, {3, {1}, 128, 128, 128}},
         [](const Model& m) {
             // For x, -3 - INT32_MAX wraps to 2147483646, and adding the origin back wraps again
             // to -3. The product with 128 in between needs more than 32 bits, or the value would
             // be lost.
             EXPECT_EQ(VertexOf(m, 1), (V{-3, 6, 9}));
         }},
        {"alpha clamps at both ends",
         {{5, {0}, -32, 0, 0}, {5, {1}, 20, 0, 0}},
         [](const Model& m) {
             // A plain sum would take 100 to 68, so the amount is multiplied before it is added.
             // The results must stop at 0 and 255, since the array holds bytes that would
             // otherwise wrap.
             EXPECT_EQ(*m.m_faceAlphas, (std::vector<std::uint8_t>{0, 255}));
         }},
        {"alpha uses face groups, other types change nothing",
         {{5, {2}, 5, 0, 0}, {4, {0}, 9, 9, 9}, {6, {0}, 9, 9, 9}},
         [](const Model& m) {
             // Label 2 is a vertex group but lies past the two face groups, so the alphas stay.
             // Types 4 and 6 are ignored.
             EXPECT_EQ(*m.m_faceAlphas, (std::vector<std::uint8_t>{100, 250}));
             EXPECT_EQ(VertexOf(m, 0), (V{10, 0, 0}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The origin is static and shared by all models. Without this, a case that scales or
        // rotates without setting an origin would inherit the one of the case before.
        Model::resetTransformOrigin();
        const auto model = Labelled();
        for (const Step& step : c.steps)
            model->applyTransform(step.type, step.labels, step.a, step.b, step.c);
        c.check(*model);
    }
    // Without face groups or alpha an alpha transform does nothing.
    const auto bare = MakeModel({{0, 0, 0}}, {{0, 0, 0}});
    bare->m_faceAlphas = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{7});
    bare->applyTransform(TransformAlpha, std::vector<std::int32_t>{0}, 10, 0, 0);
    EXPECT_EQ(bare->m_faceAlphas->at(0), 7);
    // Leaves a clean origin for tests that run later in the same process.
    Model::resetTransformOrigin();
}

TEST(ModelTransforms, FixedRotationsTranslationAndScaleResetTheBounds) {
    const Vertices start{{10, -20, 30}, {-3, 5, -7}};
    const auto model = MakeModel(start);
    // Four quarter turns must give back the exact coordinates, so these fixed turns cannot round
    // as the table-based rotations do.
    for (int i = 0; i < 4; ++i) model->rotateY90();
    EXPECT_EQ(VertexOf(*model, 0), start[0]);
    model->rotateY90();
    EXPECT_EQ(VertexOf(*model, 0), (std::array<std::int32_t, 3>{30, -20, -10}));
    model->rotateY270();
    EXPECT_EQ(VertexOf(*model, 0), start[0]);
    model->rotateY180();
    EXPECT_EQ(VertexOf(*model, 1), (std::array<std::int32_t, 3>{3, 5, 7}));
    // Turned back to the starting position, which the scale check further down starts from.
    model->rotateY180();

    const auto tilted = MakeModel({{0, 0, 100}});
    tilted->rotateX(512);
    // The result is -99.998, floored to -100.
    EXPECT_EQ(VertexOf(*tilted, 0), (std::array<std::int32_t, 3>{0, -100, 0}));

    model->calculateBoundsCylinder();
    // Cleared by hand so that the check after the scale shows that the scale itself set the flag.
    model->m_changed = 0;
    model->scale(64, 128, 256);
    // In 128ths the factors are a half, one and two: -3 becomes -1 by truncation, 5 stays, and -7
    // becomes -14.
    EXPECT_EQ(VertexOf(*model, 1), (std::array<std::int32_t, 3>{-1, 5, -14}));
    EXPECT_EQ(model->m_bounds, Model::Bounds::None);
    EXPECT_EQ(model->m_changed, 1);
    model->translate(1, 2, 3);
    EXPECT_EQ(VertexOf(*model, 1), (std::array<std::int32_t, 3>{0, 7, -11}));

    // Coordinates wrap past the 32-bit range.
    const auto far = MakeModel({{INT32_MIN, 0, INT32_MIN}});
    far->rotateY180();
    // The negative of INT32_MIN does not fit in 32 bits and wraps to INT32_MIN itself.
    EXPECT_EQ(VertexOf(*far, 0), (std::array<std::int32_t, 3>{INT32_MIN, 0, INT32_MIN}));
    far->translate(-1, INT32_MAX, 0);
    EXPECT_EQ(VertexOf(*far, 0), (std::array<std::int32_t, 3>{INT32_MAX, INT32_MAX, INT32_MIN}));
}

// The terrain of these tests: plane 0 slopes down 10 units a tile east.
class ModelGroundTest : public testing::Test {
protected:
    // Tile corners are 128 units apart, so x = 640 is corner 5 with height -50, and corner 6 has
    // -60. The other planes are not set here.
    ModelGroundTest() {
        PlaneMap<std::int32_t>& heights = tileHeights();
        for (std::int32_t x = 0; x < HeightMapSide; ++x)
            for (std::int32_t y = 0; y < HeightMapSide; ++y) heights.set(0, x, y, -10 * x);
    }
    // The height grid is shared by the process, so it is emptied after each test of this fixture.
    ~ModelGroundTest() override { tileHeights().clear(); }
};

TEST_F(ModelGroundTest, FlatGroundAtTheHeightKeepsModelAndBounds) {
    // The radius √(40² + 40²) rounds up to 57, so around x = 576 the model spans 519 to 633,
    // between tile corners 4 and 5.
    const auto model = MakeModel({{0, 0, 0}, {40, -100, 40}});
    for (std::int32_t y = 0; y < HeightMapSide; ++y)
        for (const std::int32_t x : {4, 5}) tileHeights().set(0, x, y, -50);
    model->calculateBoundsCylinder();
    // Cleared so that a contour that moves nothing can be told from one that marks the model as
    // changed.
    model->m_changed = 0;
    model->contourGround(0, 576, -50, 640, 0);  // radius 57: tiles 4 and 5
    EXPECT_EQ(VertexOf(*model, 1), (std::array<std::int32_t, 3>{40, -100, 40}));
    EXPECT_EQ(model->m_changed, 0);
    EXPECT_EQ(model->m_bounds, Model::Bounds::Cylinder);
}

TEST_F(ModelGroundTest, TheBaseFollowsTheGroundAndALimitKeepsTheTop) {
    const Vertices vertices{{0, 0, 0}, {64, 0, 0}, {0, -200, 0}, {0, -100, 0}, {0, -50, 0}};
    const auto whole = MakeModel(vertices);
    // Each vertex moves by the ground height beneath it minus the height passed in, here 0.
    whole->contourGround(0, 640, 0, 640, 0);
    // Ground at x = 640 is -50; at 704 halfway between -50 and -60.
    EXPECT_EQ(whole->m_vertexY, (std::vector<std::int32_t>{-50, -55, -250, -150, -100}));
    EXPECT_EQ(whole->m_changed, 1);

    const auto limited = MakeModel(vertices);
    // The vertex at y -50 is at a quarter of the model's height of 200, or 16384. That is half of
    // the limit, so it takes half of the -50 shift and ends at -75.
    limited->contourGround(0, 640, 0, 640, 32768);
    // Ratio of height in 65536ths: 0 moves fully, 16384 half, from 32768 not at all.
    EXPECT_EQ(limited->m_vertexY, (std::vector<std::int32_t>{-50, -55, -200, -100, -75}));

    // Nothing above the base: no ratio, the whole model follows.
    const auto low = MakeModel({{0, 0, 0}, {64, 10, 0}});
    // The model's height is 0, so a ratio would divide by zero. The limit is ignored, and the
    // second vertex goes from 10 to 10 - 55 = -45.
    low->contourGround(0, 640, 0, 640, 32768);
    EXPECT_EQ(low->m_vertexY, (std::vector<std::int32_t>{-50, -45}));
}

TEST_F(ModelGroundTest, OffTheMapNothingMoves) {
    // The radius is 64, so a model at x 10 or z 30 reaches below 0 although its centre is on the
    // map. The other places are past the last tile or on planes 4 and -1.
    const Vertices vertices{{0, 0, 0}, {64, -10, 0}};
    for (const auto& at :
         {std::array<std::int32_t, 3>{0, 10, 640}, std::array<std::int32_t, 3>{0, 640, 30},
          std::array<std::int32_t, 3>{0, 104 * 128, 640}, std::array<std::int32_t, 3>{4, 640, 640},
          std::array<std::int32_t, 3>{-1, 640, 640}}) {
        const auto model = MakeModel(vertices);
        model->contourGround(at[0], at[1], 0, at[2], 0);
        EXPECT_EQ(model->m_vertexY, (std::vector<std::int32_t>{0, -10}));
    }
}

TEST_F(ModelGroundTest, TheContouredCopyLeavesTheSource) {
    const auto source = Labelled();
    source->m_boxMargin = 1;
    // Set so that the check below can show that the copy leaves the skin out.
    source->m_skinBones = std::make_shared<std::vector<std::vector<std::int32_t>>>(4);
    const auto copy = source->copyContouredToGround(0, 640, 0, 640, 0);
    EXPECT_EQ(source->m_vertexY, (std::vector<std::int32_t>{0, 6, -20, 0}));
    EXPECT_NE(copy->m_vertexY, source->m_vertexY);
    EXPECT_NE(copy->m_id, source->m_id);
    EXPECT_EQ(copy->m_boxMargin, 1);
    EXPECT_EQ(copy->m_faceColourC, source->m_faceColourC);
    ASSERT_TRUE(copy->m_faceAlphas);
    // This compares pointers and the next line contents: the copy has equal alphas in an array of
    // its own, so fading the copy does not fade the source.
    EXPECT_NE(copy->m_faceAlphas, source->m_faceAlphas);  // its own
    EXPECT_EQ(*copy->m_faceAlphas, *source->m_faceAlphas);
    EXPECT_FALSE(copy->m_faceTextures);
    EXPECT_EQ(copy->m_vertexGroups, source->m_vertexGroups);  // shared
    EXPECT_FALSE(copy->m_skinBones);
    EXPECT_EQ(copy->getModel(), copy);
}

TEST(ModelScratch, RefillsTakeNewIdsAndShareWhatAnimationLeaves) {
    const auto source = Labelled();
    source->m_faceTextures = std::make_shared<std::vector<std::int16_t>>(2, 4);
    source->m_boxMargin = 1;
    const std::shared_ptr<Model> first = source->toSharedSequenceModel(AlphaSharing::Shared);
    const std::int32_t firstId = first->m_id;
    // Dirties the scratch so that the refill has something to reset.
    first->m_overrideAmount = 9;
    first->m_changed = 0;
    const std::shared_ptr<Model> again = source->toSharedSequenceModel(AlphaSharing::Own);
    EXPECT_EQ(again, first);  // the same scratch, refilled
    // The object is the same but the id is new, so the id tells two fills apart. A pointer kept
    // from an earlier call now shows the new contents.
    EXPECT_NE(again->m_id, firstId);
    EXPECT_EQ(again->m_scratch, 1);
    EXPECT_EQ(again->m_overrideAmount, 0);
    EXPECT_EQ(again->m_changed, 1);
    EXPECT_EQ(again->m_boxMargin, 1);
    EXPECT_EQ(again->m_vertexCount, 4);
    EXPECT_EQ(VertexOf(*again, 2), VertexOf(*source, 2));
    // The arrays that a pose does not change are shared by pointer with the source, not copied.
    EXPECT_EQ(again->m_faceTextures, source->m_faceTextures);
    EXPECT_EQ(again->m_vertexGroups, source->m_vertexGroups);
    ASSERT_TRUE(again->m_faceAlphas);
    EXPECT_NE(again->m_faceAlphas, source->m_faceAlphas);
    EXPECT_EQ(again->m_faceAlphas->at(1), 250);
    // Animating the scratch leaves the source.
    again->applyTransform(TransformTranslate, std::vector<std::int32_t>{0}, 5, 5, 5);
    EXPECT_EQ(VertexOf(*source, 0), (std::array<std::int32_t, 3>{10, 0, 0}));
    const std::shared_ptr<Model> spot = source->toSharedSpotAnimationModel(AlphaSharing::Shared);
    // Spot animations have a scratch of their own, so filling it leaves the sequence scratch
    // intact.
    EXPECT_NE(spot, first);
    // With shared alpha the scratch points at the source's own array.
    EXPECT_EQ(spot->m_faceAlphas, source->m_faceAlphas);
}

TEST(ModelScratch, ArraysGrowWithSlackAndNeverShrink) {
    // The array size is kept by the caller in alphaLength and handed to the next copy, next to the
    // target it belongs to.
    Model target;
    std::int32_t alphaLength = 0;
    const auto big = Labelled();
    big->copyVerticesInto(AlphaSharing::Own, target, alphaLength);
    // Arrays grow to the needed count plus 100: 4 vertices give 104 and 2 faces give 102. Code
    // that reads a scratch must therefore go by the counts, not by the sizes.
    EXPECT_EQ(target.m_vertexX.size(), 104u);
    EXPECT_EQ(target.m_faceA.size(), 102u);
    EXPECT_EQ(target.m_faceColourC.size(), 102u);
    EXPECT_EQ(alphaLength, 102);
    EXPECT_EQ(target.m_faceAlphas->size(), 102u);
    const auto small = MakeModel({{1, 2, 3}}, {{0, 0, 0}});
    small->copyVerticesInto(AlphaSharing::Own, target, alphaLength);
    EXPECT_EQ(target.m_vertexCount, 1);
    EXPECT_EQ(target.m_vertexX.size(), 104u);
    EXPECT_EQ(alphaLength, 102);
    // The reused array still held 100 here from the larger model, so it has to be cleared for a
    // source without alphas.
    EXPECT_EQ(target.m_faceAlphas->at(0), 0);  // the source has no alpha
}

TEST(ModelScratch, SharedAlphaRefillsAllocateNothingOnceGrown) {
    const auto source = Labelled();
    const auto other = MakeModel({{1, 2, 3}, {4, 5, 6}}, {{0, 1, 1}});
    (void)source->toSharedSequenceModel(AlphaSharing::Shared);
    (void)source->calculateBoundingBox(100);
    // Counting starts after the calls above have grown the scratch and the box cache, so it covers
    // refills and not the first fill.
    test::CountingAllocator counting;
    {
        ScopedAllocator scope(counting);
        // Large and small sources alternate. A scratch that shrank for the small one would have to
        // allocate again on the next turn.
        for (int frame = 0; frame < 20; ++frame) {
            const std::shared_ptr<Model> scratch =
                (frame % 2 == 0 ? source : other)->toSharedSequenceModel(AlphaSharing::Shared);
            scratch->applyTransform(TransformTranslate, std::span<const std::int32_t>{}, 1, 1, 1);
        }
    }
    EXPECT_EQ(counting.Allocations(), 0u);
    {
        ScopedAllocator scope(counting);
        (void)source->toSharedSequenceModel(AlphaSharing::Own);
    }
    EXPECT_GT(counting.Allocations(), 0u);  // the own alpha array, as specified
}

TEST(ModelScratch, TheStampArraysAreSizedOnce) {
    // Starts from reset buffers, so the size checked next does not depend on what earlier tests
    // did to them.
    resetModelScratchBuffers();
    EXPECT_GE(VertexStamps::Instance().size(), VertexStamps::DefaultEntries);
}

}  // namespace
}  // namespace mrth::tarnwick::modeltest
