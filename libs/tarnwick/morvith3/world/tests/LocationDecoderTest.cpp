// Location files from the cache builder's writer, placed over a real scene
// and real collision maps with definitions and models from in-memory
// archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/LocTypeRecord.h"
#include "cachebuilder/LocationRecord.h"
#include "cachebuilder/SampleModels.h"
#include "cachebuilder/SeqTypeRecord.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/world/AnimatedLocation.h"
#include "tarnwick/morvith3/world/LocationDecoder.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/ZoneRotation.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::LocTypeRecord;
using mrth::test::PlacedLocation;
using Bytes = std::vector<std::uint8_t>;

// Location ids of the fixture's definitions.
enum : std::int32_t {
    // These values are also file ids in the config archive and keys of an ordered map. They decide
    // order too, since encoded location files list placements by ascending id.
    WallId = 0,        // shapes 0 and 2, occludes, displacement 32
    DecorationId = 1,  // shape 4 model
    TreeId = 2,        // 2 x 1 centrepiece
    ShadowlessId = 3,  // centrepiece that casts no shadow
    ModellessId = 4,   // centrepiece without a model
    ShelfId = 5,       // shape 12 object, supports items, not interactable
    FlowersId = 6,     // ground decoration, clip type 1
    AnimatedId = 7,    // centrepiece with a sequence
    CornerId = 8,      // shapes 1 and 3
    PlainWallId = 9,   // shape 0, displacement 16, casts shadow
};

// Each pair is a model id followed by the shape it serves: {101, 2} gives shape 2 model 101.
LocTypeRecord Shaped(std::vector<LocTypeRecord::ShapedModel> models) {
    LocTypeRecord record;
    record.models = std::move(models);
    return record;
}

// Each definition differs from the plain defaults only in what its tests examine. Several tests
// share one entry, so a change here can move expected numbers in more than one place.
std::map<std::int32_t, LocTypeRecord> FixtureLocations() {
    std::map<std::int32_t, LocTypeRecord> locs;
    locs[WallId] = Shaped({{100, 0}, {101, 2}});
    locs[WallId].occludes = true;
    locs[WallId].decorOffset = 32;
    locs[DecorationId] = Shaped({{102, 4}});
    locs[TreeId] = Shaped({{103, 10}});
    // Only the x size is set, leaving a 2 x 1 footprint, so a quarter turn gives a visibly
    // different one.
    locs[TreeId].sizeX = 2;
    locs[TreeId].interactive = 1;
    locs[ShadowlessId] = Shaped({{104, 10}});
    locs[ShadowlessId].noShadow = true;
    locs[ModellessId] = LocTypeRecord{};
    locs[ShelfId] = Shaped({{105, 12}});
    locs[ShelfId].tagBit = 1;
    locs[ShelfId].interactive = 0;
    locs[FlowersId] = Shaped({{106, 22}});
    locs[FlowersId].wallCollision = true;
    locs[AnimatedId] = Shaped({{107, 10}});
    // Refers to file 0 of group 12, the sequence that ConfigFiles adds.
    locs[AnimatedId].animationId = 0;
    locs[AnimatedId].noAnimationStart = true;
    locs[CornerId] = Shaped({{108, 1}, {109, 3}});
    locs[PlainWallId] = Shaped({{110, 0}});
    return locs;
}

// Group 6 holds the location definitions and group 12 the sequence, so a single archive serves
// both type loaders in SetUp.
std::vector<mrth::test::ConfigFile> ConfigFiles() {
    std::vector<mrth::test::ConfigFile> files;
    for (const auto& [id, record] : FixtureLocations()) {
        files.push_back({6, id, mrth::test::EncodeLocType(record)});
    }
    mrth::test::SeqTypeRecord sequence;
    // Each pair is a length in cycles and a frame id, so the frames last 3, 5 and 2 cycles. With
    // the loop offset of 2, running past the last frame goes from index 3 back to index 1.
    sequence.frames = std::vector<mrth::test::SeqTypeRecord::Frame>{{3, 0}, {5, 1}, {2, 2}};
    sequence.loopOffset = 2;
    files.push_back({12, 0, mrth::test::EncodeSeqType(sequence)});
    return files;
}

