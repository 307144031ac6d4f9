// Adjusting unlit models: merging parts, the copies and what they share,
// the geometry changes and bending to the ground.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "ModelTestSupport.h"
#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/model/ModelOperations.h"
#include "tarnwick/morvith3/model/VertexSearch.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick {
namespace {

using Vertex = std::array<std::int32_t, 3>;
using Face = std::array<std::int32_t, 3>;
using Parts = std::vector<std::shared_ptr<const ModelData>>;

// Gives each face the colour 100, which the recolour tests look for, and one priority for the
// whole model.
std::shared_ptr<ModelData> MakeData(const std::vector<Vertex>& vertices,
                                    const std::vector<Face>& faces, std::uint8_t priority = 0) {
    auto data = std::make_shared<ModelData>(modeltest::MakeModelData(vertices, faces));
    data->m_faceColours = makeSharedVector<std::uint16_t>(faces.size(), 100);
    data->m_priority = priority;
    return data;
}

Vertex VertexAt(const ModelData& data, std::int32_t v) {
    const auto at = static_cast<std::size_t>(v);
    return {data.m_vertexX[at], data.m_vertexY[at], data.m_vertexZ[at]};
}

Face FaceAt(const ModelData& data, std::size_t f) {
    return {data.m_faceA[f], data.m_faceB[f], data.m_faceC[f]};
}

TEST(ModelDataMerge, SharedEdgeKeepsOneCopyAndUnusedVerticesGo) {
    // Vertex 3 of the first part is used by no face.
    const auto first = MakeData({{0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {99, 99, 99}}, {{0, 1, 2}});
    const auto second = MakeData({{10, 0, 0}, {0, 0, 10}, {10, 0, 10}}, {{0, 2, 1}});
    // The null entry must be skipped without shifting the parts after it.
    const Parts parts{first, nullptr, second};
    const auto merged = ModelData::merge(parts);
    EXPECT_EQ(merged->m_vertexCount, 4);
    EXPECT_EQ(merged->m_faceCount, 2);
    EXPECT_EQ(FaceAt(*merged, 0), (Face{0, 1, 2}));
    // Merged vertices are numbered as the faces first use them. The second part's corners 0 and 1
    // coincide with merged vertices 1 and 2, and its corner 2 is new and becomes 3, so face 0, 2,
    // 1 turns into 1, 3, 2. The unused vertex takes no number.
    EXPECT_EQ(FaceAt(*merged, 1), (Face{1, 3, 2}));
    EXPECT_EQ(VertexAt(*merged, 3), (Vertex{10, 0, 10}));
    ASSERT_TRUE(merged->m_vertexLabels);
    EXPECT_EQ(*merged->m_vertexLabels, std::vector<std::int32_t>(4, 0));
    EXPECT_FALSE(merged->m_faceTextures);
    EXPECT_EQ(merged->m_modelHeight, DefaultModelHeight);
}

TEST(ModelDataMerge, Priorities) {
    const auto five = MakeData({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}}, 5);
    const auto fiveAgain = MakeData({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}}, 5);
    const auto seven = MakeData({{2, 0, 0}, {3, 0, 0}, {2, 0, 3}}, {{0, 1, 2}}, 7);

    // Differing priorities need one entry for each face, in part order. When the parts agree, the
    // single value is kept and no array is made.
    const auto mixed = ModelData::merge(Parts{five, seven});
    ASSERT_TRUE(mixed->m_facePriorities);
    EXPECT_EQ(*mixed->m_facePriorities, (std::vector<std::uint8_t>{5, 7}));

    const auto same = ModelData::merge(Parts{five, fiveAgain});
    EXPECT_EQ(same->m_priority, 5);
    EXPECT_FALSE(same->m_facePriorities);

    // Merging nothing still gives a model: priority 255, no vertices, and a label vector that
    // exists, so it can be read without a null check.
    const auto none = ModelData::merge(Parts{});
    EXPECT_EQ(none->m_priority, 255);
    EXPECT_EQ(none->m_vertexCount, 0);
    ASSERT_TRUE(none->m_vertexLabels);
}

