/*
 * Checks the lightness arithmetic, the normals, the lighting that turns ModelData into a Model,
 * the merging of normals between two models, and the bounds, on small models with results worked
 * out by hand. Normals come first, as light() takes its colours from them, preferring merged ones
 * where they exist; several tests therefore plant normals before lighting to fix the result.
 * Merging also marks shared vertices in the VertexStamps instance, which outlives a single merge,
 * so two tests look at what it carries over and how it grows.
 */
#include <gtest/gtest.h>

#include "tarnwick/morvith3/model/VertexStamps.h"
#include "tarnwick/morvith3/model/tests/ModelTestSupport.h"
#include "tarnwick/morvith3/scene/HslLightness.h"

namespace mrth::tarnwick::modeltest {
namespace {

// Lightness is multiplied by the light and shifted right by 7, so 128 is neutral and this ambient
// of 64 halves a colour: 127 becomes 63.
constexpr std::int32_t Ambient = 64;
constexpr std::int32_t Contrast = 768;
constexpr std::int32_t LightX = -50;
constexpr std::int32_t LightY = -10;
constexpr std::int32_t LightZ = -50;

std::shared_ptr<Model> LightForLocation(ModelData& data) {
    return data.light(Ambient, Contrast, LightX, LightY, LightZ);
}

TEST(HslLightness, MultipliesAndClamps) {
    EXPECT_EQ(multiplyHslLightness(0x3F7F, 200), 0x3F7E);  // 198 clamped to 126
    EXPECT_EQ(multiplyHslLightness(0x3F01, 100), 0x3F02);  // 0 clamped to 2
    // 0x64 is a lightness of 100. Times 200 it gives 156, clamped to 126; times 1 it shifts down
    // to 0, clamped to 2.
    EXPECT_EQ(multiplyHslLightness(0x1264, 200) & 0x7F, 126);
    EXPECT_EQ(multiplyHslLightness(0x1264, 1) & 0x7F, 2);
    // A factor of 128 leaves the colour alone, as 64 × 128 >> 7 is 64 again.
    EXPECT_EQ(multiplyHslLightness(0x1240, 128), 0x1240);
    EXPECT_EQ(multiplyHslLightness(0x11240, 128), 0x1240);  // bits above 15 dropped
    EXPECT_EQ(clampLightness(1), 2);
    EXPECT_EQ(clampLightness(127), 126);
    EXPECT_EQ(clampLightness(60), 60);
}

TEST(ModelNormals, CrossProductsAreHalvedThenScaledTo256) {
    // u = (0, 100, 0), v = (0, 0, 200): n = (20000, 0, 0), halved twice.
    ModelData data = MakeModelData({{0, 0, 0}, {0, 100, 0}, {0, 0, 200}, {10, 0, 0}, {20, 0, 0}},
                                   {{0, 1, 2}, {0, 3, 4}});
    // Vertex 0 belongs to both faces, 1 and 2 just to the first, 3 and 4 just to the second, so
    // the counts below tell the faces apart.
    data.calculateNormals();
    ASSERT_TRUE(data.m_vertexNormals);
    const std::vector<VertexNormal>& normals = *data.m_vertexNormals;
    EXPECT_EQ(normals[1].x, 256);
    EXPECT_EQ(normals[1].y, 0);
    EXPECT_EQ(normals[1].count, 1);
    // The second face is degenerate: length 0 counts as 1, it adds nothing
    // but still counts.
    EXPECT_EQ(normals[3].x, 0);
    EXPECT_EQ(normals[3].count, 1);
    // The sum is 256 from the first face and 0 from the second, but the count is 2, so lighting
    // will later divide by both.
    EXPECT_EQ(normals[0].x, 256);
    EXPECT_EQ(normals[0].count, 2);
    // The array of face normals is made when there is a flat face, and here there is none.
    EXPECT_FALSE(data.m_faceNormals);

    // A flat face goes to the face normals instead; huge edges do not overflow.
    ModelData flat =
        MakeModelData({{-32768, 0, 0}, {32767, 0, 0}, {-32768, 0, 32767}}, {{0, 2, 1}});
    flat.m_faceRenderTypes = makeSharedVector<std::uint8_t>(1, RenderFlat);
    flat.calculateNormals();
    ASSERT_TRUE(flat.m_faceNormals);
    // The edges from vertex 0 are (0, 0, 32767) and (65535, 0, 0). Their product 2147385345 lies
    // just under the 32-bit limit, and the face order 0, 2, 1 gives it a positive y.
    EXPECT_EQ((*flat.m_faceNormals)[0].y, 256);
    // The flat face added nothing to its vertices, not even a count.
    EXPECT_EQ((*flat.m_vertexNormals)[0].count, 0);
    // Computed once: later render types do not move a face.
    flat.m_faceRenderTypes->at(0) = RenderGouraud;
    flat.calculateNormals();
    EXPECT_EQ((*flat.m_vertexNormals)[0].count, 0);
    // Whoever changes vertices or render types has to call this before the normals are computed
    // anew. It drops both arrays.
    flat.invalidateNormals();
    EXPECT_FALSE(flat.m_vertexNormals);
    EXPECT_FALSE(flat.m_faceNormals);
}

TEST(ModelLighting, ScaleOfTheLocationLight) {
    // The light's length is √5100, cut to 71, and 768 × 71 >> 8 is 213.
    EXPECT_EQ(ModelData::lightScale(Contrast, LightX, LightY, LightZ), 213);
    EXPECT_EQ(ModelData::lightScale(850, -30, -50, -30), 215);  // 850 × 65 >> 8
}

// One face per case, its normals set so that every light equals the ambient.
TEST(ModelLighting, ColoursByTextureTypeAndAlpha) {
    constexpr std::int32_t Colour = 0x3F7F;
    constexpr std::int32_t Lit = 0x3F00 | (127 * Ambient >> 7);
    // The last three numbers are the expected colours A, B and C. A third of -1 marks a face with
    // one colour, and -2 a face that is not drawn.
    struct Case {
        std::int16_t texture;
        std::uint8_t type;
        std::uint8_t alpha;
        std::int32_t first, second, third;
    };
    // Untextured, alpha 254 gives the same result as type 3 and alpha 255 the same as type 2,
    // whereas alpha 100 changes nothing. A textured face stores the light itself, 64, in place of
    // a colour, and types or alphas that would give the fixed colour 128 give -2 instead.
    const Case cases[] = {
        {-1, 0, 0, Lit, Lit, Lit}, {-1, 1, 0, Lit, 0, -1},      {-1, 2, 0, 0, 0, -2},
        {-1, 3, 0, 128, 0, -1},    {-1, 5, 0, 0, 0, -2},        {-1, 0, 254, 128, 0, -1},
        {-1, 1, 255, 0, 0, -2},    {-1, 0, 100, Lit, Lit, Lit}, {5, 0, 0, 64, 64, 64},
        {5, 1, 0, 64, 0, -1},      {5, 3, 0, 0, 0, -2},         {5, 0, 254, 0, 0, -2},
        {5, 5, 0, 0, 0, -2},       {5, 1, 255, 0, 0, -2},
    };
    const std::size_t faces = std::size(cases);
    std::vector<std::array<std::int32_t, 3>> vertices{{0, 0, 0}, {10, 0, 0}, {0, 0, 10}};
    // The faces share three vertices, so position cannot cause a difference between the cases.
    ModelData data =
        MakeModelData(vertices, std::vector<std::array<std::int32_t, 3>>(faces, {0, 1, 2}));
    data.m_faceColours = makeSharedVector<std::uint16_t>(faces, Colour);
    data.m_faceRenderTypes = makeSharedVector<std::uint8_t>(faces);
    data.m_faceAlphas = makeSharedVector<std::uint8_t>(faces);
    data.m_faceTextures = makeSharedVector<std::int16_t>(faces);
    for (std::size_t f = 0; f < faces; ++f) {
        (*data.m_faceRenderTypes)[f] = cases[f].type;
        (*data.m_faceAlphas)[f] = cases[f].alpha;
        (*data.m_faceTextures)[f] = cases[f].texture;
    }
    // Zero normals make the dot product 0 and leave just the ambient. The count of 1 keeps the
    // divisor, 213 × count, away from zero. Both arrays must be in place before lighting.
    data.m_vertexNormals = makeSharedVector<VertexNormal>(3, VertexNormal{0, 0, 0, 1});
    data.m_faceNormals = makeSharedVector<FaceNormal>(faces);
    const std::shared_ptr<Model> model = LightForLocation(data);
    for (std::size_t f = 0; f < faces; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(model->m_faceColourA[f], cases[f].first);
        EXPECT_EQ(model->m_faceColourB[f], cases[f].second);
        EXPECT_EQ(model->m_faceColourC[f], cases[f].third);
    }
    // What passes to the model: shared arrays shared, the rest not.
    EXPECT_EQ(model->m_faceAlphas, data.m_faceAlphas);
    // These are shared pointers, so equality means the same array and not merely equal contents; a
    // later change through the data is seen by the model too.
    EXPECT_EQ(model->m_faceTextures, data.m_faceTextures);
    EXPECT_EQ(model->m_vertexX, data.m_vertexX);
    EXPECT_EQ(model->m_faceCount, static_cast<std::int32_t>(faces));
}

TEST(ModelLighting, VertexAndFlatLightFollowTheNormals) {
    ModelData data = MakeModelData({{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, {{0, 1, 2}, {0, 1, 2}});
    data.m_faceColours = makeSharedVector<std::uint16_t>(2, 0x007F);
    data.m_faceRenderTypes = makeSharedVector<std::uint8_t>(2);
    (*data.m_faceRenderTypes)[1] = RenderFlat;
    // Vertex 0 summed over two faces; a merged normal wins when it has a count.
    data.m_vertexNormals = std::make_shared<std::vector<VertexNormal>>(
        std::vector<VertexNormal>{{-256, 0, 0, 2}, {0, -256, 0, 1}, {0, 0, 256, 1}});
    // A count of 0 at vertices 0 and 2 means nothing was merged there, and their own normals are
    // used.
    data.m_mergedNormals = std::make_shared<std::vector<VertexNormal>>(
        std::vector<VertexNormal>{{0, 0, 0, 0}, {0, -512, 0, 2}, {0, 0, 0, 0}});
    data.m_faceNormals =
        std::make_shared<std::vector<FaceNormal>>(std::vector<FaceNormal>{{0, 0, 0}, {0, 0, -256}});
    const std::shared_ptr<Model> model = LightForLocation(data);
    // L = dot / (213 × count) + 64, truncated toward zero.
    const std::int32_t l0 = 50 * 256 / (213 * 2) + Ambient;  // 30 + 64
    const std::int32_t l1 = 10 * 512 / (213 * 2) + Ambient;  // 12 + 64
    // -12800 / 213 is -60.09, which truncates to -60 and gives a light of 4. Rounding down would
    // give 3 and a darker colour.
    const std::int32_t l2 = -50 * 256 / 213 + Ambient;       // -60 + 64
    EXPECT_EQ(model->m_faceColourA[0], multiplyHslLightness(0x7F, l0));
    EXPECT_EQ(model->m_faceColourB[0], multiplyHslLightness(0x7F, l1));
    EXPECT_EQ(model->m_faceColourC[0], multiplyHslLightness(0x7F, l2));
    // F = dot / (213 + 106) + 64.
    EXPECT_EQ(model->m_faceColourA[1], multiplyHslLightness(0x7F, 50 * 256 / 319 + Ambient));
    // The flat face has a single light, 12800 / 319 + 64 = 104, kept in A; the -1 tells that B and
    // C are no colours.
    EXPECT_EQ(model->m_faceColourC[1], -1);
}

TEST(ModelLighting, OnlyUsedSimpleTextureTrianglesSurviveRenumbered) {
    ModelData data = MakeModelData({{0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {5, 5, 5}},
                                   {{0, 1, 2}, {1, 2, 3}, {0, 2, 3}, {0, 1, 3}});
    data.m_faceTextures =
        std::make_shared<std::vector<std::int16_t>>(std::vector<std::int16_t>{4, 4, -1, 4});
    // Triangle 0 is complex, 1 simple, 2 simple but unused, 3 simple and
    // counted through an untextured face.
    data.m_faceTextureCoords =
        std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0, 1, 3, 255});
    data.m_textureTriangleCount = 4;
    // A type other than 0 makes triangle 0 complex, so it is dropped even though face 0 uses it.
    data.m_textureRenderTypes = {1, 0, 0, 0};
    data.m_textureP = {0, 1, 2, 3};
    data.m_textureM = {1, 2, 3, 0};
    data.m_textureN = {2, 3, 0, 1};
    const std::shared_ptr<Model> model = LightForLocation(data);
    EXPECT_EQ(model->m_textureTriangleCount, 2);
    // Triangles 1 and 3 survive in their old order and become 0 and 1; the values are their
    // original P indices.
    EXPECT_EQ(model->m_textureP, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(model->m_textureN, (std::vector<std::int32_t>{3, 1}));
    ASSERT_TRUE(model->m_faceTextureCoords);
    // Face 0 loses its complex triangle and becomes 255, face 1 goes from 1 to 0, face 2 from 3 to
    // 1, and face 3 had none to begin with.
    EXPECT_EQ(*model->m_faceTextureCoords, (std::vector<std::uint8_t>{255, 0, 1, 255}));

    // Triangles are kept for the faces that name them, so without coordinates none is left,
    // although the data still holds four.
    data.m_faceTextureCoords.reset();
    const std::shared_ptr<Model> unmapped = LightForLocation(data);
    EXPECT_EQ(unmapped->m_textureTriangleCount, 0);
    EXPECT_FALSE(unmapped->m_faceTextureCoords);
}

TEST(ModelLighting, LabelGroupsAreRebuiltForEachLighting) {
    ModelData data =
        MakeModelData({{0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {1, 1, 1}}, {{0, 1, 2}, {1, 2, 3}});
    data.m_vertexLabels =
        std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{3, 0, 3, 1});
    data.m_faceLabels =
        std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{0, 0});
    const std::shared_ptr<Model> first = LightForLocation(data);
    ASSERT_TRUE(first->m_vertexGroups);
    // The outer index is the label and the inner values are vertices: label 0 holds vertex 1,
    // label 1 vertex 3, label 3 vertices 0 and 2. The unused label 2 keeps an empty list so that
    // the labels still work as indices.
    const std::vector<std::vector<std::int32_t>> expected{{1}, {3}, {}, {0, 2}};
    EXPECT_EQ(*first->m_vertexGroups, expected);
    EXPECT_EQ(*first->m_faceGroups, (std::vector<std::vector<std::int32_t>>{{0, 1}}));
    const auto firstGroups = first->m_vertexGroups;
    const std::shared_ptr<Model> second = LightForLocation(data);
    // Compares pointers: the second model has groups of its own, so changing them cannot disturb
    // the first.
    EXPECT_NE(second->m_vertexGroups, firstGroups);
    EXPECT_EQ(first->m_vertexGroups, firstGroups);
    EXPECT_EQ(*second->m_vertexGroups, expected);
    EXPECT_EQ(second->m_vertexLabels, data.m_vertexLabels);
}

TEST(MergeNormals, TwoSharedVerticesHideNothing) {
    // Two walls meeting along an edge.
    ModelData own = MakeModelData({{0, 0, 0}, {0, -100, 0}, {0, 0, 100}}, {{0, 1, 2}});
    ModelData other = MakeModelData({{-128, 0, 0}, {-128, -100, 0}, {-128, 0, -100}}, {{0, 1, 2}});
    // The offset is added to the other model's vertices, which brings -128 to 0. Vertices 0 and 1
    // then coincide, while the third ones lie at z 100 and -100. Normals were not calculated
    // beforehand; the merge sees to that itself.
    own.mergeNormals(other, 128, 0, 0, true);
    ASSERT_TRUE(own.m_mergedNormals);
    // The two walls face opposite ways, so their x values of -256 and 256 cancel. The count, not
    // the length of the sum, records that a merge took place.
    EXPECT_EQ((*own.m_mergedNormals)[0].count, 2);
    EXPECT_EQ((*own.m_mergedNormals)[2].count, 0);
    EXPECT_FALSE(own.m_faceRenderTypes);
    EXPECT_FALSE(other.m_faceRenderTypes);
}

TEST(MergeNormals, ASharedFaceIsHiddenInBothModelsAndSumsStartFromTheOwnNormal) {
    ModelData own =
        MakeModelData({{0, 0, 0}, {0, -100, 0}, {0, 0, 100}, {50, 0, 0}}, {{0, 1, 2}, {0, 3, 1}});
    // Shifted by 64, vertices 1, 2 and 3 land on the own model's 0, 1 and 2. Vertex 0 meets
    // nothing, which keeps the second face visible.
    ModelData other = MakeModelData({{9, 9, 9}, {-64, 0, 0}, {-64, -100, 0}, {-64, 0, 100}},
                                    {{1, 3, 2}, {0, 1, 2}});
    own.calculateNormals();
    other.calculateNormals();
    // Both normals are copied before the merge as the base for the expected sums. Own vertex 1 and
    // the other's vertex 2 are the same point, and each lies on two faces, so the merged count is
    // 4.
    const VertexNormal ownNormal = (*own.m_vertexNormals)[1];
    const VertexNormal otherNormal = (*other.m_vertexNormals)[2];
    own.mergeNormals(other, 64, 0, 0, true);
    const VertexNormal merged = (*own.m_mergedNormals)[1];
    EXPECT_EQ(merged.x, ownNormal.x + otherNormal.x);
    EXPECT_EQ(merged.y, ownNormal.y + otherNormal.y);
    EXPECT_EQ(merged.count, ownNormal.count + otherNormal.count);
    EXPECT_EQ((*other.m_mergedNormals)[2].count, ownNormal.count + otherNormal.count);
    ASSERT_TRUE(own.m_faceRenderTypes);
    // The array did not exist before; hiding a face creates it, with the remaining faces set to
    // Gouraud.
    EXPECT_EQ(*own.m_faceRenderTypes, (std::vector<std::uint8_t>{RenderHidden, RenderGouraud}));
    ASSERT_TRUE(other.m_faceRenderTypes);
    EXPECT_EQ(*other.m_faceRenderTypes, (std::vector<std::uint8_t>{RenderHidden, RenderGouraud}));
    // Without hide, nothing is hidden.
    ModelData a = MakeModelData({{0, 0, 0}, {0, -100, 0}, {0, 0, 100}}, {{0, 1, 2}});
    ModelData b = a;
    // Equal models at offset 0 share their whole face, so the flag alone keeps it from being
    // hidden.
    a.mergeNormals(b, 0, 0, 0, false);
    EXPECT_FALSE(a.m_faceRenderTypes);
}

TEST(MergeNormals, AStampDoesNotReachTheNextMerge) {
    ModelData a = MakeModelData({{0, 0, 0}, {0, -100, 0}, {0, 0, 100}}, {{0, 1, 2}});
    ModelData b = a;
    a.mergeNormals(b, 0, 0, 0, false);  // stamps vertices 0, 1 and 2 of both
    // Vertices 0, 1 and 3 coincide now; face (0, 1, 2) must stay.
    ModelData c = MakeModelData({{0, 0, 0}, {0, -100, 0}, {500, 0, 100}, {0, 0, 100}},
                                {{0, 1, 2}, {0, 1, 3}});
    ModelData d = MakeModelData({{0, 0, 0}, {0, -100, 0}, {0, 0, 100}}, {{0, 1, 2}});
    // Vertex 2 of this model meets nothing now. If its stamp from the first merge still counted,
    // face (0, 1, 2) would look fully shared and vanish as well.
    c.mergeNormals(d, 0, 0, 0, true);
    ASSERT_TRUE(c.m_faceRenderTypes);
    EXPECT_EQ(*c.m_faceRenderTypes, (std::vector<std::uint8_t>{RenderGouraud, RenderHidden}));
}

TEST(MergeNormals, ModelsOfTwentyThousandVerticesMergeWithinTheStamps) {
    constexpr std::size_t Vertices = 20000;
    const auto build = [&](std::int32_t spread) {
        std::vector<std::array<std::int32_t, 3>> vertices;
        // Fills indices 0 to 19996 and leaves room for the three vertices below, which coincide in
        // both models and carry the highest indices.
        for (std::size_t v = 0; v + 3 < Vertices; ++v)
            vertices.push_back({static_cast<std::int32_t>(v), spread, 0});
        vertices.push_back({100, -50, 100});
        vertices.push_back({200, -50, 100});
        vertices.push_back({100, -50, 200});
        const auto last = static_cast<std::int32_t>(Vertices - 1);
        return MakeModelData(vertices, {{last - 2, last - 1, last}, {0, 1, 2}});
    };
    // With y at 500 against at most 0 in the other model, the long row can be skipped without
    // comparing some 20000 × 20000 pairs.
    ModelData own = build(500);  // below the other's bottom: filtered out
    ModelData other = build(0);
    own.mergeNormals(other, 0, 0, 0, true);
    // The stamps are indexed by vertex and had to grow to reach 19999. They are shared between
    // merges, so they may already be larger.
    EXPECT_GE(VertexStamps::Instance().size(), Vertices);
    EXPECT_EQ((*own.m_mergedNormals)[Vertices - 1].count, 2);
    EXPECT_EQ((*other.m_mergedNormals)[Vertices - 2].count, 2);
    EXPECT_EQ(*own.m_faceRenderTypes, (std::vector<std::uint8_t>{RenderHidden, RenderGouraud}));
    EXPECT_EQ(*other.m_faceRenderTypes, (std::vector<std::uint8_t>{RenderHidden, RenderGouraud}));
}

TEST(ModelDataBounds, ExtentsAndHeight) {
    ModelData data = MakeModelData({{-5, 10, 7}, {20, -30, -3}}, {});
    data.calculateBounds();
    EXPECT_TRUE(data.m_boundsValid);
    EXPECT_EQ(data.m_minX, -5);
    EXPECT_EQ(data.m_maxX, 20);
    EXPECT_EQ(data.m_minZ, -3);
    EXPECT_EQ(data.m_maxZ, 7);
    EXPECT_EQ(data.m_maxY, 10);
    // The height is measured upwards from 0, where up is negative y: -30 gives 30, and the 10
    // below 0 is not part of it.
    EXPECT_EQ(data.m_modelHeight, 30);
    ModelData empty;
    empty.calculateBounds();
    // Without vertices the extents keep their starting values, so the minimum lies above the
    // maximum and has to be recognised as empty by whoever reads it.
    EXPECT_EQ(empty.m_minX, 999999);
    EXPECT_EQ(empty.m_maxZ, -99999);
    EXPECT_EQ(empty.m_modelHeight, 0);
}

}  // namespace
}  // namespace mrth::tarnwick::modeltest