// Each model is its own group with a single file 0. That lets a test hold back one model by its
// id, such as 103 for the tree.
std::vector<mrth::test::ConfigFile> ModelFiles() {
    std::vector<mrth::test::ConfigFile> files;
    for (std::int32_t id = 100; id <= 111; ++id)
        files.push_back({id, 0, mrth::test::SampleModelFile(id)});
    return files;
}

// Takes every location and records where it went.
class AcceptingScene final : public SceneLocationTarget {
public:
    // Does no bounds check and drops the renderables, so tests can place objects over the map edge
    // and look at the placement alone.
    bool addWallObject(const ScenePlacement& at, std::shared_ptr<Renderable>,
                       std::shared_ptr<Renderable>, std::int32_t, std::int32_t) override {
        placed.push_back(at);
        return true;
    }
    bool addWallDecoration(const ScenePlacement& at, std::shared_ptr<Renderable>,
                           std::shared_ptr<Renderable>, std::int32_t, std::int32_t, std::int32_t,
                           std::int32_t) override {
        placed.push_back(at);
        return true;
    }
    bool addGroundDecoration(const ScenePlacement& at, std::shared_ptr<Renderable>) override {
        placed.push_back(at);
        return true;
    }
    bool addGameObject(const ScenePlacement& at, std::int32_t, std::int32_t,
                       std::shared_ptr<Renderable>, std::int32_t) override {
        placed.push_back(at);
        return true;
    }
    void scaleWallDecorationOffset(std::int32_t, std::int32_t, std::int32_t,
                                   std::int32_t) override {}
    std::uint64_t getWallTag(std::int32_t, std::int32_t, std::int32_t) const override { return 0; }

    // In call order, so a second placement is found at index 1.
    std::vector<ScenePlacement> placed;
};

class LocationPlacement : public testing::Test {
protected:
    // The type archives and terrain grids are global, not part of the fixture. Without these
    // resets, heights, shadows and occlusion bits from an earlier test would leak into the next.
    void SetUp() override {
        setLocTypeArchives(&m_config.archive(), &m_models.archive(), false);
        setSeqTypeArchives(&m_config.archive(), nullptr, nullptr);
        resetTerrainGrids();
        for (CollisionMap& map : m_maps) map.reset();
    }
    // The globals point at members of this fixture, so they are cleared before those members are
    // destroyed.
    void TearDown() override {
        setLocTypeArchives(nullptr, nullptr, false);
        setSeqTypeArchives(nullptr, nullptr, nullptr);
    }

    // Uses the collision map of the same plane and does no bridge adjustment; tests that need
    // bridges go through decode. The final 1 is the cycle, which the animation test relies on.
    bool place(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t id,
               std::int32_t rotation, std::int32_t shape) {
        return addLocation(plane, x, y, id, rotation, shape, m_scene, &m_maps[plane], 1);
    }
    std::shared_ptr<SceneTile> tile(std::int32_t plane, std::int32_t x, std::int32_t y) const {
        return m_scene.getTile(plane, x, y);
    }
    // The expectation does not stop the test, so a refused file still returns whatever was placed,
    // and the size check in the caller fails too.
    std::vector<LocRef> decode(const std::vector<PlacedLocation>& locations, std::int32_t localX,
                               std::int32_t localY) {
        const Bytes file = mrth::test::EncodeLocationFile(locations);
        std::vector<LocRef> placed;
        EXPECT_TRUE(decodeLocations(placed, file, localX, localY, m_scene, m_maps, 1));
        return placed;
    }

    mrth::test::InMemoryConfigArchive m_config{ConfigFiles()};
    mrth::test::InMemoryConfigArchive m_models{ModelFiles(), 7};
    Scene m_scene{4, 104, 104, 25};
    CollisionMaps m_maps;
};