TEST(ModelDataMerge, TextureCoordinatesShiftByEarlierTriangles) {
    const auto first = MakeData({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
    first->m_textureTriangleCount = 3;
    // The middle triangle has another type, so its P, M and N are not vertex indices to be
    // translated; the outer two are.
    first->m_textureRenderTypes = {0, 1, 0};
    first->m_textureP = {0, 0, 2};
    first->m_textureM = {1, 0, 1};
    first->m_textureN = {2, 0, 0};
    const auto second = MakeData({{5, 0, 0}, {6, 0, 0}, {5, 0, 6}}, {{0, 1, 2}, {2, 1, 0}});
    // The new vector is filled with zeros, so face 0 points at texture triangle 0 while face 1 is
    // set to have none.
    second->m_faceTextureCoords = makeSharedVector<std::uint8_t>(2);
    (*second->m_faceTextureCoords)[1] = NoTextureCoord;
    second->m_faceTextures = makeSharedVector<std::int16_t>(2, 9);
    const auto merged = ModelData::merge(Parts{first, second});
    ASSERT_TRUE(merged->m_faceTextureCoords);
    // The first part has no coordinates, so its face gets 255. The second part's 0 moves past the
    // three earlier triangles to 3, and its 255 is a marker that must not be shifted. Likewise the
    // first part's untextured face becomes -1 in the merged textures.
    EXPECT_EQ(*merged->m_faceTextureCoords, (std::vector<std::uint8_t>{255, 3, 255}));
    EXPECT_EQ(*merged->m_faceTextures, (std::vector<std::int16_t>{-1, 9, 9}));
    EXPECT_EQ(merged->m_textureTriangleCount, 3);
    EXPECT_EQ(merged->m_textureP, (std::vector<std::uint16_t>{0, 0, 2}));
    EXPECT_EQ(merged->m_textureM[1], 0);  // other kinds keep zeros
}

TEST(ModelDataMerge, LabelsAndSkinsFollowTheirVertices) {
    const auto first = MakeData({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
    first->m_vertexLabels =
        std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{4, 5, 6});
    first->m_skinBones = makeSharedVector<std::vector<std::int32_t>>(3, {1});
    first->m_skinWeights = makeSharedVector<std::vector<std::int32_t>>(3, {255});
    const auto second = MakeData({{1, 0, 0}, {2, 0, 0}, {1, 0, 2}}, {{0, 1, 2}});
    const auto merged = ModelData::merge(Parts{first, second});
    // The second part's vertex (1, 0, 0) coincides with one already merged and takes over its
    // label 5. Only two new vertices follow, labelled 0, and they get empty bone lists because
    // their part has no skin.
    EXPECT_EQ(*merged->m_vertexLabels, (std::vector<std::int32_t>{4, 5, 6, 0, 0}));
    ASSERT_TRUE(merged->m_skinBones);
    EXPECT_EQ((*merged->m_skinBones)[2], (std::vector<std::int32_t>{1}));
    EXPECT_TRUE((*merged->m_skinBones)[4].empty());
}

// The merge's vertices and indices as the plain search from vertex 0 gives
// them, beside the merge itself, on parts crowded with coinciding vertices
// (coordinates 0..3, unused and repeated vertices, texture triangles).
TEST(ModelDataMerge, SameVerticesAndIndicesAsTheSearchFromTheFirstVertex) {
    // The fixed seed makes a failing merge repeatable.
    std::mt19937 random(116);
    const auto coordinate = [&] { return static_cast<std::int32_t>(random() % 4); };
    Parts parts;
    for (int p = 0; p < 8; ++p) {
        const auto vertexCount = static_cast<std::int32_t>(5 + random() % 60);
        std::vector<Vertex> vertices;
        for (std::int32_t v = 0; v < vertexCount; ++v) {
            // Four values on each axis allow 64 positions, while a part has 5 to 64 vertices, so
            // most of the later ones repeat an earlier position.
            vertices.push_back({coordinate(), coordinate() - 2, coordinate()});
        }
        std::vector<Face> faces;
        const auto index = [&] { return static_cast<std::int32_t>(random() % vertexCount); };
        for (std::uint32_t f = 0, n = 1 + random() % 80; f < n; ++f) {
            faces.push_back({index(), index(), index()});
        }
        const auto part = MakeData(vertices, faces);
        part->m_textureTriangleCount = 2;
        part->m_textureRenderTypes = {0, 0};
        part->m_textureP = {static_cast<std::uint16_t>(index()), 0};
        // The second texture triangle uses vertices 0, 1 and 2, which exist because each part has
        // at least 5.
        part->m_textureM = {static_cast<std::uint16_t>(index()), 1};
        part->m_textureN = {static_cast<std::uint16_t>(index()), 2};
        parts.push_back(part);
    }

    std::vector<Vertex> expected;
    // Returns the first equal position, or appends the vertex and returns its new index. Since it
    // grows the list, the order of the calls decides the numbering and must be that of the merge:
    // for each part its faces, then its texture triangles.
    const auto find = [&](const ModelData& part, std::int32_t v) {
        const Vertex at = VertexAt(part, v);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (expected[i] == at) return static_cast<std::int32_t>(i);
        }
        expected.push_back(at);
        return static_cast<std::int32_t>(expected.size() - 1);
    };
    std::vector<Face> expectedFaces;
    std::vector<std::uint16_t> expectedP;
    for (const auto& part : parts) {
        for (std::size_t f = 0; f < static_cast<std::size_t>(part->m_faceCount); ++f) {
            const Face face = FaceAt(*part, f);
            // A braced list is evaluated from left to right, so the corners are looked up as A, B,
            // C. Plain function arguments would leave that order open.
            expectedFaces.push_back(
                {find(*part, face[0]), find(*part, face[1]), find(*part, face[2])});
        }
        for (std::size_t t = 0; t < 2; ++t) {
            expectedP.push_back(static_cast<std::uint16_t>(find(*part, part->m_textureP[t])));
            // The results for M and N are dropped, but the calls are needed: either may append a
            // vertex, which shifts the numbers of those added later.
            static_cast<void>(find(*part, part->m_textureM[t]));
            static_cast<void>(find(*part, part->m_textureN[t]));
        }
    }

    const auto merged = ModelData::merge(parts);
    // Stops on a different count, because the loop below reads the expected list up to the merged
    // count.
    ASSERT_EQ(merged->m_vertexCount, static_cast<std::int32_t>(expected.size()));
    for (std::int32_t v = 0; v < merged->m_vertexCount; ++v) {
        ASSERT_EQ(VertexAt(*merged, v), expected[static_cast<std::size_t>(v)]) << v;
    }
    ASSERT_EQ(merged->m_faceCount, static_cast<std::int32_t>(expectedFaces.size()));
    for (std::size_t f = 0; f < expectedFaces.size(); ++f) {
        ASSERT_EQ(FaceAt(*merged, f), expectedFaces[f]) << f;
    }
    EXPECT_EQ(merged->m_textureP, expectedP);
}

// Both kernels give the newest vertex at the position whatever the table's
// length (the vector steps and the scalar rest), also where every key is
// equal and only the positions tell the vertices apart.
TEST(VertexSearch, KernelsAgreeOnEveryLength) {
    std::mt19937 random(7);
    for (std::size_t count = 0; count <= 70; ++count) {
        std::vector<std::int32_t> x(count), y(count), z(count);
        // In the second key set each key is 5, so a kernel that trusts the key without comparing
        // the coordinates fails.
        std::vector<std::uint32_t> keys(count), sameKeys(count, 5);
        for (std::size_t v = 0; v < count; ++v) {
            // Coordinates take three values on each axis, 27 positions in all, so longer tables
            // hold repeats and the newest one has to be told from the older.
            x[v] = static_cast<std::int32_t>(random() % 3);
            y[v] = static_cast<std::int32_t>(random() % 3);
            z[v] = -static_cast<std::int32_t>(random() % 3);
            keys[v] = VertexKey(x[v], y[v], z[v]);
        }
        for (const auto& table :
             {VertexTable{keys.data(), x.data(), y.data(), z.data(), count},
              VertexTable{sameKeys.data(), x.data(), y.data(), z.data(), count}}) {
            const bool same = table.keys == sameKeys.data();
            for (std::int32_t px = 0; px < 3; ++px) {
                for (std::int32_t pz = 0; pz > -3; --pz) {
                    // The key asked for must belong to the table's key set; a real key would find
                    // nothing among the equal ones.
                    const std::uint32_t key = same ? 5 : VertexKey(px, 1, pz);
                    const std::int32_t plain = FindVertexPlain(table, key, px, 1, pz);
                    // The reference scans to the end without stopping, so the highest matching
                    // index wins. It stays -1 when nothing matches, as in the table of length 0.
                    std::int32_t last = -1;
                    for (std::size_t v = 0; v < count; ++v) {
                        if (x[v] == px && y[v] == 1 && z[v] == pz)
                            last = static_cast<std::int32_t>(v);
                    }
                    ASSERT_EQ(plain, last) << count;
                    ASSERT_EQ(FindVertexSse2(table, key, px, 1, pz), plain) << count;
                    ASSERT_EQ(FindVertex(table, key, px, 1, pz), plain) << count;
                }
            }
        }
    }
}

TEST(ModelDataCopy, WhatEachCopySharesAndOwns) {
    const auto source = MakeData({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
    source->m_faceRenderTypes = makeSharedVector<std::uint8_t>(1);
    source->calculateNormals();

    // A recolour through a copy sharing the colours reaches the source.
    const auto shared = source->copy(ModelDataSharing{true, true, true, true});
    shared->recolour(100, 200);
    EXPECT_EQ((*source->m_faceColours)[0], 200);
    // Compares the pointers, so the normals must be the same object and not an equal copy.
    EXPECT_EQ(shared->m_vertexNormals, source->m_vertexNormals);

    // With no sharing asked for, the colours are the copy's own: its change from 200 to 300 leaves
    // the source at 200.
    const auto own = source->copy(ModelDataSharing{});
    own->recolour(200, 300);
    EXPECT_EQ((*source->m_faceColours)[0], 200);
    ASSERT_TRUE(own->m_faceAlphas);  // an alpha copy of none is zeros
    EXPECT_EQ(*own->m_faceAlphas, std::vector<std::uint8_t>(1, 0));
    EXPECT_FALSE(source->m_faceAlphas);

    const auto renderTypes = source->copyWithOwnRenderTypes();
    (*renderTypes->m_faceRenderTypes)[0] = RenderHidden;
    // The source's render types started as zeros, which is RenderGouraud, and hiding the face in
    // the copy must not reach them. The colours are still shared, as the next check shows.
    EXPECT_EQ((*source->m_faceRenderTypes)[0], RenderGouraud);
    EXPECT_EQ(renderTypes->m_faceColours, source->m_faceColours);
}

TEST(ModelDataGeometry, TurnsAndMirrorsRestore) {
    const auto data = MakeData({{3, -4, 7}, {-5, 0, 2}, {1, 1, -9}}, {{0, 1, 2}});
    // A copy of the whole object keeps its own coordinate vectors, so turning the original does
    // not change what it is compared with.
    const ModelData before = *data;
    for (int i = 0; i < 4; ++i) data->rotateY90();
    EXPECT_EQ(data->m_vertexX, before.m_vertexX);
    EXPECT_EQ(data->m_vertexZ, before.m_vertexZ);
    data->rotateY90();
    // A quarter turn takes (x, z) to (z, -x), so (3, 7) becomes (7, -3); y stays.
    EXPECT_EQ(VertexAt(*data, 0), (Vertex{7, -4, -3}));
    // Three more quarters complete the turn begun above, and two half turns cancel out, so the
    // start must be reached exactly, without rounding.
    data->rotateY270();
    data->rotateY180();
    data->rotateY180();
    EXPECT_EQ(data->m_vertexX, before.m_vertexX);

    data->mirror();
    EXPECT_EQ(VertexAt(*data, 0), (Vertex{3, -4, -7}));
    // Mirroring negates z, which would turn each face over, so corners A and C swap to keep its
    // facing side. A second mirror undoes both.
    EXPECT_EQ(FaceAt(*data, 0), (Face{2, 1, 0}));
    data->mirror();
    EXPECT_EQ(data->m_vertexZ, before.m_vertexZ);
    EXPECT_EQ(FaceAt(*data, 0), (Face{0, 1, 2}));

    data->calculateNormals();
    // 128 is full size, so x is halved, y kept and z doubled: (-5, 0, 2) becomes (-2, 0, 4), with
    // -2.5 cut towards zero.
    data->resize(64, 128, 256);
    EXPECT_FALSE(data->m_vertexNormals);  // moved vertices drop the normals
    EXPECT_EQ(VertexAt(*data, 1), (Vertex{-2, 0, 4}));
    EXPECT_EQ(VertexAt(*data, 0), (Vertex{1, -4, 14}));  // 3 * 64 / 128 = 1; -3 would give -1
    data->translate(1, 2, 3);
    EXPECT_EQ(VertexAt(*data, 0), (Vertex{2, -2, 17}));
}

TEST(ModelDataGeometry, ResizeTruncatesTowardZeroAndEighthTurnUsesTheTables) {
    const auto data = MakeData({{-3, -3, -3}, {1000, 0, 0}}, {});
    data->resize(64, 64, 64);
    // -3 * 64 / 128 is -1.5 and becomes -1; an arithmetic shift would give -2.
    EXPECT_EQ(VertexAt(*data, 0), (Vertex{-1, -1, -1}));
    data->rotateY45();
    // (500, 0, 0) turned: cos 45° ≈ sin 45° ≈ 46341 / 65536, x' = 353 and
    // z' = -354 (arithmetic shift).
    EXPECT_EQ(VertexAt(*data, 1)[0], 353);
    // The exact value is about -353.55. The shift rounds down, so the positive coordinate loses
    // its fraction to 353 while the negative one goes to -354.
    EXPECT_EQ(VertexAt(*data, 1)[2], -354);
}

TEST(ModelDataGeometry, RecolourAndRetextureWithoutAMatchChangeNothing) {
    const auto data = MakeData({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}, {2, 1, 0}});
    data->calculateNormals();
    // The faces all have colour 100, so nothing matches and the colours stay.
    data->recolour(0x1234, 0x5678);
    EXPECT_EQ(*data->m_faceColours, std::vector<std::uint16_t>(2, 100));
    data->retexture(1, 2);  // no textures: nothing
    EXPECT_FALSE(data->m_faceTextures);
    data->m_faceTextures =
        std::make_shared<std::vector<std::int16_t>>(std::vector<std::int16_t>{-1, 4});
    data->retexture(4, 6);
    data->retexture(0xFFFF, 8);  // -1 as 16 bits
    // Face 0 had no texture, stored as -1, which equals 0xFFFF in 16 bits and is replaced like any
    // other id, giving 8.
    EXPECT_EQ(*data->m_faceTextures, (std::vector<std::int16_t>{8, 6}));
    data->recolour(0x10064, 7);  // compared as 16 bits
    // 0x10064 cut to 16 bits is 0x64, or 100, so it matches both faces.
    EXPECT_EQ(*data->m_faceColours, std::vector<std::uint16_t>(2, 7));
    EXPECT_TRUE(data->m_vertexNormals);  // colours and textures keep the normals
}

// Plane 0 slopes down 10 units a tile east.
class ModelDataGroundTest : public testing::Test {
protected:
    // Fills plane 0 with a height of -10 * x, the same along y, so that the expected ground
    // depends on x alone.
    ModelDataGroundTest() {
        for (std::int32_t x = 0; x < HeightMapSide; ++x)
            for (std::int32_t y = 0; y < HeightMapSide; ++y) tileHeights().set(0, x, y, -10 * x);
    }
    // The height grid is shared by the whole process, so it is cleared after each test to keep the
    // slope out of the others.
    ~ModelDataGroundTest() override { tileHeights().clear(); }
};

TEST_F(ModelDataGroundTest, EdgesOfTheMapAndFlatGroundChangeNothing) {
    const auto data = MakeData({{-1, 0, 0}, {40, -100, 40}}, {});
    data->calculateNormals();
    data->contourGround(0, 0, 0, 640, 0);  // reaches x = -1
    EXPECT_EQ(data->m_vertexY, (std::vector<std::int32_t>{0, -100}));

    for (std::int32_t y = 0; y < HeightMapSide; ++y)
        for (const std::int32_t x : {4, 5}) tileHeights().set(0, x, y, -50);
    // The model reaches from x = 599 to 640, between columns 4 and 5 at 128 units a tile. Both are
    // now -50, equal to the height passed in, so there is nothing to follow.
    data->contourGround(0, 600, -50, 640, 0);
    EXPECT_EQ(data->m_vertexY, (std::vector<std::int32_t>{0, -100}));
    // The normals are dropped only when vertices move, so their presence shows that both calls
    // left early.
    EXPECT_TRUE(data->m_vertexNormals);
}

TEST_F(ModelDataGroundTest, TheBaseFollowsAndALimitKeepsTheTop) {
    const auto data = MakeData({{0, 0, 0}, {0, -100, 0}, {0, -50, 0}}, {});
    // The limit is a share of the model's height in 65536ths, so 32768 is half: with a height of
    // 100, the vertex at -50 lies exactly on it.
    const auto copy = data->copyContouredToGround(0, 1280, 0, 640, 32768);
    // Ground at x = 1280 is -100: the base moves fully, the half-height
    // vertex stands at the limit and stays, the top stays.
    EXPECT_EQ(copy->m_vertexY, (std::vector<std::int32_t>{-100, -100, -50}));
    // The copy must have its own y coordinates; shared ones would bend the source as well.
    EXPECT_EQ(data->m_vertexY, (std::vector<std::int32_t>{0, -100, -50}));

    // A model of height 0 follows the ground whole, even with a limit.
    const auto flat = MakeData({{0, 0, 0}, {0, 0, 10}}, {});
    flat->contourGround(0, 1280, 0, 640, 32768);
    // Both vertices drop by the full -100. The second lies 10 further along z, where the slope
    // does not change.
    EXPECT_EQ(flat->m_vertexY, (std::vector<std::int32_t>{-100, -100}));
}

}  // namespace
}  // namespace mrth::tarnwick
