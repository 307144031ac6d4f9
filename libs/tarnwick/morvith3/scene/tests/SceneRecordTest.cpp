// The scene's record side: tiles and floors, visible levels, bridges and the
// occluder lists with their cap.
#include <gtest/gtest.h>

#include "tarnwick/morvith3/scene/Scene.h"

namespace mrth::tarnwick {
namespace {

// The underlay, overlay and texture values all differ, so a test can tell from a stored tile which
// inputs were used: 100 to 103 mean underlay, 200 to 203 mean overlay. The four equal heights make
// the floor level.
TileFloor floorAt(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t shape) {
    TileFloor floor;
    floor.plane = plane;
    floor.x = x;
    floor.y = y;
    floor.shape = shape;
    floor.texture = 9;
    for (int i = 0; i < 4; ++i) {
        floor.heights[i] = -80;
        floor.underlayColours[i] = 100 + i;
        floor.overlayColours[i] = 200 + i;
    }
    floor.underlayMinimap = 0xFF112233;
    floor.overlayMinimap = 0xFF445566;
    return floor;
}

TEST(SceneRecords, FloorsByShape) {
    Scene scene(4, 104, 104, 25);
    scene.addTile(floorAt(2, 10, 11, 0));
    // Adding a floor on plane 2 also creates the tiles beneath it on planes 0 and 1, but nothing
    // above.
    for (std::int32_t p = 0; p <= 2; ++p) ASSERT_NE(scene.getTile(p, 10, 11), nullptr);
    EXPECT_EQ(scene.getTile(3, 10, 11), nullptr);
    const auto under = scene.getTile(2, 10, 11)->paint;
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->colours, (std::array<std::int32_t, 4>{100, 101, 102, 103}));
    // Shape 0 takes only the underlay values, so the texture 9 passed in is dropped and -1 is
    // stored. Shape 1 below takes the overlay values and keeps the texture.
    EXPECT_EQ(under->texture, -1);
    EXPECT_EQ(under->minimapColour, 0xFF112233u);
    EXPECT_FALSE(under->flat);

    scene.addTile(floorAt(0, 5, 5, 1));
    const auto over = scene.getTile(0, 5, 5)->paint;
    EXPECT_EQ(over->colours, (std::array<std::int32_t, 4>{200, 201, 202, 203}));
    EXPECT_EQ(over->texture, 9);
    EXPECT_TRUE(over->flat);
    EXPECT_EQ(over->minimapColour, 0xFF445566u);

    TileFloor shaped = floorAt(1, 6, 7, 7);
    shaped.rotation = 2;
    scene.addTile(shaped);
    const auto tile = scene.getTile(1, 6, 7);
    EXPECT_EQ(tile->paint, nullptr);
    ASSERT_NE(tile->shapedFloor, nullptr);
    EXPECT_EQ(tile->shapedFloor->m_rotation, 2);
    EXPECT_EQ(tile->shapedFloor->m_shape, 7);
    EXPECT_EQ(tile->shapedFloor->m_overlayArgb, 0xFF445566u);

    scene.setTileVisibleLevel(1, 6, 7, 3);
    scene.setTileVisibleLevel(3, 6, 7, 1);  // no tile: nothing
    EXPECT_EQ(tile->visibleLevel, 3);
    EXPECT_EQ(scene.getTile(3, 6, 7), nullptr);
    scene.addTile(floorAt(4, 0, 0, 0));  // outside: nothing
    scene.addTile(floorAt(0, 104, 0, 0));

    // Preparing plane 1 raises the minimum plane and fills that plane out to its far corner (103,
    // 103), leaving plane 2 alone.
    scene.initPlane(1);
    EXPECT_EQ(scene.minimumPlane(), 1);
    EXPECT_NE(scene.getTile(1, 103, 103), nullptr);
    EXPECT_EQ(scene.getTile(2, 103, 103), nullptr);
    scene.clear();
    EXPECT_EQ(scene.getTile(1, 6, 7), nullptr);
}

TEST(SceneRecords, BridgeMovesTheColumnDown) {
    Scene scene(4, 104, 104, 25);
    scene.addTile(floorAt(3, 8, 8, 0));
    const auto ground = scene.getTile(0, 8, 8);
    const auto one = scene.getTile(1, 8, 8);
    const auto three = scene.getTile(3, 8, 8);
    // The pointers taken above show that tiles are moved, not copied: plane 1 goes to 0 and 3 goes
    // to 2, leaving 3 empty. The old ground tile hangs under the new one, and renderPlane keeps
    // the plane the tile came from.
    scene.setBridge(8, 8);
    EXPECT_EQ(scene.getTile(0, 8, 8), one);
    EXPECT_EQ(one->plane, 0);
    EXPECT_EQ(one->renderPlane, 1);
    EXPECT_EQ(one->bridgeBelow, ground);
    EXPECT_EQ(scene.getTile(2, 8, 8), three);
    EXPECT_EQ(three->plane, 2);
    EXPECT_EQ(scene.getTile(3, 8, 8), nullptr);

    // No plane-1 tile: a new empty ground tile over the old one.
    scene.addTile(floorAt(0, 9, 9, 0));
    const auto lone = scene.getTile(0, 9, 9);
    scene.setBridge(9, 9);
    ASSERT_NE(scene.getTile(0, 9, 9), nullptr);
    EXPECT_NE(scene.getTile(0, 9, 9), lone);
    EXPECT_EQ(scene.getTile(0, 9, 9)->bridgeBelow, lone);
}

TEST(SceneRecords, OccludersPerPlaneUpToTheCap) {
    Scene scene(4, 104, 104, 25);
    scene.addOccluder(2, 1, 2560, 2560, 3840, 4863, -280, -40);
    ASSERT_EQ(scene.occluderCount(2), 1);
    const Occluder& first = scene.occluder(2, 0);
    // Fine coordinates become tiles at 128 units each, rounding down: 2560 / 128 is 20, and 4863,
    // one short of 38 * 128, gives 37.
    EXPECT_EQ(first.minTileX, 20);
    EXPECT_EQ(first.maxTileY, 37);
    EXPECT_EQ(first.top, -280);
    EXPECT_EQ(first.bottom, -40);
    // The 600 calls overrun the cap, and the surplus occluders are dropped without disturbing the
    // count.
    for (int i = 0; i < 600; ++i) scene.addOccluder(1, 4, 0, 128, 0, 128, 0, 0);
    EXPECT_EQ(scene.occluderCount(1), Scene::MaxOccludersPerPlane);
    scene.addOccluder(7, 4, 0, 128, 0, 128, 0, 0);
    scene.clear();
    EXPECT_EQ(scene.occluderCount(1), 0);
    EXPECT_EQ(scene.occluderCount(2), 0);
}

}  // namespace
}  // namespace mrth::tarnwick