TEST(LocationFile, AttributesDeltasAndSummedIds) {
    // Id delta 1 (id 0); positions deltas 1, 2 with attributes 0x2B, 0x58;
    // then an id delta of 0x7FFF + 5 in summed form (id 32772), position 0
    // with attribute 0; ends.
    const Bytes file{1, 1, 0x2B, 2, 0x58, 0, 0xFF, 0xFF, 5, 1, 0, 0, 0};
    // Ids start from -1 and a stored position delta is one more than the real step: 1 gives
    // position 0, then 2 gives position 1. An attribute is the shape times four plus the rotation,
    // so 0x2B = 43 is shape 10, rotation 3, and 0x58 = 88 is shape 22, rotation 0. Positions start
    // again for each id.
    const auto entries = readLocationFile(file);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].id, 0);
    EXPECT_EQ((*entries)[0].position, 0);
    EXPECT_EQ((*entries)[0].shape, 10);
    EXPECT_EQ((*entries)[0].rotation, 3);
    EXPECT_EQ((*entries)[1].position, 1);  // tile (0, 1)
    EXPECT_EQ((*entries)[1].shape, 22);
    EXPECT_EQ((*entries)[1].rotation, 0);
    EXPECT_EQ((*entries)[2].id, 0x7FFF + 5);
    // Every shorter file ends early and is refused.
    for (std::size_t n = 0; n < file.size(); ++n) {
        // Covers the empty file and also the one that lacks just the closing zero, so the end
        // marker is required and not implied by running out of bytes.
        EXPECT_FALSE(readLocationFile(std::span(file.data(), n))) << n;
    }
}

TEST(LocationFile, TheWriterRoundTripsAndIdsPastThirtyTwoBitsAreRefused) {
    // Given out of order on purpose of the checks below: the writer has to sort by id and then
    // position. Two entries share id and tile, so a step of zero between positions has to survive
    // as well.
    const std::vector<PlacedLocation> written{
        {70000, 3, 63, 63, 21, 2}, {5, 0, 1, 2, 0, 1}, {5, 0, 1, 2, 4, 0}, {5, 1, 0, 0, 22, 3}};
    const auto entries = readLocationFile(mrth::test::EncodeLocationFile(written));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_EQ((*entries)[0].id, 5);
    // The plane sits above two six-bit coordinates, so plane 1 at (0, 0) is position 4096.
    EXPECT_EQ((*entries)[2].position, 1 << 12);
    // The step from id 5 is 69995, which is 2 * 32767 + 4461, so this id needs the summed form
    // with more than one part.
    EXPECT_EQ((*entries)[3].id, 70000);
    // 12288 + 4032 + 63 = 16383, the largest position that planes 0 to 3 can give.
    EXPECT_EQ((*entries)[3].position, 3 << 12 | 63 << 6 | 63);
    Bytes huge;
    // Each pair adds 32767, and 65600 of them make 2149515200, just over the signed 32-bit limit
    // of 2147483647. The bytes added after the loop complete a well-formed file, so only the id
    // can cause the refusal.
    for (int i = 0; i < 65600; ++i) huge.insert(huge.end(), {0xFF, 0xFF});
    huge.insert(huge.end(), {1, 1, 0, 0, 0});
    EXPECT_FALSE(readLocationFile(huge));
}

TEST(LocationShapes, LayersAndKinds) {
    // Shapes 0 to 3 are on layer 0, 4 to 8 on layer 1, 9 to 21 on layer 2 and 22 on layer 3.
    const std::int32_t layers[LocationShapeCount] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2,
                                                     2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3};
    for (std::int32_t shape = 0; shape < LocationShapeCount; ++shape) {
        EXPECT_EQ(getLocLayer(shape), layers[shape]) << shape;
        // Shape 9 counts as a wall although its layer is 2, so the layer alone cannot tell whether
        // a shape is a wall.
        EXPECT_EQ(isWallShape(shape), shape <= 3 || shape == 9) << shape;
        EXPECT_EQ(isCentrepieceShape(shape), shape == 10 || shape == 11) << shape;
        EXPECT_EQ(isGroundDecorationShape(shape), shape == 22) << shape;
    }
    // Both sides of the valid range answer -1, so a caller must check before using the layer as an
    // index.
    EXPECT_EQ(getLocLayer(23), -1);
    EXPECT_EQ(getLocLayer(-1), -1);
}

TEST_F(LocationPlacement, AMissingModelCountsOncePerId) {
    const Bytes file = mrth::test::EncodeLocationFile({{TreeId, 0, 10, 10, 10, 0},
                                                 {TreeId, 0, 20, 20, 10, 0},
                                                 {WallId, 0, 5, 5, 0, 0},
                                                 {FlowersId, 0, 0, 0, 22, 0}});
    // Holds the tree's model and the flowers' model. The wall's stays available, so it must not
    // add to either count.
    m_models.hold(103);
    m_models.hold(106);
    // Flowers lie outside 1..102 at origin 0: not counted.
    EXPECT_EQ(countLocsAwaitingModels(file, 0, 0), 1);
    // At this origin the flowers land on (10, 10), inside the range, and add one to the tree. The
    // tree's two placements still count once.
    EXPECT_EQ(countLocsAwaitingModels(file, 10, 10), 2);
}

TEST_F(LocationPlacement, ACornerOfTwoWallsTakesBothSidesAndBothRenderables) {
    for (std::int32_t r = 0; r < 4; ++r) {
        // Tiles three apart keep the neighbouring tiles that one corner marks away from the next.
        const std::int32_t x = 10 + r * 3;
        ASSERT_TRUE(place(0, x, 10, WallId, r, 2));
        const auto wall = tile(0, x, 10)->wall;
        ASSERT_TRUE(wall);
        EXPECT_TRUE(wall->renderableA);
        EXPECT_TRUE(wall->renderableB);
        EXPECT_EQ(wall->orientationA, 1 << r);
        // The second side is the next quarter turn, and the mask wraps it: at rotation 3 the sides
        // are 8 and 1.
        EXPECT_EQ(wall->orientationB, 1 << ((r + 1) & 3));
        // Supports items: resolved from the clip type.
        EXPECT_EQ(wall->placement, r * 64 + 2 + 256);
        EXPECT_EQ(SceneObjectTag::getLocationLayer(wall->tag), 0);
    }
    // Rotation 0's two sides: west of (10, 10) and north of it.
    EXPECT_NE(m_maps[0].flagAt(10, 10) & CollisionMap::WallWest, 0u);
    EXPECT_NE(m_maps[0].flagAt(10, 10) & CollisionMap::WallNorth, 0u);
}

TEST_F(LocationPlacement, StraightDecorationTakesTheWallsDisplacement) {
    // The wall has to come first, because the decoration looks up the displacement from the wall
    // on its tile.
    ASSERT_TRUE(place(0, 20, 20, WallId, 2, 0));
    ASSERT_TRUE(place(0, 20, 20, DecorationId, 2, 5));
    const auto decoration = tile(0, 20, 20)->wallDecoration;
    ASSERT_TRUE(decoration);
    // Rotation 2 pushes the decoration towards negative x by the wall's 32; rotation 0 would push
    // it towards positive x.
    EXPECT_EQ(decoration->offsetX, -32);
    EXPECT_EQ(decoration->offsetY, 0);
    // One bit per rotation: 1 << 2.
    EXPECT_EQ(decoration->orientationA, 4);
    // Without a wall the displacement is 16.
    ASSERT_TRUE(place(0, 30, 30, DecorationId, 1, 5));
    // Rotation 1 moves along negative y, so the default 16 appears as -16 in offsetY.
    EXPECT_EQ(tile(0, 30, 30)->wallDecoration->offsetY, -16);
}

TEST_F(LocationPlacement, DiagonalDecorationsUseHalfTheDisplacement) {
    ASSERT_TRUE(place(0, 20, 20, WallId, 0, 0));
    ASSERT_TRUE(place(0, 20, 20, DecorationId, 1, 8));
    const auto both = tile(0, 20, 20)->wallDecoration;
    EXPECT_TRUE(both->renderableA);
    EXPECT_TRUE(both->renderableB);
    EXPECT_EQ(both->orientationA, SceneLocationTarget::DiagonalDecoration);
    // The diagonal shapes keep a rotation number here, not a bit as the straight ones do.
    EXPECT_EQ(both->orientationB, 1);
    // Half of the wall's 32, applied along both axes at rotation 1.
    EXPECT_EQ(both->offsetX, -16);
    EXPECT_EQ(both->offsetY, -16);
    ASSERT_TRUE(place(0, 25, 25, DecorationId, 1, 7));
    const auto back = tile(0, 25, 25)->wallDecoration;
    EXPECT_FALSE(back->renderableB);
    // The opposite facing: (1 + 2) & 3 = 3. Shape 7 also has a single renderable and no x offset,
    // unlike shape 8 above.
    EXPECT_EQ(back->orientationB, 3);
    EXPECT_EQ(back->offsetX, 0);
}

