// Scene::buildModels over hand-made boxes: shared normals between
// neighbours, hidden faces where walls meet on one plane, multi-tile
// objects merged once at their min tile, and every decoded model lit.
#include <gtest/gtest.h>

#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"

namespace mrth::tarnwick {
namespace {

// A closed box half-wide `half` around the tile centre, `tall` high.
std::shared_ptr<ModelData> box(std::int32_t half, std::int32_t tall) {
    auto data = std::make_shared<ModelData>();
    for (std::int32_t corner = 0; corner < 8; ++corner) {
        data->m_vertexX.push_back((corner & 1) != 0 ? half : -half);
        data->m_vertexY.push_back((corner & 2) != 0 ? -tall : 0);
        data->m_vertexZ.push_back((corner & 4) != 0 ? half : -half);
    }
    data->m_vertexCount = 8;
    // Two triangles a side, wound outward.
    const std::int32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        for (const auto& [a, b, c] : {std::array{q[0], q[1], q[2]}, std::array{q[0], q[2], q[3]}}) {
            data->m_faceA.push_back(a);
            data->m_faceB.push_back(b);
            data->m_faceC.push_back(c);
        }
    }
    data->m_faceCount = 12;
    data->m_faceColours = makeSharedVector<std::uint16_t>(12, 0x1234);
    data->m_ambient = 64;
    data->m_contrast = 768;
    return data;
}

std::int32_t hiddenFaces(const ModelData& data) {
    if (!data.m_faceRenderTypes) return 0;
    std::int32_t hidden = 0;
    for (std::uint8_t type : *data.m_faceRenderTypes) hidden += type == 2 ? 1 : 0;
    return hidden;
}

// How many vertices carry a merged normal that differs from their own.
std::int32_t mergedVertices(const ModelData& data) {
    if (!data.m_mergedNormals) return 0;
    std::int32_t merged = 0;
    for (std::size_t i = 0; i < data.m_mergedNormals->size(); ++i) {
        const VertexNormal& sum = (*data.m_mergedNormals)[i];
        merged += sum.count > (*data.m_vertexNormals)[i].count ? 1 : 0;
    }
    return merged;
}

ScenePlacement at(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t layer) {
    ScenePlacement placement;
    placement.plane = plane;
    placement.x = x;
    placement.y = y;
    placement.tag = SceneObjectTag::makeLocation(x, y, plane, false, 1, layer);
    return placement;
}

class SceneModels : public ::testing::Test {
protected:
    PlaneMap<std::int32_t> m_heights{105};
    Scene m_scene{4, 104, 104, 25, m_heights};
};

TEST_F(SceneModels, AdjacentWallsShareNormalsAndHideTheirMeetingFaces) {
    const auto west = box(64, 200);
    const auto east = box(64, 200);
    const auto apart = box(64, 200);
    ASSERT_TRUE(m_scene.addWallObject(at(0, 10, 10, 0), west, nullptr, 1, 0));
    ASSERT_TRUE(m_scene.addWallObject(at(0, 11, 10, 0), east, nullptr, 1, 0));
    ASSERT_TRUE(m_scene.addWallObject(at(0, 30, 30, 0), apart, nullptr, 1, 0));
    m_scene.buildModels();
    // Four shared corners: both sides summed, the two faces on them hidden.
    EXPECT_EQ(mergedVertices(*west), 4);
    EXPECT_EQ(mergedVertices(*east), 4);
    EXPECT_EQ(hiddenFaces(*west), 2);
    EXPECT_EQ(hiddenFaces(*east), 2);
    EXPECT_EQ(mergedVertices(*apart), 0);
    for (const auto& [x, y] : {std::pair{10, 10}, {11, 10}, {30, 30}}) {
        const auto wall = m_scene.getWallObject(0, x, y);
        ASSERT_TRUE(wall->renderableA->isModel()) << x << "," << y;
    }
}

TEST_F(SceneModels, NoHidingWithTwoSharedVerticesOrAcrossPlanes) {
    // Two thin boxes meeting along one vertical edge share two vertices.
    const auto first = box(64, 200);
    auto second = box(64, 200);
    ASSERT_TRUE(m_scene.addWallObject(at(0, 10, 10, 0), first, nullptr, 1, 0));
    ASSERT_TRUE(m_scene.addWallObject(at(0, 11, 11, 0), second, nullptr, 1, 0));
    // The same box on the plane above, on flat ground: every vertex meets.
    const auto below = box(64, 200);
    const auto above = box(64, 200);
    ASSERT_TRUE(m_scene.addWallObject(at(0, 40, 40, 0), below, nullptr, 1, 0));
    ASSERT_TRUE(m_scene.addWallObject(at(1, 40, 40, 0), above, nullptr, 1, 0));
    m_scene.buildModels();
    EXPECT_EQ(mergedVertices(*first), 2);
    EXPECT_EQ(hiddenFaces(*first), 0);
    EXPECT_EQ(hiddenFaces(*second), 0);
    EXPECT_EQ(mergedVertices(*below), 8);
    EXPECT_EQ(hiddenFaces(*below), 0);
    EXPECT_EQ(hiddenFaces(*above), 0);
}

TEST_F(SceneModels, HeightOffsetsComeFromTheCornerHeights) {
    // The east tile sits 40 lower: its box is moved down to meet.
    for (std::int32_t x = 11; x <= 12; ++x) {
        for (std::int32_t y = 10; y <= 11; ++y) m_heights.set(0, x, y, 40);
    }
    const auto west = box(64, 200);
    auto east = box(64, 200);
    ASSERT_TRUE(m_scene.addWallObject(at(0, 10, 10, 0), west, nullptr, 1, 0));
    ASSERT_TRUE(m_scene.addWallObject(at(0, 11, 10, 0), east, nullptr, 1, 0));
    m_scene.buildModels();
    // West corners (20 average) against east (40): offset 20, no match.
    EXPECT_EQ(mergedVertices(*west), 0);
}

TEST_F(SceneModels, LargeObjectMergesOnceAtItsMinTile) {
    const auto big = box(128, 200);
    const auto wall = box(64, 200);
    ASSERT_TRUE(m_scene.addGameObject(at(0, 10, 10, 2), 2, 2, big, 0));
    ASSERT_TRUE(m_scene.addWallObject(at(0, 12, 10, 0), wall, nullptr, 1, 0));
    m_scene.buildModels();
    // The wall's west corners meet the object's east side at offset 192.
    EXPECT_EQ(mergedVertices(*wall), 2);
    EXPECT_EQ(mergedVertices(*big), 2);
    const auto lit = m_scene.getTile(0, 10, 10)->objects[0]->renderable;
    ASSERT_TRUE(lit->isModel());
    for (const auto& [x, y] : {std::pair{11, 10}, {10, 11}, {11, 11}}) {
        EXPECT_EQ(m_scene.getTile(0, x, y)->objects[0]->renderable, lit);
    }
}

TEST_F(SceneModels, WallPairsAndGroundDecorationsEndLit) {
    const auto a = box(64, 100);
    const auto b = box(64, 100);
    ASSERT_TRUE(m_scene.addWallObject(at(0, 5, 5, 0), a, b, 1, 2));
    const auto flat = box(64, 10);
    const auto diagonal = box(64, 10);
    const auto alone = box(64, 10);
    ASSERT_TRUE(m_scene.addGroundDecoration(at(0, 20, 20, 3), flat));
    ASSERT_TRUE(m_scene.addGroundDecoration(at(0, 21, 19, 3), diagonal));
    ASSERT_TRUE(m_scene.addGroundDecoration(at(0, 50, 50, 3), alone));
    m_scene.buildModels();
    const auto wall = m_scene.getWallObject(0, 5, 5);
    EXPECT_TRUE(wall->renderableA->isModel());
    EXPECT_TRUE(wall->renderableB->isModel());
    // A with B at the same spot: all eight vertices, never hidden.
    EXPECT_EQ(mergedVertices(*a), 8);
    EXPECT_EQ(hiddenFaces(*a), 0);
    // The (x + 1, y - 1) neighbour shares one corner column.
    EXPECT_GT(mergedVertices(*flat), 0);
    EXPECT_GT(mergedVertices(*diagonal), 0);
    for (const auto& [x, y] : {std::pair{20, 20}, {21, 19}, {50, 50}}) {
        EXPECT_TRUE(m_scene.getGroundDecoration(0, x, y)->renderable->isModel());
    }
}

}  // namespace
}  // namespace mrth::tarnwick
