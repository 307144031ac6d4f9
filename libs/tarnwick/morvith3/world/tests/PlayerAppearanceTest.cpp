// Player appearance: the block's reading, the keys and the body-model cache,
// the model built from kits and worn items, and the designer. Definitions
// come from archives written by the cache builder; model operations are the
// recording fake.
#include <gtest/gtest.h>

#include <thread>

#include <memory>
#include <string>
#include <vector>

#include "heap/BlockPool.h"
#include "heap/ThreadHeap.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/IdentKitRecord.h"
#include "cachebuilder/NpcTypeRecord.h"
#include "cachebuilder/ObjTypeRecord.h"
#include "cachebuilder/SeqTypeRecord.h"
#include "cachebuilder/SpotAnimRecord.h"
#include "entityupdates/EntityRecords.h"
#include "modelrecorder/RecordingModelOperations.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/IdentKitType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/ObjTypeCustomisation.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/config/SpotAnimType.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/PlayerAppearance.h"
#include "web/ErrorReporter.h"

namespace mrth::tarnwick {
namespace {

// Slot values share one number line: 0 is an empty slot, KitBase plus an id is an identity kit and
// ItemBase plus an id is an item. A slot written without either base, like the 1 to 4 in
// KeysAndHash, is a raw value that refers to no kit or item here.
constexpr std::int32_t Kit = PlayerAppearance::KitBase;
constexpr std::int32_t Item = PlayerAppearance::ItemBase;

// The body part decides which slot a kit fills. For body type 0, parts 0 to 6 go to slots 8, 11,
// 4, 6, 9, 7 and 10, as DefaultKitsPerBodyType shows; body type 1 counts its parts from 7, so part
// 7 lands in slot 8 again. A non-selectable kit can still be worn by its slot value, but the
// defaults and the designer pass over it.
mrth::test::ConfigFile KitFile(std::int32_t id, std::uint8_t bodyPart, std::uint16_t model,
                               bool nonSelectable = false) {
    mrth::test::IdentKitRecord record;
    record.bodyPart = bodyPart;
    record.models = std::vector<std::uint16_t>{model};
    record.nonSelectable = nonSelectable;
    return {ConfigGroups::IdentKit, id, mrth::test::EncodeIdentKit(record)};
}

// Each recolour is a source and a target colour. The number of targets matters to the override
// test: item 0 with two takes the replacement, item 2 with one keeps its own.
mrth::test::ConfigFile ItemFile(std::int32_t id, std::uint16_t model,
                                std::vector<mrth::test::Replacement> recolours,
                                std::uint8_t team = 0) {
    mrth::test::ObjTypeRecord record;
    record.wornA0 = mrth::test::ObjTypeRecord::Worn{model, 0};
    record.recolours = std::move(recolours);
    // Team 0 leaves the group out of the record, so the item has no say in the player's team.
    // Items 0 and 1 carry teams 3 and 5.
    if (team != 0) record.playerGroup = team;
    return {ConfigGroups::Obj, id, mrth::test::EncodeObjType(record)};
}

// The head model sits apart from the body models, and getHeadModel reads it. If this kit were
// selectable, kit 10 would join kits 0 and 9 in the cycle for part 0 and break the steps expected
// in Designer.
mrth::test::ConfigFile HeadKitFile(std::int32_t id, std::uint16_t head) {
    mrth::test::IdentKitRecord record;
    record.bodyPart = 0;
    record.models = std::vector<std::uint16_t>{100};
    record.headModels[0] = head;
    record.nonSelectable = true;  // out of the designer's cycle
    return {ConfigGroups::IdentKit, id, mrth::test::EncodeIdentKit(record)};
}

mrth::test::ConfigFile HeadItemFile(std::int32_t id, std::uint16_t head) {
    mrth::test::ObjTypeRecord record;
    record.headModelA0 = head;
    return {ConfigGroups::Obj, id, mrth::test::EncodeObjType(record)};
}

// The value is a slot value with its base, not a bare item id: Item + 1 puts item 1 in slot 3
// while the sequence plays. It has to fit in 16 bits.
mrth::test::ConfigFile HoldingFile(std::int32_t id, std::uint16_t rightHand) {
    mrth::test::SeqTypeRecord record;
    record.equipSlotThreeOverride = rightHand;
    return {ConfigGroups::Seq, id, mrth::test::EncodeSeqType(record)};
}

// One set of definitions serves all the fixture's tests, so an added kit or item can shift results
// elsewhere. Kits 0, 1, 9 and 10 share part 0, but just 0 and 9 are selectable; body type 1 has
// kit 8 alone, for its first part. Sequences 0 and 1 swap in items 1 and 3. Each model id used
// here also needs an entry in the fixture's m_models.
std::vector<mrth::test::ConfigFile> AppearanceConfig() {
    std::vector<mrth::test::ConfigFile> files{
        KitFile(0, 0, 100),
        KitFile(1, 0, 101, true),
        KitFile(2, 1, 102),
        KitFile(3, 2, 103),
        KitFile(4, 3, 104),
        KitFile(5, 4, 105),
        KitFile(6, 5, 106),
        KitFile(7, 6, 107),
        KitFile(8, 7, 108),
        KitFile(9, 0, 109),
        ItemFile(0, 200, {{10, 20}, {11, 21}}, 3),
        ItemFile(1, 201, {}, 5),
        ItemFile(2, 202, {{12, 22}}),
        ItemFile(3, 203, {}),
        HeadKitFile(10, 110),
        HeadItemFile(4, 210),
        HoldingFile(0, Item + 1),
        HoldingFile(1, Item + 3),
    };
    mrth::test::NpcTypeRecord npc;
    npc.modelIds = std::vector<std::uint16_t>{300};
    files.push_back({ConfigGroups::Npc, 0, mrth::test::EncodeNpcType(npc)});
    mrth::test::SpotAnimRecord spot;
    spot.modelId = 300;
    files.push_back({ConfigGroups::SpotAnim, 0, mrth::test::EncodeSpotAnim(spot)});
    return files;
}

// The definition archives and the body cache are reached through free and static functions, so
// they outlive a single test. The fixture installs its own archives on the way in and takes them
// out on the way out, emptying the body cache both times so that no test finds a body built by
// another.
class PlayerAppearanceTest : public testing::Test {
protected:
    PlayerAppearanceTest()
        : m_config(AppearanceConfig()),
          m_models(mrth::test::ModelFiles({100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
                                           200, 201, 202, 203, 210, 300})),
          m_scope(m_recorder) {
        setArchives(&m_config.archive(), &m_models.archive());
    }
    // Runs before the members are destroyed, so the type loaders let go of the archives while
    // these still exist, and the cached models go while the recording operations are still in
    // place.
    ~PlayerAppearanceTest() override { setArchives(nullptr, nullptr); }