TEST_F(LocationPlacement, AWallOfOtherDisplacementScalesTheDecorationAlreadyThere) {
    ASSERT_TRUE(place(0, 20, 20, DecorationId, 0, 5));
    // No wall yet, so the default 16 applies.
    EXPECT_EQ(tile(0, 20, 20)->wallDecoration->offsetX, 16);
    ASSERT_TRUE(place(0, 20, 20, WallId, 0, 0));
    // The later wall rescales what is already there, 16 * 32 / 16 = 32, so the result is the same
    // whichever of the two is placed first.
    EXPECT_EQ(tile(0, 20, 20)->wallDecoration->offsetX, 32);
}

TEST_F(LocationPlacement, FootprintTurnsAndHeightIsSampledUnderIt) {
    // 2 x 1 at rotation 1 is 1 x 2.
    ASSERT_TRUE(place(0, 40, 40, TreeId, 1, 10));
    // The turned tree covers (40, 40) and (40, 41). The next check makes sure that the unturned
    // second tile, (41, 40), stays free.
    EXPECT_NE(m_maps[0].flagAt(40, 41) & CollisionMap::Object, 0u);
    EXPECT_EQ(m_maps[0].flagAt(41, 40) & CollisionMap::Object, 0u);
    const auto object = m_scene.getGameObject(0, 40, 40);
    ASSERT_TRUE(object);
    // The maxima are inclusive: a footprint one tile wide has maxX equal to its own x.
    EXPECT_EQ(object->maxX, 40);
    EXPECT_EQ(object->maxY, 41);
    // Past 104 the sample is the tile and its neighbour.
    for (std::int32_t x = 100; x < 105; ++x) tileHeights().set(0, x, 50, x * 8);
    // The only height set in row 51. The placement at x 102 needs it, since it samples column 103
    // in both rows and expects 824 from each.
    tileHeights().set(0, 103, 51, 103 * 8);
    AcceptingScene target;
    // A null collision map is allowed and means that no blocking is recorded.
    ASSERT_TRUE(addLocation(0, 103, 50, TreeId, 0, 10, target, nullptr, 1));
    ASSERT_EQ(target.placed.size(), 1u);
    // The sampled corners are 824, 832, 824 and an unset 0, so the height is 2480 >> 2 = 620.
    EXPECT_EQ(target.placed[0].height, (0 + 103 * 8 + 104 * 8 + 103 * 8) >> 2);
    ASSERT_TRUE(addLocation(0, 102, 50, TreeId, 0, 10, target, nullptr, 1));
    // From x 102 the two tiles just fit within 104, so the sample is taken under the middle of the
    // footprint instead: 824 at column 103.
    EXPECT_EQ(target.placed[1].height, 103 * 8);
}

TEST_F(LocationPlacement, EdgeShadowsClipAndPlanesAboveThreeAreSkipped) {
    // A scene that takes anything: the raised area would reach tile 105.
    AcceptingScene target;
    ASSERT_TRUE(addLocation(3, 103, 103, TreeId, 0, 10, target, nullptr, 1));
    // The last corner of the grid has the same shadow as the tree's own tile, so the area is cut
    // at the edge and not dropped as a whole.
    EXPECT_EQ(tileShadows().get(3, 104, 104), tileShadows().get(3, 103, 103));
    // Plane 4 (position >> 12 = 4): skipped like a position outside 1..102.
    const Bytes file = mrth::test::EncodeLocationFile({{TreeId, 4, 10, 10, 10, 0}});
    std::vector<LocRef> placed;
    ASSERT_TRUE(decodeLocations(placed, file, 0, 0, m_scene, m_maps, 1));
    EXPECT_TRUE(placed.empty());
    // The collision maps must be untouched too, since a location on plane 4 has no map of its own
    // to write to.
    for (const CollisionMap& map : m_maps) EXPECT_EQ(map.flagAt(10, 10) & CollisionMap::Object, 0u);
}

