// Character records, head-icon overrides, the multi-character rule and the
// character models through the recording model operations.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ConfigTestSupport.h"
#include "ModelTestSupport.h"
#include "cachebuilder/NpcTypeRecord.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SeqTypeRecord.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/ModelOverride.h"
#include "tarnwick/morvith3/config/NpcHeadIconOverrides.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/Varps.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;
using configtest::Decode;
using configtest::Log;
using configtest::ModelWorld;
using Ids = std::vector<std::int32_t>;

// Rows are raw records closed by a 0, as read from an archive file. The icon rows show two number
// formats with a short and a long form, told apart by the top bit of the first byte.
TEST(NpcType, DecodesItsOpcodes) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(const NpcType&)> check;
    };
    const Case cases[] = {
        {"102 mask 0b101: slot 1 is -1 in both",
         {102, 0b101, 0, 5, 1, 0x80, 0x80, 0x00, 0x00, 0x80, 0x05, 0},
         [](const NpcType& npc) {
             // Bits 0 and 2 are set, so two slots are read and slot 1 is filled with -1. Slot 2's
             // archive id has the four-byte form: 80 80 00 00 without its top bit is 0x800000.
             // Sprite indexes are stored one higher than their value, so 1 gives 0, and 80 05
             // gives 5 - 1 = 4.
             EXPECT_EQ(npc.m_headIconArchiveIds, (Ids{5, -1, 0x800000}));
             EXPECT_EQ(npc.m_headIconSpriteIndexes, (Ids{0, -1, 4}));
         }},
        {"102 sprite index 00 and group 7F FF",
         {102, 0b11, 0x7F, 0xFF, 0, 0, 3, 0x80, 0x00, 0},
         [](const NpcType& npc) {
             // 7F FF is the short form's mark for no archive. A stored sprite index of 0 means -1
             // in either form, first as the byte 00 and then as 80 00.
             EXPECT_EQ(npc.m_headIconArchiveIds, (Ids{-1, 3}));
             EXPECT_EQ(npc.m_headIconSpriteIndexes, (Ids{-1, -1}));
         }},
        {"102 mask 0: no slots",
         {102, 0, 0},
         [](const NpcType& npc) { EXPECT_TRUE(npc.m_headIconArchiveIds.empty()); }},
        {"106: count + 2 entries ending -1",
         {106, 0xFF, 0xFF, 0, 4, 1, 0, 7, 0xFF, 0xFF, 0},
         [](const NpcType& npc) {
             // Count 1 announces two ids, 7 and FF FF, and the appended default makes the third
             // entry. The first -1 was listed in the record, the second was added.
             EXPECT_EQ(npc.m_transforms.m_varbit, -1);
             EXPECT_EQ(npc.m_transforms.m_varp, 4);
             EXPECT_EQ(npc.m_transforms.m_ids, (Ids{7, -1, -1}));
         }},
        {"118: the default last",
         {118, 0, 2, 0xFF, 0xFF, 0, 9, 0, 0, 3, 0},
         [](const NpcType& npc) {
             // The default, 9, is read before the count but stored behind the one target, 3.
             EXPECT_EQ(npc.m_transforms.m_varbit, 2);
             EXPECT_EQ(npc.m_transforms.m_ids, (Ids{3, 9}));
         }},
        {"sequences kept as read, 65535 too",
         {13,   0xFF, 0xFF, 15, 0, 1,   16, 0, 2, 17, 0, 3,  0, 4,  0, 5,
          0xFF, 0xFF, 114,  0,  8, 117, 0,  9, 0, 10, 0, 11, 0, 12, 0},
         [](const NpcType& npc) {
             // These fields don't turn 65535 into -1, so code that uses a sequence id has to
             // expect both values.
             EXPECT_EQ(npc.m_standSequence, 65535);
             EXPECT_EQ(npc.m_turnSequences, (std::array<std::int32_t, 2>{1, 2}));
             EXPECT_EQ(npc.m_walkSequences, (std::array<std::int32_t, 4>{3, 4, 5, 65535}));
             // Opcode 114 carries a single id for the first slot, and the other three keep their
             // default of -1. Opcode 117 below fills four slots at once.
             EXPECT_EQ(npc.m_runSequences, (std::array<std::int32_t, 4>{8, -1, -1, -1}));
             EXPECT_EQ(npc.m_altSequences, (std::array<std::int32_t, 4>{9, 10, 11, 12}));
         }},
        {"hidden actions, signed light terms",
         {30, 'h', 'i', 'd', 'd', 'e', 'n', 0, 31, 'A', 0, 100, 0xFF, 101, 0xFE, 0},
         [](const NpcType& npc) {
             EXPECT_EQ(npc.m_actions[0], "");
             EXPECT_EQ(npc.m_actions[1], "A");
             EXPECT_EQ(npc.m_ambient, -1);
             // FE is -2 as a signed byte and is stored multiplied by 5, while the ambient term is
             // kept as read.
             EXPECT_EQ(npc.m_contrast, -10);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool refused = true;
        const auto npc = Decode<NpcType>(c.bytes, refused, 3);
        EXPECT_FALSE(refused);
        EXPECT_EQ(npc->m_id, 3);
        c.check(*npc);
    }
}

TEST(NpcType, RefusesListsPastTheRecordAndPrefixesGiveTheDefaults) {
    // Lists that ask for more than is left: the first wants three ids, six bytes, and has three
    // bytes; the third turns count 4 into five ids and also has three. The last one breaks off
    // inside an archive id.
    for (const Bytes& bytes : {Bytes{1, 3, 0, 1, 0}, Bytes{60, 2, 0},
                               Bytes{106, 0, 0, 0, 0, 4, 0, 1, 0}, Bytes{102, 1, 0x80}}) {
        bool refused = false;
        EXPECT_TRUE(Decode<NpcType>(bytes, refused)->m_modelIds.empty());
        EXPECT_TRUE(refused);
    }
    for (const test::ConfigFile& file : test::SampleConfigFiles()) {
        if (file.group != ConfigGroups::Npc) continue;
        // Runs from the empty record up to one byte short of the full one, and none of these
        // prefixes may leave a field behind.
        for (std::size_t length = 0; length < file.data.size(); ++length) {
            SCOPED_TRACE(testing::Message() << "character " << file.file << " cut at " << length);
            bool refused = false;
            const auto npc = Decode<NpcType>(
                Bytes(file.data.begin(), file.data.begin() + static_cast<std::ptrdiff_t>(length)),
                refused);
            EXPECT_TRUE(refused);
            EXPECT_TRUE(npc->m_name.empty());
            EXPECT_TRUE(npc->m_modelIds.empty());
            EXPECT_TRUE(npc->m_headIconArchiveIds.empty());
            EXPECT_TRUE(npc->m_transforms.empty());
            EXPECT_EQ(npc->m_standSequence, -1);
        }
    }
}

TEST(NpcHeadIconOverrides, StartFromTheDefinitionAndIgnoreSlotsOutsideEight) {
    bool refused = false;
    // Mask 111 fills three slots with archives 5, 6 and 7. The stored sprite indexes 1, 2 and 3
    // come out as 0, 1 and 2.
    const auto npc = Decode<NpcType>({102, 0b111, 0, 5, 1, 0, 6, 2, 0, 7, 3, 0}, refused);
    ASSERT_FALSE(refused);
    EXPECT_EQ(npc->getHeadIconArchive(2), 7);
    // Slots beyond the definition's list, and negative ones, give -1 instead of reading outside
    // it.
    EXPECT_EQ(npc->getHeadIconArchive(3), -1);
    EXPECT_EQ(npc->getHeadIconArchive(-1), -1);
    // The overrides have eight fixed slots whatever the definition's length, so the five it
    // doesn't cover start at -1.
    NpcHeadIconOverrides icons(*npc);
    EXPECT_EQ(icons.archiveIds(), (std::array<std::int32_t, 8>{5, 6, 7, -1, -1, -1, -1, -1}));
    EXPECT_EQ(icons.spriteIndexes(), (std::array<std::int32_t, 8>{0, 1, 2, -1, -1, -1, -1, -1}));
    icons.set(0, 40, 41);
    icons.set(7, 70, 71);
    const auto before = icons.archiveIds();
    // Slot 8 is the first one past the end, and 255 and -1 lie well outside; the call must leave
    // the arrays as they are.
    for (const std::int32_t slot : {8, 255, -1}) icons.set(slot, 99, 99);
    EXPECT_EQ(icons.archiveIds(), before);
    EXPECT_EQ(icons.archiveIds()[0], 40);
    EXPECT_EQ(icons.spriteIndexes()[7], 71);
    const std::int32_t archives[] = {1, 2};
    const std::int32_t sprites[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Assigning replaces the whole state. Two archives leave six slots at -1, which also wipes the
    // values set in slots 0 and 7, and of the ten sprites only the first eight are taken.
    icons.assign(archives, sprites);
    EXPECT_EQ(icons.archiveIds(), (std::array<std::int32_t, 8>{1, 2, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(icons.spriteIndexes(), (std::array<std::int32_t, 8>{3, 4, 5, 6, 7, 8, 9, 10}));
}

// Unscoped, so the names convert to the integer ids that the record map and the getters take.
enum Npc : std::int32_t {
    Body = 1,         // 200, 201; head 202; recolours 10, 11, 12; ambient 20, contrast -4
    SingleModel = 2,  // 203; scales 128, 200
    Unready = 3,      // 203 and 299 (missing)
    Shapeless = 4,    // no models
    NoTarget = 5,     // multi over varp 3: 1, then -1
    SelfTarget = 6,   // multi whose only target is itself
    Scaled = 7,       // 203; scales 200, 128
};

// Writes the characters and two sequences into one list of files, since the model world serves
// both kinds from a single config archive.
std::vector<test::ConfigFile> NpcFiles() {
    std::map<std::int32_t, test::NpcTypeRecord> npcs;
    npcs[Body].modelIds = {{200, 201}};
    npcs[Body].headModelIds = {{202}};
    npcs[Body].recolours = {{10, 20}, {11, 21}, {12, 22}};
    npcs[Body].retextures = {{1, 2}};
    npcs[Body].ambient = 20;
    npcs[Body].contrast = -4;
    npcs[SingleModel].modelIds = {{203}};
    // Only one of the two scales is set here and in Scaled, the other keeping its default of 128,
    // so a swap of width and height would show in the log.
    npcs[SingleModel].heightScale = 200;
    npcs[Unready].modelIds = {{203, 299}};
    npcs[Shapeless].name = "Shapeless";
    npcs[NoTarget].transforms = test::TransformList{0xFFFF, 3, std::nullopt, {Body, 0xFFFF}};
    // Neither a varbit nor a varp, and the same id as target and as default, so whichever entry is
    // chosen leads back to this character.
    npcs[SelfTarget].transforms =
        test::TransformList{0xFFFF, 0xFFFF, static_cast<std::uint16_t>(SelfTarget), {SelfTarget}};
    npcs[Scaled].modelIds = {{203}};
    npcs[Scaled].widthScale = 200;
    std::vector<test::ConfigFile> files;
    for (const auto& [id, record] : npcs)
        files.push_back({ConfigGroups::Npc, id, test::EncodeNpcType(record)});
    test::SeqTypeRecord walk;
    // A frame id packs the frame set into the upper 16 bits and the frame into the lower ones:
    // 0x10001 is frame 1 of set 1.
    walk.frames = {{1, 0x10000}, {1, 0x10001}};
    walk.interleaveMask = std::vector<std::uint8_t>{2};
    files.push_back({ConfigGroups::Seq, 0, test::EncodeSeqType(walk)});
    test::SeqTypeRecord wave;
    wave.frames = {{1, 0x10002}};
    files.push_back({ConfigGroups::Seq, 1, test::EncodeSeqType(wave)});
    return files;
}

class NpcModelTest : public testing::Test {
protected:
    // Model 299 is left out on purpose, which is what makes the character Unready unable to load.
    NpcModelTest() : m_world(NpcFiles(), {200, 201, 202, 203, 205}) {
        setNpcTypeArchives(&m_world.config(), &m_world.models());
        // Set 1 gets three frames, 0 to 2, enough for the frames that the two sequences refer to.
        m_world.recorder().addFrameSet(1, {false, false, false});
    }
    ~NpcModelTest() override {
        // The pointers refer to archives inside m_world, which is destroyed only after this body
        // has run.
        setNpcTypeArchives(nullptr, nullptr);
        varps().fill(0);
    }

    ModelWorld m_world;
};

TEST_F(NpcModelTest, ModelDataFromTheTypeOrTheOverride) {
    const auto body = getNpcType(Body);
    ASSERT_TRUE(body->loadModelData(body->m_modelIds, nullptr));
    // The log fixes the order: load the parts, merge them, then recolour, then retexture. Taking
    // the lines also clears them, so the next comparison sees new work only, though the d numbers
    // keep counting.
    EXPECT_EQ(m_world.take(),
              (Log{"load 200 -> d1", "load 201 -> d2", "merge d1 d2 -> d3", "recolour d3 10 20",
                   "recolour d3 11 21", "recolour d3 12 22", "retexture d3 1 2"}));
    // The override's models in place of the type's; its one colour target
    // covers the first pair only.
    ModelOverride override;
    override.m_modelIds = {205};
    override.m_recolourTo = {30};
    ASSERT_TRUE(body->loadModelData(body->m_modelIds, &override));
    // A single model needs no merge. The pairs for colours 11 and 12 have no target in the
    // override and are dropped, while the retexture still comes from the type.
    EXPECT_EQ(m_world.take(), (Log{"load 205 -> d4", "recolour d4 10 30", "retexture d4 1 2"}));
    // No models, or an override of one -1: the merge of nothing.
    const auto shapeless = getNpcType(Shapeless);
    // Having no models is not a failure: the result is an empty merge and not null.
    ASSERT_TRUE(shapeless->loadModelData(shapeless->m_modelIds, nullptr));
    EXPECT_EQ(m_world.take(), (Log{"merge -> d5"}));
    ModelOverride none;
    none.m_modelIds = {-1};
    ASSERT_TRUE(shapeless->loadModelData(shapeless->m_modelIds, &none));
    // The dash is the missing part: -1 takes up a place in the list but loads nothing.
    EXPECT_EQ(m_world.take(), (Log{"merge - -> d6"}));
    // Not every file ready: nothing loaded.
    const auto unready = getNpcType(Unready);
    // Model 203 exists, yet it isn't loaded either. Readiness is checked for the whole list first,
    // so a caller can try again later without partial work piling up.
    EXPECT_EQ(unready->loadModelData(unready->m_modelIds, nullptr), nullptr);
    EXPECT_TRUE(m_world.take().empty());
}

TEST_F(NpcModelTest, LitModelsAreCachedByIdAndOverride) {
    const auto body = getNpcType(Body);
    ASSERT_TRUE(body->getModel(nullptr, 0, nullptr, 0, nullptr));
    const Log log = m_world.take();
    ASSERT_GE(log.size(), 2u);
    // ambient 20 + 64; contrast -4 × 5 + 850.
    EXPECT_EQ(log[log.size() - 2], "light d3 84 830 -30 -50 -30 -> m1");
    // Without an animation to blend, the cached lit model is handed on as a shared one.
    EXPECT_EQ(log.back(), "toSequence m1 shared -> seq");
    (void)body->getModel(nullptr, 0, nullptr, 0, nullptr);
    // The second call logs no load and no light, so the lit model came from the cache and only the
    // last step is repeated.
    EXPECT_EQ(m_world.take(), (Log{"toSequence m1 shared -> seq"}));
    ModelOverride first;
    first.m_id = 1;
    ModelOverride second;
    second.m_id = 2;
    (void)body->getModel(nullptr, 0, nullptr, 0, &first);
    (void)body->getModel(nullptr, 0, nullptr, 0, &second);
    EXPECT_EQ(m_world.recorder().count("light"), 2u);
    // One entry without an override and one for each override id. The models would look alike, but
    // the key includes the id, so they are kept apart.
    EXPECT_EQ(npcModels().m_lit.size(), 3u);
    // The override id sits above the low 16 bits of the key, so here 2 << 16 = 131072 is combined
    // with the character's own key.
    EXPECT_TRUE(npcModels().m_lit.contains(definitionKey(Body) | (std::uint64_t{2} << 16)));
    // A model not ready: nothing, nothing cached, asked again next time.
    EXPECT_EQ(getNpcType(Unready)->getModel(nullptr, 0, nullptr, 0, nullptr), nullptr);
    // The failed attempt must not take a place in the cache, or the character would stay without a
    // model after its files had arrived.
    EXPECT_EQ(npcModels().m_lit.size(), 3u);
}

TEST_F(NpcModelTest, TheFourAnimateCasesAndTheScale) {
    const auto single = getNpcType(SingleModel);
    const auto walk = getSeqType(0);
    const auto wave = getSeqType(1);
    (void)single->getModel(nullptr, 0, nullptr, 0, nullptr);
    (void)getAnimFrameSet(1);
    // The calls above have already lit the model and loaded the frame set. Dropping their lines
    // leaves only the animation steps for the comparisons below.
    m_world.take();
    struct Case {
        const char* name;
        const SeqType* primary;
        const SeqType* secondary;
        Log expected;
    };
    // With both sequences the model is converted as its own copy, and two interleaved passes use
    // the walk's mask, one outside it and one inside. A single sequence takes one plain pass. The
    // walk is asked for index 1, which is frame 1, and the wave for index 0, which is 0x10002 and
    // so frame 2.
    const Case cases[] = {
        {"both",
         walk.get(),
         wave.get(),
         {"toSequence m1 own -> seq", "animateInterleaved seq f1 1 [2 9999999] outside",
          "animateInterleaved seq f1 2 [2 9999999] inside", "resetBounds seq",
          "scale seq 128 200 128"}},
        {"primary",
         walk.get(),
         nullptr,
         {"toSequence m1 shared -> seq", "animate seq f1 1", "scale seq 128 200 128"}},
        {"secondary",
         nullptr,
         wave.get(),
         {"toSequence m1 shared -> seq", "animate seq f1 2", "scale seq 128 200 128"}},
        {"none", nullptr, nullptr, {"toSequence m1 shared -> seq", "scale seq 128 200 128"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_world.recorder().nameOf(
                      single->getModel(c.primary, 1, c.secondary, 0, nullptr).get()),
                  "seq");
        EXPECT_EQ(m_world.take(), c.expected);
    }
    // 200 wide, 128 high; 128 by 128 leaves the model unscaled.
    (void)getNpcType(Scaled)->getModel(nullptr, 0, nullptr, 0, nullptr);
    // The width scale is used for both horizontal axes, the height scale for the middle one.
    EXPECT_EQ(m_world.take().back(), "scale seq 200 128 200");
    (void)getNpcType(Body)->getModel(nullptr, 0, nullptr, 0, nullptr);
    // The line above emptied the log, so this count covers Body alone.
    EXPECT_EQ(m_world.recorder().count("scale"), 0u);
}

TEST_F(NpcModelTest, MultiCharactersShowTheirTarget) {
    const auto multi = getNpcType(NoTarget);
    writeVarp(3, 0);
    EXPECT_TRUE(multi->isTransformVisible());
    EXPECT_EQ(multi->resolveMultiNpc()->m_id, Body);
    ASSERT_TRUE(multi->getModel(nullptr, 0, nullptr, 0, nullptr));
    // The lit model is stored under the target's key and not the multi-character's, so characters
    // that share a target share the model.
    EXPECT_TRUE(npcModels().m_lit.contains(definitionKey(Body)));
    EXPECT_TRUE(multi->getHeadModel(nullptr));
    // Target -1: no model, not visible, the character itself.
    writeVarp(3, 1);
    EXPECT_FALSE(multi->isTransformVisible());
    EXPECT_EQ(multi->getMultiNpc(), nullptr);
    // As with locations, the getter gives null when there is no target, while resolving falls back
    // to the character itself.
    EXPECT_EQ(multi->resolveMultiNpc(), multi);
    EXPECT_EQ(multi->getModel(nullptr, 0, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(multi->getHeadModel(nullptr), nullptr);
    // The index is given directly, so the result is Body although varp 3 still holds 1.
    EXPECT_EQ(multi->resolveMultiNpcAt(0)->m_id, Body);
    // No transforms: always visible, itself.
    const auto body = getNpcType(Body);
    EXPECT_TRUE(body->isTransformVisible());
    EXPECT_EQ(body->resolveMultiNpc(), body);
    // A character that is its own target ends in nothing.
    EXPECT_EQ(getNpcType(SelfTarget)->getModel(nullptr, 0, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(getNpcType(SelfTarget)->getHeadModel(nullptr), nullptr);
}

TEST_F(NpcModelTest, HeadModelsAreUnlitAndUncached) {
    const auto body = getNpcType(Body);
    // The model is loaded again on the second pass, which shows that head models are not cached.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(body->getHeadModel(nullptr));
        const Log log = m_world.take();
        ASSERT_FALSE(log.empty());
        // Tests only the start of the line, because the d number goes up with each load.
        EXPECT_EQ(log.front().rfind("load 202 -> d", 0), 0u);
        EXPECT_EQ(m_world.recorder().count("light"), 0u);
    }
}

TEST(NpcType, SampleCharactersReadBack) {
    test::InMemoryConfigArchive config(test::SampleConfigFiles());
    setNpcTypeArchives(&config.archive(), nullptr);
    const auto guard = getNpcType(0);
    EXPECT_EQ(guard->m_name, "Guard");
    EXPECT_EQ(guard->m_actions[1], "");
    EXPECT_EQ(guard->m_combatLevel, 21);
    // Slot 1 is absent from the mask and gives -1 in both lists; the third archive id is too large
    // for 16 bits and has to survive whole.
    EXPECT_EQ(guard->m_headIconArchiveIds, (Ids{5, -1, 0x12345}));
    EXPECT_EQ(guard->m_headIconSpriteIndexes, (Ids{0, -1, 300}));
    const auto dancer = getNpcType(3);
    EXPECT_FALSE(dancer->m_showOnMinimap);
    EXPECT_TRUE(dancer->m_follower);
    EXPECT_FALSE(dancer->m_interactable);
    EXPECT_FALSE(dancer->m_flag109);
    EXPECT_EQ(dancer->m_turnSpeed, 64);
    EXPECT_EQ(dancer->getIntParam(0, -1), 7);
    EXPECT_EQ(getNpcType(40)->m_id, 40);
    // Clears the global pointer before the local archive is destroyed.
    setNpcTypeArchives(nullptr, nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick
