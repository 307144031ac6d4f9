// The scene's location and entity side: spans and their edges, the five
// object limit, queries by tag and id, item piles, bridges, draw distance
// and the occluder and entity limits.
#include <gtest/gtest.h>

#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/social/HighlightStyle.h"
#include "trianglerecorder/RecordingRasteriser3D.h"

namespace mrth::tarnwick {
namespace {

// Can be placed in the scene but has no model to measure or light: getModel gives null and both
// model queries say no. It serves the tests in which position, tag and count matter and height
// does not.
class StubRenderable final : public Renderable {
public:
    std::shared_ptr<Model> getModel() override { return nullptr; }
    bool isModel() const override { return false; }
    bool isModelData() const override { return false; }
    bool isDynamicObject() const override { return true; }
};

std::shared_ptr<Renderable> stub() {
    return std::make_shared<StubRenderable>();
}

// Builds a placement whose tag is made from the same tile, id and layer, so that queries by tile,
// by tag and by id speak of one thing. The default placement of 10 is the number the span test
// later expects back from getObjectPlacement.
ScenePlacement location(std::int32_t plane, std::int32_t x, std::int32_t y, std::uint32_t id,
                        std::int32_t layer, std::int32_t placement = 10) {
    ScenePlacement at;
    at.plane = plane;
    at.x = x;
    at.y = y;
    at.height = -40;
    at.tag = SceneObjectTag::makeLocation(x, y, plane, false, id, layer);
    at.placement = placement;
    return at;
}

// A lit model whose top is `height` above its base.
std::shared_ptr<Model> modelOfHeight(std::int32_t height) {
    // Height grows downward, so a top above the base has a negative y. Two vertices are enough to
    // give the model a height; it has no faces.
    auto model = Model::create();
    model->m_vertexCount = 2;
    model->m_vertexX = {0, 10};
    model->m_vertexY = {0, -height};
    model->m_vertexZ = {0, 10};
    return model;
}

TEST(SceneObjects, SpansEdgesAndTheFiveObjectLimit) {
    Scene scene(4, 104, 104, 25);
    ASSERT_TRUE(scene.addGameObject(location(0, 10, 10, 7, 2), 2, 2, stub(), 0));
    const auto object = scene.getGameObject(0, 10, 10);
    ASSERT_NE(object, nullptr);
    // The object is centred on its span: 10 * 128 + 2 * 64 = 1408.
    EXPECT_EQ(object->worldX, 1408);
    EXPECT_EQ(object->anchor.sizeX, 2);
    // Each tile knows where the object goes on.
    struct EdgeCase {
        std::int32_t x, y, edges;
    };
    for (const EdgeCase& c :
         {EdgeCase{10, 10, EdgeHigherX | EdgeHigherY}, EdgeCase{11, 10, EdgeLowerX | EdgeHigherY},
          EdgeCase{10, 11, EdgeHigherX | EdgeLowerY}, EdgeCase{11, 11, EdgeLowerX | EdgeLowerY}}) {
        const auto tile = scene.getTile(0, c.x, c.y);
        // Flags are kept for each object slot and edgeUnion joins them, so with a single object
        // the two are equal.
        EXPECT_EQ(tile->edgeFlags[0], c.edges) << c.x << "," << c.y;
        EXPECT_EQ(tile->edgeUnion, c.edges);
    }

    // A full tile refuses the whole 2 x 2 span.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(scene.addGameObject(location(0, 20, 20, 1, 2), 1, 1, stub(), 0));
    ASSERT_TRUE(scene.addGameObject(location(0, 21, 21, 1, 2), 1, 1, stub(), 0));
    // Tile (20, 20) holds five objects while (21, 21) has room. The checks that follow show that
    // no tile of the span was changed or created, so the room has to be tested across the whole
    // span before anything is written.
    EXPECT_FALSE(scene.addGameObject(location(0, 20, 20, 2, 2), 2, 2, stub(), 0));
    EXPECT_EQ(scene.getTile(0, 20, 20)->objectCount, 5);
    EXPECT_EQ(scene.getTile(0, 21, 21)->objectCount, 1);
    EXPECT_EQ(scene.getTile(0, 20, 21), nullptr);
    EXPECT_EQ(scene.getTile(0, 21, 20), nullptr);
    // Off the grid refuses; an empty renderable is accepted unplaced.
    EXPECT_FALSE(scene.addGameObject(location(0, 103, 5, 3, 2), 2, 1, stub(), 0));
    EXPECT_TRUE(scene.addGameObject(location(0, 30, 30, 3, 2), 1, 1, nullptr, 0));
    EXPECT_EQ(scene.getTile(0, 30, 30), nullptr);
    // Only the object's own plane counts.
    EXPECT_TRUE(scene.addGameObject(location(1, 20, 20, 4, 2), 1, 1, stub(), 0));

    // getGameObject answers at the anchor only; getObjectPlacement finds it
    // on every tile of the span.
    EXPECT_EQ(scene.getGameObject(0, 11, 11), nullptr);
    EXPECT_EQ(scene.getObjectPlacement(0, 11, 11, object->tag), 10);
    EXPECT_EQ(scene.getObjectPlacement(0, 11, 11, 12345), -1);

    // Removing one of two objects leaves the other's edges.
    ASSERT_TRUE(scene.addGameObject(location(0, 11, 11, 8, 2), 1, 2, stub(), 0));
    // The new object covers (11, 11) and (11, 12) and adds EdgeHigherY; the two lower bits come
    // from the 2 x 2 object.
    EXPECT_EQ(scene.getTile(0, 11, 11)->edgeUnion, EdgeLowerX | EdgeLowerY | EdgeHigherY);
    scene.removeGameObject(0, 10, 10);
    for (const auto& [x, y] : {std::pair{10, 10}, {11, 10}, {10, 11}}) {
        EXPECT_EQ(scene.getTile(0, x, y)->objectCount, 0);
        EXPECT_EQ(scene.getTile(0, x, y)->edgeUnion, 0);
    }
    const auto shared = scene.getTile(0, 11, 11);
    EXPECT_EQ(shared->objectCount, 1);
    // The union has to be worked out again from the objects that stay. Merely clearing the bits of
    // the removed object would be wrong whenever a remaining object has the same bit.
    EXPECT_EQ(shared->edgeUnion, EdgeHigherY);
    // The survivor was added second, yet slot 1 is now empty: the used slots stay packed at the
    // front.
    EXPECT_EQ(shared->objects[1], nullptr);
}

TEST(SceneObjects, EntitySpans) {
    struct Case {
        const char* name;
        std::int32_t x, y, half, yaw;
        bool lean;
        std::int32_t minX, minY, maxX, maxY;
    };
    // The span runs from (x - half) / 128 to (x + half) / 128. At 1290 that is 1230 / 128 = 9 and
    // 1350 / 128 = 10, so the entity lies on two tiles. At 30 the lower side is -30 / 128, which
    // C++ division takes to 0, where a right shift would give -1, off the grid. A lean widens the
    // span by one tile the way the entity faces; yaw 768 lies between 512 and 1024 and widens both
    // ways.
    const Case cases[] = {
        {"half 60 at (30, 30) rounds toward zero", 30, 30, 60, 0, false, 0, 0, 0, 0},
        {"centre of a tile", 1344, 1344, 60, 0, false, 10, 10, 10, 10},
        {"across a tile edge", 1290, 1344, 60, 0, false, 9, 10, 10, 10},
        {"lean facing lower y", 1344, 1344, 60, 0, true, 10, 9, 10, 10},
        {"lean facing lower x", 1344, 1344, 60, 512, true, 9, 10, 10, 10},
        {"lean facing higher y", 1344, 1344, 60, 1024, true, 10, 10, 10, 11},
        {"lean facing higher x", 1344, 1344, 60, 1536, true, 10, 10, 11, 10},
        {"lean on a diagonal", 1344, 1344, 60, 768, true, 9, 10, 10, 11},
    };
    for (const Case& c : cases) {
        Scene scene(4, 104, 104, 25);
        ASSERT_TRUE(scene.addEntitySized(0, c.x, c.y, 0, c.half, stub(), c.yaw, 77, c.lean,
                                         SceneHighlight{}, SceneAnchor{}))
            << c.name;
        ASSERT_EQ(scene.entityCount(), 1) << c.name;
        const auto tile = scene.getTile(0, c.minX, c.minY);
        // An entity placed elsewhere leaves this tile null, and the test must stop before it is
        // dereferenced.
        ASSERT_NE(tile, nullptr) << c.name;
        const SceneGameObject& object = *tile->objects[0];
        EXPECT_EQ(object.minX, c.minX) << c.name;
        EXPECT_EQ(object.minY, c.minY) << c.name;
        EXPECT_EQ(object.maxX, c.maxX) << c.name;
        EXPECT_EQ(object.maxY, c.maxY) << c.name;
        EXPECT_EQ(object.worldX, c.x) << c.name;
        EXPECT_EQ(object.placement, 0) << c.name;
        // The reference object is not read after this call, since the scene may drop its record
        // here. The tile is held by a shared pointer and can still be asked for its count.
        scene.clearEntities();
        EXPECT_EQ(tile->objectCount, 0) << c.name;
    }
    // addEntity keeps the all-ones tag.
    Scene scene(4, 104, 104, 25);
    ASSERT_TRUE(scene.addEntity(2, 640, 640, 0, stub(), 0));
    EXPECT_EQ(scene.getTile(2, 5, 5)->objects[0]->tag, SceneObjectTag::NeverPicked);
    EXPECT_EQ(scene.getTile(2, 5, 5)->objects[0]->anchor.x, -1);
    // An empty renderable is reported as success but adds nothing, so the count stays at 1.
    EXPECT_TRUE(scene.addEntity(2, 640, 640, 0, nullptr, 0));
    EXPECT_EQ(scene.entityCount(), 1);
    // Here the caller gives the span, tiles 4..6 x 4..5, instead of having it worked out from the
    // position and a half width.
    ASSERT_TRUE(scene.addEntityWithBounds(0, 700, 700, 0, stub(), 0, 5, 4, 4, 6, 5,
                                          SceneHighlight{}, SceneAnchor{}));
    EXPECT_EQ(scene.getTile(0, 6, 5)->objectCount, 1);
    EXPECT_EQ(scene.getTile(0, 4, 4)->edgeFlags[0], EdgeHigherX | EdgeHigherY);
}

TEST(SceneObjects, QueriesByTagAndId) {
    Scene scene(4, 104, 104, 25);
    ASSERT_TRUE(scene.addWallObject(location(0, 3, 3, 500, 0, 1), stub(), nullptr, 1, 0));
    ASSERT_TRUE(
        scene.addWallDecoration(location(0, 3, 3, 500, 1, 2), stub(), nullptr, 1, 0, 3, -3));
    ASSERT_TRUE(scene.addGroundDecoration(location(0, 3, 3, 600, 3, 3), stub()));
    ASSERT_TRUE(scene.addGameObject(location(0, 3, 3, 700, 2, 4), 1, 1, stub(), 0));
    // Wall and decoration share id 500, and the decoration's layer 1 is reported before the wall's
    // layer 0. Once the decoration is removed, the same query gives 0.
    EXPECT_EQ(scene.findLocationLayer(0, 3, 3, 500), 1);
    EXPECT_EQ(scene.findLocationLayer(0, 3, 3, 600), 3);
    EXPECT_EQ(scene.findLocationLayer(0, 3, 3, 700), 2);
    // An id that is not on the tile and a tile without records give the same empty answer.
    EXPECT_EQ(scene.findLocationLayer(0, 3, 3, 800), std::nullopt);
    EXPECT_EQ(scene.findLocationLayer(0, 4, 4, 500), std::nullopt);
    scene.removeWallDecoration(0, 3, 3);
    EXPECT_EQ(scene.findLocationLayer(0, 3, 3, 500), 0);

    // Placement by tag in the order wall, decoration, ground, objects.
    EXPECT_EQ(scene.getObjectPlacement(0, 3, 3, scene.getWallTag(0, 3, 3)), 1);
    EXPECT_EQ(scene.getObjectPlacement(0, 3, 3, scene.getGroundDecorationTag(0, 3, 3)), 3);
    EXPECT_EQ(scene.getObjectPlacement(0, 3, 3, scene.getGameObjectTag(0, 3, 3)), 4);
    EXPECT_EQ(scene.getObjectPlacement(1, 3, 3, 1), -1);

    // Offsets scale by factor / 16 toward zero.
    ASSERT_TRUE(
        scene.addWallDecoration(location(0, 3, 3, 500, 1, 2), stub(), nullptr, 1, 0, 3, -3));
    scene.scaleWallDecorationOffset(0, 3, 3, 8);
    // 3 * 8 / 16 is 1.5 and -3 * 8 / 16 is -1.5; both lose their fraction toward zero. An
    // arithmetic right shift would give -2 for the second.
    EXPECT_EQ(scene.getWallDecoration(0, 3, 3)->offsetX, 1);
    EXPECT_EQ(scene.getWallDecoration(0, 3, 3)->offsetY, -1);
    scene.scaleWallDecorationOffset(0, 50, 50, 8);  // no tile: nothing

    // Refusals of the single records.
    EXPECT_FALSE(scene.addWallObject(location(0, 4, 4, 1, 0), nullptr, nullptr, 1, 0));
    // The second renderable does not make up for a missing first one.
    EXPECT_FALSE(scene.addWallDecoration(location(0, 4, 4, 1, 1), nullptr, stub(), 1, 0, 0, 0));
    EXPECT_FALSE(scene.addGroundDecoration(location(0, 4, 4, 1, 3), nullptr));
    // None of the three refusals leaves a tile behind.
    EXPECT_EQ(scene.getTile(0, 4, 4), nullptr);
}

TEST(SceneObjects, ItemPileKeepsTheTallestHeightOfItsMoment) {
    Scene scene(4, 104, 104, 25);
    // A table that items stand on, and one whose placement says they don't.
    ASSERT_TRUE(scene.addGameObject(location(0, 5, 5, 1, 2, Scene::SupportsItems | 10), 1, 1,
                                    modelOfHeight(90), 0));
    // This one is taller, but its placement lacks the SupportsItems bit, so its 300 is ignored and
    // 90 remains the tallest.
    ASSERT_TRUE(scene.addGameObject(location(0, 5, 5, 2, 2, 10), 1, 1, modelOfHeight(300), 0));
    EXPECT_EQ(scene.getTallestObjectHeight(0, 5, 5), 90);
    scene.addItemPile(0, 5, 5, -8, stub(), 42, nullptr, nullptr, SceneHighlight{});
    EXPECT_EQ(scene.getItemPile(0, 5, 5)->tallestObjectHeight, 90);
    ASSERT_TRUE(scene.addGameObject(location(0, 5, 5, 3, 2, Scene::SupportsItems), 1, 1,
                                    modelOfHeight(150), 0));
    // The pile holds the height measured when it was added. A taller table placed later does not
    // raise it, so code that changes the objects under a pile has to add the pile again.
    EXPECT_EQ(scene.getItemPile(0, 5, 5)->tallestObjectHeight, 90);
    scene.addItemPile(0, 5, 5, -8, stub(), 42, nullptr, nullptr, SceneHighlight{});
    EXPECT_EQ(scene.getItemPile(0, 5, 5)->tallestObjectHeight, 150);
    // A pile may hold no renderable at all.
    scene.addItemPile(0, 6, 6, 0, nullptr, 1, nullptr, nullptr, SceneHighlight{});
    EXPECT_NE(scene.getItemPile(0, 6, 6), nullptr);
    scene.removeItemPile(0, 6, 6);
    EXPECT_EQ(scene.getItemPile(0, 6, 6), nullptr);
    // Removing the last record leaves the tile itself in place, but empty.
    EXPECT_TRUE(scene.getTile(0, 6, 6)->isEmpty());
}

TEST(SceneObjects, TileMarkersTakeTheFirstActiveHighlight) {
    Scene scene(4, 104, 104, 25);
    // Asks for an outline of width 0, which marks nothing, so the pile's highlight still shows
    // after this one is set.
    const SceneHighlight inactive{100, 0, 0, SceneHighlight::OutlineTile};
    const SceneHighlight outline{200, 2, 0, SceneHighlight::OutlineTile};
    const SceneHighlight fill{300, 0, 0x180, SceneHighlight::FillTile};
    scene.addItemPile(0, 7, 7, 0, stub(), 1, nullptr, nullptr, fill);
    EXPECT_EQ(scene.getTileMarker(0, 7, 7)->colour, 300);
    scene.setTileHighlight(0, 7, 7, inactive);
    EXPECT_EQ(scene.getTileMarker(0, 7, 7)->colour, 300);
    scene.setTileHighlight(0, 7, 7, outline);
    // Both highlights are active now, and the tile's own comes before the pile's.
    EXPECT_EQ(scene.getTileMarker(0, 7, 7)->colour, 200);
    EXPECT_EQ(scene.getTileMarker(0, 7, 7)->getTileOutlineWidth(), 2);
    scene.setTileHighlight(0, 104, 7, outline);  // outside: nothing
    scene.setTileHighlight(1, 7, 7, outline);    // no tile: nothing
    EXPECT_EQ(scene.getTile(1, 7, 7), nullptr);
    EXPECT_EQ(scene.getTileMarker(0, 8, 8), std::nullopt);
    // A fill alpha counts by its low 8 bits only.
    const SceneHighlight highAlphaOnly{1, 0, 0x100, SceneHighlight::FillTile};
    // 0x100 & 0xFF is 0, so there is nothing to fill; the 0x180 used above leaves 0x80 and counts.
    EXPECT_FALSE(HighlightStyle::marksTile(highAlphaOnly));
}

TEST(SceneObjects, BridgeLowersLocationsAndKeepsTheRenderPlane) {
    Scene scene(4, 104, 104, 25);
    ASSERT_TRUE(scene.addGameObject(location(1, 8, 8, 9, 2), 1, 1, stub(), 0));
    ASSERT_TRUE(scene.addEntity(1, 8 * 128 + 64, 8 * 128 + 64, 0, stub(), 0));
    // Taken before the bridge is set, because the tile is found on another plane afterwards.
    const auto entity = scene.getTile(1, 8, 8)->objects[1];
    // The column moves down one plane: what stood on plane 1 is now found on plane 0 and the top
    // plane is left without a tile. The former plane 0 hangs below as bridgeBelow, which is there
    // even though nothing had been placed on it.
    scene.setBridge(8, 8);
    const auto moved = scene.getTile(0, 8, 8);
    EXPECT_EQ(moved->renderPlane, 1);
    EXPECT_EQ(moved->objects[0]->plane, 0);
    EXPECT_EQ(entity->plane, 1);  // not a location
    EXPECT_NE(scene.getGameObject(0, 8, 8), nullptr);
    EXPECT_EQ(scene.getTile(3, 8, 8), nullptr);
    EXPECT_NE(moved->bridgeBelow, nullptr);
    // The entity still says plane 1 while its tile is stored on plane 0, so clearing has to work
    // with the two in disagreement.
    scene.clearEntities();
}

// Every minimap entry against what the tile's own records say of it.
void ExpectMinimapEntriesFollowTheTiles(const Scene& scene, const char* step) {
    // Works out each expected entry again from the tile's records and compares it with the stored
    // one, so a change to the scene that forgets to update its entry shows up at the exact tile.
    for (std::int32_t plane = 0; plane < scene.planes(); ++plane) {
        const std::span<const SceneMinimapTile> entries = scene.minimapTiles(plane);
        ASSERT_EQ(entries.size(), 104u * 104u);
        bool marked = false;
        for (std::int32_t x = 0; x < 104; ++x) {
            for (std::int32_t y = 0; y < 104; ++y) {
                SceneMinimapTile want;
                if (const std::shared_ptr<SceneTile> tile = scene.getTile(plane, x, y)) {
                    // Paint comes first: paint with colour 0 gives no floor at all, and a shaped
                    // floor is considered when the tile has no paint.
                    if (tile->paint && tile->paint->minimapColour != 0) {
                        want.floor = SceneMinimapTile::FlatFloor;
                        want.colour = tile->paint->minimapColour;
                        want.cells = SceneMinimapTile::AllCells;
                    } else if (!tile->paint && tile->shapedFloor) {
                        want.floor = SceneMinimapTile::ShapedFloor;
                        want.colour = tile->shapedFloor->m_overlayArgb;
                        const std::uint32_t underlay = tile->shapedFloor->m_underlayArgb;
                        // Alpha is left out of the test, so an underlay of 0xFF000000 has no
                        // colour and is expected as 0.
                        want.underlay = (underlay & 0xFFFFFF) != 0 ? underlay : 0;
                        want.cells = tile->shapedFloor->m_minimapCells;
                    }
                    if (tile->wall) want.records |= SceneMinimapTile::Wall;
                    // getGameObject answers at the anchor alone, so a 2 x 2 object sets this flag
                    // on one of its four tiles.
                    if (scene.getGameObject(plane, x, y))
                        want.records |= SceneMinimapTile::LocationObject;
                    if (tile->groundDecoration) want.records |= SceneMinimapTile::GroundDecoration;
                    if (scene.getTileMarker(plane, x, y))
                        want.records |= SceneMinimapTile::Highlighted;
                }
                // Entries run along y within x: tile (20, 23) is at 20 * 104 + 23 = 2103.
                const SceneMinimapTile& got = entries[static_cast<std::size_t>(x * 104 + y)];
                // A failed ASSERT in a helper returns from the helper alone and the test goes on,
                // so the message names the step.
                ASSERT_TRUE(got.floor == want.floor && got.colour == want.colour &&
                            got.underlay == want.underlay && got.cells == want.cells &&
                            got.records == want.records)
                    << step << ": plane " << plane << " tile " << x << "," << y;
                marked = marked || (want.records & SceneMinimapTile::Highlighted) != 0;
            }
        }
        // Has to hold in both directions: true with one marked tile on the plane, and false again
        // after the last mark goes.
        EXPECT_EQ(scene.hasTileMarkers(plane), marked) << step << ": plane " << plane;
    }
}

TEST(SceneObjects, MinimapEntriesFollowEveryChange) {
    Scene scene(4, 104, 104, 25);
    TileFloor floor;
    floor.x = 20;
    floor.y = 21;
    floor.underlayMinimap = 0xFF112233;
    floor.overlayMinimap = 0xFF445566;
    // The same floor is reused below with some fields changed, so whatever is not set again
    // carries over to the next tile.
    scene.addTile(floor);
    floor.y = 22;
    floor.underlayMinimap = 0;  // a flat floor without a colour paints nothing
    scene.addTile(floor);
    floor.y = 23;
    floor.plane = 1;
    // A shape other than the default makes this a shaped floor, which the bridge step below looks
    // for.
    floor.shape = 5;
    floor.rotation = 1;
    scene.addTile(floor);
    ExpectMinimapEntriesFollowTheTiles(scene, "floors");

    ASSERT_TRUE(scene.addWallObject(location(0, 20, 21, 3, 0), stub(), nullptr, 1, 0));
    ASSERT_TRUE(scene.addGroundDecoration(location(1, 20, 23, 4, 3), stub()));
    ASSERT_TRUE(scene.addGameObject(location(0, 30, 30, 5, 2), 2, 2, stub(), 0));
    // 31 * 128 lies on tile (31, 31), which the 2 x 2 object covers without being anchored there.
    ASSERT_TRUE(scene.addEntity(0, 31 * 128, 31 * 128, 0, stub(), 0));
    scene.addItemPile(0, 40, 40, 0, stub(), 1, nullptr, nullptr,
                      SceneHighlight{300, 0, 0x180, SceneHighlight::FillTile});
    scene.setTileHighlight(0, 20, 22, SceneHighlight{200, 2, 0, SceneHighlight::OutlineTile});
    ExpectMinimapEntriesFollowTheTiles(scene, "records added");

    scene.clearEntities();
    scene.removeWallObject(0, 20, 21);
    scene.removeGroundDecoration(1, 20, 23);
    scene.removeGameObject(0, 30, 30);
    scene.removeItemPile(0, 40, 40);
    scene.setTileHighlight(0, 20, 22, SceneHighlight{});
    ExpectMinimapEntriesFollowTheTiles(scene, "records removed");

    // A bridge moves its column's entries down a plane.
    ASSERT_TRUE(scene.addGameObject(location(1, 20, 23, 6, 2), 1, 1, stub(), 0));
    scene.setBridge(20, 23);
    // This floor was added on plane 1. Finding it on plane 0 shows that the entries really moved,
    // beyond agreeing with the tiles.
    EXPECT_EQ(scene.minimapTiles(0)[20 * 104 + 23].floor, SceneMinimapTile::ShapedFloor);
    ExpectMinimapEntriesFollowTheTiles(scene, "bridge");

    scene.clear();
    ExpectMinimapEntriesFollowTheTiles(scene, "clear");
    // Planes run from 0 to 3, so 4 is one past the end and gives an empty span.
    EXPECT_TRUE(scene.minimapTiles(4).empty());
}

TEST(SceneObjects, DrawDistanceIsClampedEverywhere) {
    struct Case {
        std::int32_t given, stored;
    };
    // Values are held between 25 and 90, so a negative one also ends at 25.
    for (const Case& c : {Case{10, 25}, Case{100, 90}, Case{60, 60}, Case{-5, 25}}) {
        Scene::setDrawDistance(c.given);
        EXPECT_EQ(Scene::drawDistance(), c.stored) << c.given;
    }
    // A preference file may say 120: the visibility maps are sized for 90.
    Scene scene(4, 104, 104, 120);
    EXPECT_EQ(Scene::drawDistance(), 90);
    Scene small(4, 104, 104, 0);
    // The distance is shared by all scenes: building the second one replaces the 90 left by the
    // first, which still exists.
    EXPECT_EQ(Scene::drawDistance(), 25);

    // The published rasteriser's far distance follows, until the scene goes.
    auto rasteriser = std::make_unique<test::RecordingRasteriser3D>(64, 64);
    {
        const PlaneMap<std::int32_t> heights(105);
        // The scene is given a bare pointer, so the inner block ends the scene while the
        // rasteriser is still alive.
        Scene withRasteriser(4, 104, 104, 95, heights, rasteriser.get());
        EXPECT_EQ(Scene::rasteriser(), rasteriser.get());
        EXPECT_EQ(rasteriser->m_farDistance, 90 * Rasteriser3D::DrawDistanceUnitsPerTile);
        Scene::setDrawDistance(30);
        EXPECT_EQ(rasteriser->m_farDistance, 30 * Rasteriser3D::DrawDistanceUnitsPerTile);
    }
    EXPECT_EQ(Scene::rasteriser(), nullptr);
    rasteriser.reset();
    // Set once more with the rasteriser destroyed: a pointer kept beyond the scene's end would be
    // written through here.
    Scene::setDrawDistance(40);
    EXPECT_EQ(Scene::drawDistance(), 40);
}

TEST(SceneObjects, CapacityLimits) {
    Scene scene(4, 104, 104, 25);
    for (std::int32_t plane : {0, 3}) {
        // The <= makes one attempt more than the limit, so the counts below show the extra
        // occluder being dropped. Filling planes 0 and 3 while plane 1 takes a single one shows
        // that the limit belongs to each plane.
        for (int i = 0; i <= Scene::MaxOccludersPerPlane; ++i) {
            scene.addOccluder(plane, 4, i * 128, i * 128 + 128, 0, 128, -10, -10);
        }
    }
    scene.addOccluder(1, 2, 0, 128, 0, 1024, -240, 0);
    EXPECT_EQ(scene.occluderCount(0), Scene::MaxOccludersPerPlane);
    EXPECT_EQ(scene.occluderCount(3), Scene::MaxOccludersPerPlane);
    EXPECT_EQ(scene.occluderCount(1), 1);
    EXPECT_EQ(scene.occluderCount(2), 0);
    EXPECT_EQ(scene.occluder(1, 0).type, 2);
    // Occluders stay in the order they were added, so entry 499 starts at 499 * 128 = 63872.
    EXPECT_EQ(scene.occluder(3, 499).minX, 499 * 128);

    // 6,000 entities on a frame all leave with clearEntities.
    std::int32_t placed = 0;
    // Fills 100 tiles along x and 60 along y with one entity at each centre, so the limit of five
    // objects a tile is not reached. i / 10000 is 0 throughout, which puts them all on plane 0.
    for (std::int32_t i = 0; i < 6000; ++i) {
        const std::int32_t x = (i % 100) * 128 + 64;
        const std::int32_t y = (i / 100 % 100) * 128 + 64;
        if (scene.addEntity(i / 10000, x, y, 0, stub(), 0)) ++placed;
    }
    EXPECT_EQ(placed, 6000);
    EXPECT_EQ(scene.entityCount(), 6000);
    scene.clearEntities();
    EXPECT_EQ(scene.entityCount(), 0);
    // The total alone could be reset while tiles kept their objects, so each of the 100 x 60 tiles
    // is checked as well.
    for (std::int32_t x = 0; x < 100; ++x) {
        for (std::int32_t y = 0; y < 60; ++y) {
            ASSERT_EQ(scene.getTile(0, x, y)->objectCount, 0) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace mrth::tarnwick