TEST_F(LocationPlacement, ShadowsAndOcclusionByShapeAndRotation) {
    // Each row holds two x, y offsets, the ends of the wall's edge. Rotation 0 darkens (0, 0) and
    // (0, 1), the west edge; rotation 1 darkens (0, 1) and (1, 1), the north edge.
    const std::int32_t shadowTiles[4][4] = {{0, 0, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {0, 0, 1, 0}};
    for (std::int32_t r = 0; r < 4; ++r) {
        const std::int32_t x = 10 + r * 10;
        ASSERT_TRUE(place(0, x, 10, PlainWallId, r, 0));
        EXPECT_EQ(tileShadows().get(0, x + shadowTiles[r][0], 10 + shadowTiles[r][1]), 50) << r;
        EXPECT_EQ(tileShadows().get(0, x + shadowTiles[r][2], 10 + shadowTiles[r][3]), 50) << r;
    }
    // Corners: one tile each.
    ASSERT_TRUE(place(0, 60, 60, CornerId, 1, 1));
    // Shape 1 at rotation 1 darkens the far corner, one tile up in both directions. Shape 3 at
    // rotation 3 below darkens its own tile.
    EXPECT_EQ(tileShadows().get(0, 61, 61), 50);
    ASSERT_TRUE(place(0, 70, 70, CornerId, 3, 3));
    EXPECT_EQ(tileShadows().get(0, 70, 70), 50);
    // The occluding wall: a corner of two walls at rotation 3 adds both
    // bits to its own tile, keeping what was there.
    tileOcclusion().set(0, 30, 30, 0x1000);
    ASSERT_TRUE(place(0, 30, 30, WallId, 3, 2));
    // The two masks are the same pattern shifted by one bit, so they combine without overlap to
    // 0x6DB, and with the earlier bit the tile reads 0x16DB.
    EXPECT_EQ(tileOcclusion().get(0, 30, 30), 0x1000 | 0x249 | 0x492);
    ASSERT_TRUE(place(0, 35, 35, WallId, 1, 0));
    // The north edge of (35, 35) is stored as the south edge of the tile above it, which is why
    // the check reads y 36.
    EXPECT_EQ(tileOcclusion().get(0, 35, 36), 0x492);
    // Plain walls do not occlude.
    EXPECT_EQ(tileOcclusion().get(0, 10, 10), 0);
    // A shape 12 object above plane 0 occludes whatever its definition.
    ASSERT_TRUE(place(1, 50, 50, ShelfId, 0, 12));
    // The third mask of the set, 0x249 shifted left by two. The same object on plane 0 adds
    // nothing.
    EXPECT_EQ(tileOcclusion().get(1, 50, 50), 0x924);
    ASSERT_TRUE(place(0, 50, 50, ShelfId, 0, 12));
    EXPECT_EQ(tileOcclusion().get(0, 50, 50), 0);
}

TEST_F(LocationPlacement, PlacementWordAndTagBits) {
    ASSERT_TRUE(place(2, 50, 51, ShelfId, 3, 12));
    const auto object = m_scene.getGameObject(2, 50, 51);
    ASSERT_TRUE(object);
    // The rotation times 64, plus the shape, plus 256 for supporting items: 192 + 12 + 256 = 460.
    EXPECT_EQ(object->placement, 3 * 64 + 12 + 256);
    EXPECT_TRUE(SceneObjectTag::isNotInteractable(object->tag));
    // The value from getId has more than the location id in it: a 2 sits at bit 32 above the 5, so
    // comparing it with the bare id would fail.
    EXPECT_EQ(SceneObjectTag::getId(object->tag),
              static_cast<std::uint64_t>(ShelfId) | std::uint64_t{2} << 32);
    EXPECT_EQ(SceneObjectTag::getX(object->tag), 50);
    EXPECT_EQ(SceneObjectTag::getY(object->tag), 51);
    EXPECT_EQ(SceneObjectTag::getPlane(object->tag), 2);
    ASSERT_TRUE(place(0, 60, 60, TreeId, 0, 10));
    EXPECT_FALSE(SceneObjectTag::isNotInteractable(m_scene.getGameObject(0, 60, 60)->tag));
}

TEST_F(LocationPlacement, BridgesMoveCollisionAndRecordDownAPlane) {
    // The bridge flag is set on plane 1, and it affects what is placed on that plane of the tile.
    tileFlags().set(1, 30, 30, TileBridge);
    const std::vector<LocRef> placed =
        decode({{PlainWallId, 1, 30, 30, 0, 0}, {FlowersId, 0, 30, 30, 22, 0}}, 0, 0);
    ASSERT_EQ(placed.size(), 2u);
    // Sorted by id: the flowers on plane 0 keep level 0 (no map below).
    EXPECT_EQ(placed[0].m_plane, 0);
    EXPECT_EQ(placed[1].m_plane, 0);
    // The wall was given on plane 1, but it blocks on plane 0 and leaves the map of plane 1 clear.
    EXPECT_NE(m_maps[0].flagAt(30, 30) & CollisionMap::WallWest, 0u);
    EXPECT_EQ(m_maps[1].flagAt(30, 30) & CollisionMap::WallWest, 0u);
    // The flowers would normally mark the floor. Lowered from plane 0 they have no map to write
    // to, so nothing is set.
    EXPECT_EQ(m_maps[0].flagAt(30, 30) & CollisionMap::FloorDecoration, 0u);
    // Only the collision and the returned record move down; the scene keeps the wall on plane 1.
    EXPECT_TRUE(tile(1, 30, 30)->wall);
}

TEST_F(LocationPlacement, CentrepiecesWithoutShadowOrModel) {
    const std::vector<LocRef> placed = decode({{ShadowlessId, 0, 20, 20, 10, 0},
                                               {ModellessId, 0, 30, 30, 10, 0},
                                               {TreeId, 0, 40, 40, 10, 0}},
                                              0, 0);
    // Three were decoded but one is returned, so the list is not a full account of what reached
    // the scene or the collision maps.
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].m_type->m_id, TreeId);
    EXPECT_EQ(placed[0].m_layer, 2);
    // The shadowless one is placed and blocks; no shadow.
    EXPECT_TRUE(m_scene.getGameObject(0, 20, 20));
    EXPECT_NE(m_maps[0].flagAt(20, 20) & CollisionMap::Object, 0u);
    EXPECT_EQ(tileShadows().get(0, 20, 20), 0);
    // The model-less one only blocks.
    EXPECT_FALSE(m_scene.getGameObject(0, 30, 30));
    // Blocking comes from the definition and needs no model, so the tile is closed although the
    // scene has no object there.
    EXPECT_NE(m_maps[0].flagAt(30, 30) & CollisionMap::Object, 0u);
    // The tree raises its footprint and one more tile each way, by its
    // model's radius.
    const auto tree = m_scene.getGameObject(0, 40, 40);
    ASSERT_TRUE(tree && tree->renderable->isModel());
    // A quarter of the radius, capped at 30: a radius of 100 gives 25, while 200 gives 30.
    const std::int32_t strength =
        std::min(static_cast<Model&>(*tree->renderable).getXZRadius() / 4, 30);
    // The footprint is x 40 to 41 and y 40, and one extra tile each way makes (42, 41) the last
    // shaded corner. Column 43 is outside it.
    EXPECT_EQ(tileShadows().get(0, 42, 41), strength);
    EXPECT_EQ(tileShadows().get(0, 40, 40), strength);
    EXPECT_EQ(tileShadows().get(0, 43, 41), 0);
}