    static void setArchives(Archive* config, Archive* models) {
        setIdentKitTypeArchives(config, models);
        setObjTypeContext(config, models, true);
        setNpcTypeArchives(config, models);
        setSeqTypeArchives(config, nullptr, nullptr);
        setSpotAnimTypeArchives(config, models);
        PlayerAppearance::clearModelCache();
    }

    std::size_t count(const std::string& prefix) const { return m_recorder.count(prefix); }

    // Sends the record through its encoded form, so the reader is tested against real bytes and
    // not against a prepared object. The result is the reader's own: false means that the block
    // was refused.
    static bool Decode(Player& player, const test::AppearanceRecord& record,
                       Player::AppearanceContext context = {}) {
        std::vector<std::uint8_t> bytes = test::encodeAppearance(record);
        Buffer block(bytes.size());
        block.appendBytes(bytes.data(), bytes.size());
        return player.decodeAppearance(block, context);
    }

    mrth::test::InMemoryConfigArchive m_config;
    mrth::test::InMemoryConfigArchive m_models;
    // Declared before m_scope, which refers to it: members are destroyed in reverse order, so the
    // scope ends while the recorder is still alive.
    mrth::test::RecordingModelOperations m_recorder;
    mrth::test::ScopedModelOperations m_scope;
};

TEST_F(PlayerAppearanceTest, BlockFillsThePlayerAndItsAppearance) {
    test::AppearanceRecord record;
    record.bodyType = 1;
    // Slots 1 and 3 hold the two items with teams. Item 0 brings team 3 and item 1, later in slot
    // order, team 5, which is the one that stays.
    record.slots = {Kit + 2, Item + 0, 0, Item + 1, Kit + 3, 0, 0, 0, Kit + 0, 0, 0, 0};
    // Palette 0 has 25 entries, 0 to 24, so 25 is the first value out of range and is read back as
    // 0. The other four are in range and come through unchanged.
    record.colours = {25, 3, 28, 5, 12};  // 25 is palette 0's length
    record.sequences = {1, 2, 3, 4, 5, 6, 7};
    record.name = "Tester";
    record.combatLevel = 99;
    record.skillLevel = 1500;
    record.hidden = true;
    record.namePrefix = "a";
    record.nameSuffix = "b";
    record.levelSuffix = "c";
    record.extraByte = 9;
    Player player;
    ASSERT_TRUE(Decode(player, record));
    ASSERT_TRUE(player.m_appearance);
    const PlayerAppearance& look = *player.m_appearance;
    EXPECT_EQ(look.m_slots, record.slots);
    EXPECT_EQ(look.m_colours, (PlayerAppearance::Colours{0, 3, 28, 5, 12}));
    EXPECT_EQ(look.m_bodyType, 1);
    EXPECT_EQ(look.m_npcTransformId, -1);
    EXPECT_EQ(look.m_extraByte, 9);
    EXPECT_TRUE(look.m_itemOverrides.empty());
    EXPECT_EQ(player.m_teamId, 5);  // the last item with a team
    // The second sequence of the block serves both turning directions, so left and right both read
    // 2, while the run animation takes the seventh.
    EXPECT_EQ(player.m_turnLeftAnim, 2);
    EXPECT_EQ(player.m_turnRightAnim, 2);
    EXPECT_EQ(player.m_runAnim, 7);
    EXPECT_EQ(player.m_name.displayText(), "Tester");
    EXPECT_EQ(player.m_levelSuffix, "c");
    EXPECT_TRUE(player.m_hidden);

    // The same object takes the next block; hidden is cleared where asked.
    const PlayerAppearance* before = player.m_appearance.get();
    ASSERT_TRUE(Decode(player, record, {0, true}));
    EXPECT_EQ(player.m_appearance.get(), before);
    EXPECT_FALSE(player.m_hidden);

    // Every shorter block is refused and changes nothing.
    const std::vector<std::uint8_t> bytes = test::encodeAppearance(record);
    // Starts with an empty block and stops one byte short of the whole. Each copy holds just the
    // first cut bytes, so a missing length check in any field shows up at the cut that falls
    // inside it. A fresh player each time proves that a refused block does not even create the
    // appearance.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        Player fresh;
        std::vector<std::uint8_t> copy(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        Buffer part(copy.data(), copy.size(), Buffer::BorrowedBytes{});
        EXPECT_FALSE(fresh.decodeAppearance(part, {})) << cut;
        EXPECT_FALSE(fresh.m_appearance);
    }
}

TEST_F(PlayerAppearanceTest, DisguisedPlayerTakesTheNpcModel) {
    test::AppearanceRecord record;
    // With an NPC id in the block the slots stay zero and getModel goes to the NPC's definition:
    // model 300 is loaded and kit model 100 is not.
    record.npcTransformId = 0;
    Player player;
    ASSERT_TRUE(Decode(player, record));
    EXPECT_EQ(player.m_appearance->m_npcTransformId, 0);
    EXPECT_EQ(player.m_appearance->m_slots, PlayerAppearance::Slots{});
    EXPECT_EQ(player.m_appearance->getHash(), 0x12345678);
    ASSERT_NE(player.getModel(0), nullptr);
    EXPECT_EQ(count("load 300"), 1u);
    EXPECT_EQ(count("load 100"), 0u);
}

TEST_F(PlayerAppearanceTest, OverrideRecordsOnlyForItemsWithTwoTargets) {
    test::AppearanceRecord record;
    record.slots = {Item + 0, Item + 2, Kit + 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    record.hasItemOverrides = true;
    test::ItemOverrideRecord both;
    // Pairs of target index and new colour, deliberately out of order: index 1 becomes 300 and
    // index 0 becomes 400, so item 0's targets {20, 21} end as {400, 300}.
    both.colours = {{1, 300}, {0, 400}};
    record.itemOverrides[0] = both;
    record.itemOverrides[1] = both;  // one target: read, not used
    record.itemOverrides[2] = both;  // a kit: read and discarded
    record.itemOverrides[4] = both;  // empty: read and discarded
    record.extraByte = 77;
    Player player;
    ASSERT_TRUE(Decode(player, record));
    const PlayerAppearance& look = *player.m_appearance;
    EXPECT_TRUE(look.m_hasItemOverrides);
    EXPECT_EQ(look.m_extraByte, 77);  // the reading stayed aligned
    // Once the block has overrides the list covers every slot, so it can be indexed by slot
    // number; an entry without a usable item is null. A block without overrides leaves the list
    // empty, so check that before indexing.
    ASSERT_EQ(look.m_itemOverrides.size(), PlayerAppearance::SlotCount);
    ASSERT_TRUE(look.m_itemOverrides[0]);
    EXPECT_EQ(look.m_itemOverrides[0]->m_recolourTo, (std::vector<std::uint16_t>{400, 300}));
    ASSERT_TRUE(look.m_itemOverrides[1]);
    EXPECT_EQ(look.m_itemOverrides[1]->m_recolourTo, (std::vector<std::uint16_t>{22}));
    EXPECT_FALSE(look.m_itemOverrides[2]);
    EXPECT_FALSE(look.m_itemOverrides[4]);

    // The body carries the replacement over the item's own colours.
    ASSERT_NE(player.getModel(0), nullptr);
    const auto& log = m_recorder.log();
    // The replacement starts from the item's own target, not from the model's first colour: 10
    // goes to 20 and then to 400, and 11 goes to 21 and then to 300.
    EXPECT_NE(std::find(log.begin(), log.end(), "recolour d1 20 400"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "recolour d1 21 300"), log.end());
}

TEST_F(PlayerAppearanceTest, KeysAndHash) {
    PlayerAppearance look;
    PlayerAppearance::Slots slots{};
    slots[0] = Kit + 1;
    look.update(&slots, {}, 0, -1);
    // The kit base is taken off before packing, so kit 1 in slot 0 adds 1 at bit 60. Slot 3 starts
    // at bit 48, as the weapon swap in BodyIsBuiltOnceAndAnimatedAsACopy relies on, and the body
    // type is added at the bottom, where type 1 with empty slots gives the key 1.
    EXPECT_EQ(look.m_appearanceKey, std::uint64_t{1} << 60);
    const PlayerAppearance::Slots empty{};
    look.update(&empty, {}, 1, -1);
    EXPECT_EQ(look.m_appearanceKey, 1u);

    slots = {1, 2, 0, 0, 0, 0, 0, 0, 3, 0, 0, 4};
    look.update(&slots, {5, 0, 0, 0, 6}, 0, -1);
    // Unlike the key, the hash takes a few slots and colours with their bases left on. Slot 1
    // gives the plain 2, slot 11 gives 4 << 5, slot 8 gives 3 << 10, slot 0 gives 1 << 15, colour
    // 4 gives 6 << 20 and colour 0 gives 5 << 25.
    EXPECT_EQ(look.getHash(), 2 + (3 << 10) + (6 << 20) + (5 << 25) + (1 << 15) + (4 << 5));
}

TEST_F(PlayerAppearanceTest, DefaultKitsPerBodyType) {
    PlayerAppearance look;
    // Null slots ask for the default look: for each body part the first selectable kit in id
    // order. Slots 0 to 3 and 5 belong to no body part and stay 0.
    look.update(nullptr, {}, 0, -1);
    // Kit 1 is not selectable; kit 9 comes after kit 0.
    EXPECT_EQ(look.m_slots, (PlayerAppearance::Slots{0, 0, 0, 0, Kit + 3, 0, Kit + 4, Kit + 6,
                                                     Kit + 0, Kit + 5, Kit + 7, Kit + 2}));
    look.update(nullptr, {}, 1, -1);
    EXPECT_EQ(look.m_slots[8], Kit + 8);
    // No kit has body part 8, the second part for body type 1, so its slot is left empty and no
    // kit of body type 0 is borrowed.
    EXPECT_EQ(look.m_slots[11], 0);
}

TEST_F(PlayerAppearanceTest, BodyIsBuiltOnceAndAnimatedAsACopy) {
    PlayerAppearance look;
    PlayerAppearance::Slots slots{};
    slots[8] = Kit + 0;
    slots[3] = Item + 0;
    look.update(&slots, {1, 0, 0, 0, 0}, 0, -1);
    ASSERT_NE(look.getModel(nullptr, 0, nullptr, 0), nullptr);
    const auto& log = m_recorder.log();
    // The recorder's names link the steps: d3 is recoloured, lighting turns d3 into m1, and the
    // sequence is applied to m1 to give a separate result. The lit m1 is what the cache keeps, so
    // a pose must not be written into it.
    EXPECT_NE(std::find(log.begin(), log.end(), "recolour d3 6798 107"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "recolour d3 55232 115"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "light d3 64 850 -30 -50 -30 -> m1"), log.end());
    EXPECT_EQ(log.back(), "toSequence m1 shared -> seq");
    // The last built key is signed while the appearance key is unsigned, hence the cast. It is
    // what lets a look fall back on its last body further down.
    EXPECT_EQ(look.m_lastBuiltKey, static_cast<std::int64_t>(look.m_appearanceKey));

    // A weapon swapped in through the sequence changes the key by the
    // difference only: built once, then found.
    const auto holding = getSeqType(0);
    ASSERT_NE(look.getModel(holding.get(), 0, nullptr, 0), nullptr);
    ASSERT_NE(look.getModel(holding.get(), 0, nullptr, 0), nullptr);
    EXPECT_EQ(count("light"), 2u);
    // Item 1 in place of item 0 raises slot 3 by one, which is 1 << 48 in the key. The look's own
    // m_appearanceKey does not move, so the swapped body sits in the cache beside the plain one.
    EXPECT_TRUE(PlayerAppearance::isModelCached(look.m_appearanceKey + (std::uint64_t{1} << 48)));

    // While a held item's model loads, the last body built stands in.
    m_models.hold(203);
    const auto loading = getSeqType(1);
    ASSERT_NE(look.getModel(loading.get(), 0, nullptr, 0), nullptr);
    EXPECT_EQ(count("light"), 2u);
    EXPECT_EQ(count("load 203"), 0u);

    // A new look drops the old body from the cache.
    const std::uint64_t old = look.m_appearanceKey;
    look.changeColour(0, true);
    EXPECT_FALSE(PlayerAppearance::isModelCached(old));
}

TEST_F(PlayerAppearanceTest, ANewSessionBuildsBodiesFromItsOwnKits) {
    PlayerAppearance look;
    PlayerAppearance::Slots slots{};
    slots[8] = Kit + 0;
    look.update(&slots, {}, 0, -1);
    ASSERT_NE(look.getModel(nullptr, 0, nullptr, 0), nullptr);
    EXPECT_EQ(count("load 100"), 1u);

    // Back to the title: the bodies of the session go with it.
    {
        ErrorReporter reporter;
        Client client(reporter);
        client.disconnect();
    }
    EXPECT_EQ(PlayerAppearance::cachedModelCount(), 0u);

    // The next session's kit 0 is another model; the same look is built
    // from it, not found in the cache.
    mrth::test::InMemoryConfigArchive next({KitFile(0, 0, 109)});
    setIdentKitTypeArchives(&next.archive(), &m_models.archive());
    // Kit 0 has already been decoded from the first archive. Without this the kit would come from
    // the type cache and model 100 would be used again.
    identKitTypeStore().cache().clear();
    // The look and its key are the same as before, so a body left over from the first session
    // would be returned here and model 109 would not be loaded.
    ASSERT_NE(look.getModel(nullptr, 0, nullptr, 0), nullptr);
    EXPECT_EQ(count("load 109"), 1u);
    EXPECT_EQ(count("load 100"), 1u);
    // The next archive is local to this test, so the fixture's is put back before it goes.
    // Clearing the type cache again keeps the kit 0 decoded from it out of later tests.
    setIdentKitTypeArchives(&m_config.archive(), &m_models.archive());
    identKitTypeStore().cache().clear();
}

TEST_F(PlayerAppearanceTest, HeadOfKitsAndItemsMergedAndRecoloured) {
    PlayerAppearance look;
    PlayerAppearance::Slots slots{};
    slots[8] = Kit + 10;
    slots[0] = Item + 4;
    look.update(&slots, {1, 0, 0, 0, 0}, 0, -1);
    m_models.hold(210);
    // One missing part holds back the whole head: the kit's model 110 is ready, yet no partial
    // head is returned. The caller has to ask again, as the next call does after the release.
    EXPECT_EQ(look.getHeadModel(), nullptr);  // the item's head still coming

    m_models.release(210);
    const auto head = look.getHeadModel();
    ASSERT_NE(head, nullptr);
    EXPECT_GE(count("merge"), 1u);
    EXPECT_EQ(count("light"), 0u);  // unlit
    const auto& log = m_recorder.log();
    // The recorder is asked for the name because it depends on how many models were made before.
    // Colour 0 set to 1 gives the same replacement, 6798 to 107, as on a body.
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "recolour " + m_recorder.nameOf(head.get()) + " 6798 107"),
              log.end());
}

// One triangle with its first vertex at (x, y, z).
std::shared_ptr<Model> Triangle(std::int32_t x, std::int32_t y, std::int32_t z) {
    auto model = Model::create();
    model->m_vertexCount = 3;
    model->m_vertexX = {x, x + 4, x};
    model->m_vertexY = {y, y, y + 4};
    model->m_vertexZ = {z, z, z + 4};
    model->m_faceCount = 1;
    model->m_faceA = {0};
    model->m_faceB = {1};
    model->m_faceC = {2};
    model->m_faceColourA = {100};
    model->m_faceColourB = {100};
    model->m_faceColourC = {-1};
    return model;
}

TEST_F(PlayerAppearanceTest, BodyCarriesTheLocationItUsesTurnedAgainstItsOrientation) {
    struct Case {
        std::int32_t orientation;
        std::int32_t x;
        std::int32_t z;
    };
    // (10, -20, 30) moved by (128, 10, 256), then turned.
    const Case cases[] = {
        {0, 138, 286}, {512, -286, 138}, {1024, -138, -286}, {1536, 286, -138}, {700, 138, 286},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        Player player;
        player.m_appearance = std::make_shared<PlayerAppearance>();
        player.m_appearance->update(nullptr, {}, 0, -1);
        player.m_fineX = 1000;
        player.m_fineY = 2000;
        player.m_groundHeight = -50;
        player.m_targetOrientation = c.orientation;
        // A local reference is kept so that the vertices can still be checked once the player lets
        // go of its own.
        const std::shared_ptr<Model> location = Triangle(10, -20, 30);
        player.m_locModel = location;
        player.m_locModelX = 1128;
        player.m_locModelHeight = -40;
        player.m_locModelY = 2256;
        player.m_locModelStartCycle = 10;
        player.m_locModelEndCycle = 20;

        // Before the window the body is alone.
        ASSERT_NE(player.getModel(9), nullptr);
        // The recorder's body has no faces, so any face counted here comes from the location
        // model: 0 is the body alone and 1 is the merged model. The window includes its start
        // cycle, 10, and excludes its end, 20.
        EXPECT_EQ(player.getModel(9)->m_faceCount, 0);
        const std::shared_ptr<Model> merged = player.getModel(10);
        ASSERT_NE(merged, nullptr);
        ASSERT_EQ(merged->m_faceCount, 1);
        EXPECT_EQ(merged->m_vertexX[0], c.x);
        EXPECT_EQ(merged->m_vertexY[0], -10);
        EXPECT_EQ(merged->m_vertexZ[0], c.z);
        // The shared location model is left as it was.
        EXPECT_EQ(location->m_vertexX[0], 10);
        EXPECT_EQ(location->m_vertexY[0], -20);
        EXPECT_EQ(location->m_vertexZ[0], 30);

        // Low detail leaves the location out at cycle 11, inside the window, without dropping it.
        // It is switched off again so that the 0 faces at cycle 20 can come from the window's end
        // and nothing else.
        player.m_lowDetail = true;
        EXPECT_EQ(player.getModel(11)->m_faceCount, 0);
        player.m_lowDetail = false;
        // At the end it is let go.
        EXPECT_EQ(player.getModel(20)->m_faceCount, 0);
        EXPECT_EQ(player.m_locModel, nullptr);
    }
}

TEST_F(PlayerAppearanceTest, PlayersAndNpcsCarryTheirSpotAnimation) {
    Player player;
    player.m_appearance = std::make_shared<PlayerAppearance>();
    player.m_appearance->update(nullptr, {}, 0, -1);
    const std::shared_ptr<Model> body = player.getModel(0);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(count("toSpot"), 0u);

    player.m_spotAnim = 0;
    player.m_spotAnimFrame = -1;  // not started
    // Compares the pointer, not the contents: with nothing to carry, the same body object comes
    // back, and a merged model would be a different one.
    EXPECT_EQ(player.getModel(0), body);
    EXPECT_EQ(count("toSpot"), 0u);
    player.m_spotAnimFrame = 0;
    const std::shared_ptr<Model> carried = player.getModel(0);
    ASSERT_NE(carried, nullptr);
    EXPECT_NE(carried, body);  // a new model of both
    EXPECT_EQ(count("toSpot"), 1u);
    player.m_lowDetail = true;
    EXPECT_EQ(player.getModel(0), body);
    EXPECT_EQ(count("toSpot"), 1u);

    Npc npc(1);
    // The type is set directly because getModel takes the NPC's body from it. The count goes from
    // 1 to 2, so the NPC merges its spot animation as the player does.
    npc.m_type = getNpcType(0);
    npc.m_spotAnim = 0;
    npc.m_spotAnimFrame = 0;
    ASSERT_NE(npc.getModel(0), nullptr);
    EXPECT_EQ(count("toSpot"), 2u);
}

TEST(PlayerAppearanceColours, OnlyColourFourIsLimited) {
    EXPECT_TRUE(PlayerAppearance::isAllowedBodyColour(4, 7));
    EXPECT_FALSE(PlayerAppearance::isAllowedBodyColour(4, 8));
    // Colour 0 has 25 palette entries and 30 still passes, so this is no range check. Bringing a
    // value into range happens where the block is read.
    EXPECT_TRUE(PlayerAppearance::isAllowedBodyColour(0, 30));
    EXPECT_TRUE(PlayerAppearance::isAllowedBodyColour(3, 8));
}

TEST_F(PlayerAppearanceTest, CacheKeepsTheMostRecent260) {
    std::vector<std::uint64_t> keys;
    for (std::int32_t i = 0; i < 261; ++i) {
        // A new look for each body is essential: updating a single look drops its former body from
        // the cache, and the count would not grow. The 261 keys all differ, so the last build
        // pushes out the oldest, keys[0].
        PlayerAppearance look;
        PlayerAppearance::Slots slots{};
        slots[0] = Kit + 100 + i;  // no such kit: nothing to load
        look.update(&slots, {}, 0, -1);
        ASSERT_NE(look.getModel(nullptr, 0, nullptr, 0), nullptr);
        keys.push_back(look.m_appearanceKey);
    }
    EXPECT_EQ(PlayerAppearance::cachedModelCount(), PlayerAppearance::ModelCacheSize);
    EXPECT_FALSE(PlayerAppearance::isModelCached(keys[0]));
    EXPECT_TRUE(PlayerAppearance::isModelCached(keys[1]));
    EXPECT_TRUE(PlayerAppearance::isModelCached(keys[260]));
}

TEST_F(PlayerAppearanceTest, Designer) {
    PlayerAppearance look;
    // Body part 0 starts on kit 0, the default that fills slot 8. Colour 4 starts on 7, its
    // highest allowed value, so one step up wraps to 0 and one step down returns.
    look.update(nullptr, {0, 0, 0, 0, 7}, 0, -1);
    // Colour 4 skips 8..12.
    look.changeColour(4, true);
    EXPECT_EQ(look.m_colours[4], 0);
    look.changeColour(4, false);
    EXPECT_EQ(look.m_colours[4], 7);
    look.changeColour(0, false);
    EXPECT_EQ(look.m_colours[0], 24);

    // Body part 0 cycles over the selectable kits 0 and 9.
    look.changeKit(0, true);
    EXPECT_EQ(look.m_slots[8], Kit + 9);
    look.changeKit(0, true);
    EXPECT_EQ(look.m_slots[8], Kit + 0);
    look.changeKit(0, false);
    EXPECT_EQ(look.m_slots[8], Kit + 9);
    // Body part 6 has one kit: a full cycle ends on it.
    look.changeKit(6, true);
    EXPECT_EQ(look.m_slots[10], Kit + 7);

    // Body type 1: the second body parts; no kit for part 2, so the search
    // ends after one cycle and the slot stays empty.
    look.setBodyType(1);
    EXPECT_EQ(look.m_slots[8], Kit + 8);
    look.changeKit(0, true);
    EXPECT_EQ(look.m_slots[8], Kit + 8);
    look.changeKit(1, true);  // left alone for body type 1
    EXPECT_EQ(look.m_slots[11], 0);

    Buffer design(13);
    look.encodeDesign(design);
    // One byte for the body type, seven for the kits in body part order and five for the colours,
    // 13 in all. Kits are sent as ids without the base, so slot 8 gives 8, and an empty slot gives
    // 255. The colours are 24 and 7 as the steps above left them.
    const std::vector<std::uint8_t> expected{1, 8, 255, 255, 255, 255, 255, 255, 24, 0, 0, 0, 7};
    EXPECT_EQ(std::vector<std::uint8_t>(design.data(), design.data() + design.position()),
              expected);
}

TEST(ModelOverrideTest, EachKindCountsOnItsOwn) {
    const ModelOverride first(1, {}, {}, {});
    const ModelOverride other(0, {}, {}, {});
    const ModelOverride second(1, {}, {}, {});
    EXPECT_EQ(first.m_kind, 1);
    EXPECT_EQ(other.m_kind, 0);
    // Compared with each other because the counter runs on across tests. The kind 0 record made in
    // between does not use up an id of kind 1.
    EXPECT_EQ(second.m_id, first.m_id + 1);
    // Kinds other than 0 and 1 are not stored as given: 7 becomes 1.
    EXPECT_EQ(ModelOverride(7, {}, {}, {}).m_kind, 1);
}

// Kind 0 fills the first slot and kind 1 the second, each new record
// replacing the old; on a thread with block pools the record is a pool
// block, elsewhere a heap block.
TEST(ModelOverrideTest, SetModelOverrideFillsTheKindsSlotFromTheThreadsPool) {
    struct Case {
        const char* name;
        bool threadPools;
    };
    for (const Case c : {Case{"thread with pools", true}, Case{"thread without pools", false}}) {
        SCOPED_TRACE(c.name);
        // Pools belong to the thread that sets them up, so each case gets its own thread and the
        // setup of one cannot leak into the other. Joining at once runs the cases one after the
        // other.
        std::thread([c] {
            if (c.threadPools) InitThreadHeap(16);
            Npc npc(3);
            npc.setModelOverride(0, {5, -1}, {8}, {});
            ASSERT_NE(npc.m_modelOverride0, nullptr);
            EXPECT_EQ(npc.m_modelOverride1, nullptr);
            EXPECT_EQ(npc.m_modelOverride0->m_kind, 0);
            EXPECT_EQ(npc.m_modelOverride0->m_modelIds, (std::vector<std::int32_t>{5, -1}));
            EXPECT_EQ(npc.m_modelOverride0->m_recolourTo, (std::vector<std::uint16_t>{8}));
            const BlockPool* const pool = ThreadPool(0);
            // One check for both cases: without pools ThreadPool gives null and the left side is
            // false, which matches c.threadPools; with pools the record has to lie inside the
            // pool.
            EXPECT_EQ(pool != nullptr && pool->Owns(npc.m_modelOverride0.get()), c.threadPools);

            const std::int32_t firstId = npc.m_modelOverride0->m_id;
            npc.setModelOverride(0, {6}, {}, {});
            EXPECT_EQ(npc.m_modelOverride0->m_modelIds, (std::vector<std::int32_t>{6}));
            EXPECT_NE(npc.m_modelOverride0->m_id, firstId);
            npc.setModelOverride(1, {}, {}, {9});
            ASSERT_NE(npc.m_modelOverride1, nullptr);
            EXPECT_EQ(npc.m_modelOverride1->m_kind, 1);
            EXPECT_EQ(npc.m_modelOverride1->m_retextureTo, (std::vector<std::uint16_t>{9}));
            if (pool != nullptr) {
                // Three records were made but two are in use, one in each slot, so the first of
                // kind 0 returned its block when it was replaced.
                EXPECT_EQ(pool->UsedCount(), 2u);  // the replaced one went back
            }
            npc.clearModelOverride(0);
            EXPECT_EQ(npc.m_modelOverride0, nullptr);
            if (pool != nullptr) {
                EXPECT_EQ(pool->UsedCount(), 1u);
            }
            // Must come before the shutdown: the record is a block of the thread's pool and has to
            // be returned while the pool exists. The NPC itself is destroyed after the shutdown,
            // with both slots already empty.
            npc.clearModelOverride(1);
            ShutdownThreadHeap();
        }).join();
    }
}

}  // namespace
}  // namespace mrth::tarnwick