TEST_F(LocationPlacement, ZoneLocationsTurnWithTheZone) {
    // Template zone (1, 1) of the square: tiles 8..15. A 2 x 1 tree at
    // (9, 10) with its own rotation 0, zone rotation 1.
    const Bytes file = mrth::test::EncodeLocationFile(
        {{TreeId, 0, 9, 10, 10, 0}, {PlainWallId, 0, 20, 10, 0, 0}, {PlainWallId, 1, 9, 9, 0, 0}});
    std::vector<LocRef> placed;
    // Of the three locations only the tree qualifies: the wall at x 20 is outside tiles 8 to 15,
    // and the other wall is on plane 1 while the template is plane 0.
    ASSERT_TRUE(decodeZoneLocations(placed, file, 2, 48, 56, 0, 8, 8, 1, m_scene, m_maps, 1));
    ASSERT_EQ(placed.size(), 1u);
    // The tree is at offset (1, 2) within its zone. The expected tile comes from the rotation
    // helpers themselves, so this checks that the decoder passes them the right offsets and sizes,
    // not the helpers' arithmetic.
    const std::int32_t x = 48 + rotateZoneObjectX(1, 2, 1, 2, 1, 0);
    const std::int32_t y = 56 + rotateZoneObjectY(1, 2, 1, 2, 1, 0);
    EXPECT_EQ(placed[0].m_x, x);
    EXPECT_EQ(placed[0].m_y, y);
    EXPECT_EQ(placed[0].m_plane, 2);
    // The location's own 0 plus the zone's 1.
    EXPECT_EQ(placed[0].m_rotation, 1);
    EXPECT_TRUE(m_scene.getGameObject(2, x, y));
}

TEST_F(LocationPlacement, AnimatedLocationsStepFramesAndLoop) {
    ASSERT_TRUE(place(0, 60, 60, AnimatedId, 0, 10));
    const auto object = m_scene.getGameObject(0, 60, 60);
    ASSERT_TRUE(object);
    // Has to hold before the cast below, which does no check of its own.
    ASSERT_TRUE(object->renderable->isDynamicObject());
    auto& animated = static_cast<AnimatedLocation&>(*object->renderable);
    EXPECT_EQ(animated.frame(), 0);
    EXPECT_EQ(animated.frameStart(), 0);  // cycle 1 - 1
    (void)animated.getModel(4);           // elapsed 4 > 3: frame 1, 1 left
    EXPECT_EQ(animated.frame(), 1);
    // The start moves on by the length of the finished frame, 0 + 3, not to the current cycle 4,
    // so the leftover cycle counts towards the next frame.
    EXPECT_EQ(animated.frameStart(), 3);
    (void)animated.getModel(12);  // 9 > 5: frame 2, 4 > 2: past the end, back 2 to frame 1
    EXPECT_EQ(animated.frame(), 1);
    // 3 + 5 + 2 = 10. The remaining 2 cycles are within frame 1's length of 5, so the stepping
    // stops there.
    EXPECT_EQ(animated.frameStart(), 10);
    ASSERT_NE(animated.sequence(), nullptr);
}

TEST_F(LocationPlacement, ChangedLocationsLeaveTheGridsAlone) {
    // All four corners of the tile on plane 1 get the same height, so their average is exactly
    // -240, while plane 0 stays at its reset value.
    tileHeights().set(1, 20, 20, -240);
    tileHeights().set(1, 21, 20, -240);
    tileHeights().set(1, 20, 21, -240);
    tileHeights().set(1, 21, 21, -240);
    // Read beforehand, because the test is that adding a changed location does not alter it.
    const std::int32_t lowest = lowestPlane();
    const LocRef placed = addChangedLocation(0, 1, 20, 20, WallId, 0, 0, -1, m_scene, m_maps[0], 5);
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed.m_layer, 0);
    // The wall stands on plane 0 but takes its height from plane 1, the second argument of the
    // call.
    EXPECT_EQ(tile(0, 20, 20)->wall->height, -240);
    EXPECT_EQ(tileShadows().get(0, 20, 20), 0);
    // The same definition writes occlusion bits when it is placed through addLocation, so a zero
    // here shows that the grids were left out.
    EXPECT_EQ(tileOcclusion().get(0, 20, 20), 0);
    EXPECT_EQ(lowestPlane(), lowest);
    EXPECT_NE(m_maps[0].flagAt(20, 20) & CollisionMap::WallWest, 0u);
    // An override sequence makes it animated.
    const LocRef animated =
        addChangedLocation(0, 0, 30, 30, TreeId, 0, 10, 0, m_scene, m_maps[0], 5);
    ASSERT_FALSE(animated.empty());
    // The tree's definition names no sequence, so this can only come from the override 0; the wall
    // above passed -1 for none.
    EXPECT_TRUE(m_scene.getGameObject(0, 30, 30)->renderable->isDynamicObject());
    EXPECT_TRUE(
        addChangedLocation(0, 0, 40, 40, ModellessId, 0, 10, -1, m_scene, m_maps[0], 5).empty());
}

TEST_F(LocationPlacement, ModelReadinessReadsShapeElevenAsTenAndDecorationsAsFour) {
    // The tree's shape 10 model and the decoration's shape 4 model. The definitions themselves
    // remain readable, so only model readiness changes.
    m_models.hold(103);
    m_models.hold(102);
    // The tree lists a model for shape 10 alone, so false here shows that shape 11 is looked up as
    // 10.
    EXPECT_FALSE(isLocModelReady(TreeId, 11));
    EXPECT_FALSE(isLocModelReady(TreeId, 10));
    // Shape 6 has no model entry of its own; the held one is listed under shape 4.
    EXPECT_FALSE(isLocModelReady(DecorationId, 6));
    // Model 104 is not held, so the same shape 11 lookup can also succeed.
    EXPECT_TRUE(isLocModelReady(ShadowlessId, 11));
    EXPECT_TRUE(isLocModelReady(WallId, 2));
}

}  // namespace
}  // namespace mrth::tarnwick
