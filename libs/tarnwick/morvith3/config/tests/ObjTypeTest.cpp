// Object records, the template forms, the members rule, stack variants,
// the object models through the recording model operations, shift-click
// options and appearance customisations.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ConfigTestSupport.h"
#include "ModelTestSupport.h"
#include "cachebuilder/ObjTypeRecord.h"
#include "cachebuilder/SampleConfig.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/ObjTypeCustomisation.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;
using configtest::Decode;
using configtest::Log;
using configtest::ModelWorld;
using Actions = std::array<std::string, 5>;
using Colours = std::vector<std::uint16_t>;

TEST(ObjType, DecodesItsOpcodes) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(const ObjType&)> check;
    };
    const Case cases[] = {
        {"7 and 8 above 32767 are negative; 42 and 75 signed",
         {7, 0xFF, 0xFE, 8, 0x7F, 0xFF, 42, 0xFF, 75, 0x80, 0x00, 0},
         [](const ObjType& obj) {
             // The two bytes, high first, are read as signed: 0xFFFE is 65534 - 65536 = -2, while
             // 0x7FFF stays 32767. Opcode 42 does the same with one byte, 0xFF giving -1, and
             // opcode 75 turns 0x8000 into -32768.
             EXPECT_EQ(obj.m_offsetX2d, -2);
             EXPECT_EQ(obj.m_offsetY2d, 32767);
             EXPECT_EQ(obj.m_shiftClickIndex, -1);
             EXPECT_EQ(obj.m_unitValue, -32768);
         }},
        {"the first count opcode gives both lists ten zeros",
         {103, 0, 9, 0, 50, 0},
         [](const ObjType& obj) {
             // Opcode 103 writes slot 3 of both lists, object 9 and threshold 50. The nine other
             // slots stay 0, so the two lists can be read with the same index.
             EXPECT_EQ(obj.m_countObjIds,
                       (std::vector<std::int32_t>{0, 0, 0, 9, 0, 0, 0, 0, 0, 0}));
             EXPECT_EQ(obj.m_countThresholds,
                       (std::vector<std::int32_t>{0, 0, 0, 50, 0, 0, 0, 0, 0, 0}));
         }},
        {"ground actions lose Hidden, inventory actions keep it",
         {30, 'H', 'I', 'D', 'D', 'E', 'N', 0, 32, 0, 35, 'H', 'i', 'd', 'd', 'e', 'n', 0, 0},
         [](const ObjType& obj) {
             // Upper-case HIDDEN is dropped from slot 0 too, so the match ignores case. Opcode 32
             // carries an empty text, which leaves slot 2 empty as well. Slot 4 of the inventory
             // list reads Drop although no opcode here sets it: that is the default.
             EXPECT_EQ(obj.m_groundActions, (Actions{"", "", "", "", ""}));
             EXPECT_EQ(obj.m_inventoryActions, (Actions{"Hidden", "", "", "", "Drop"}));
         }},
        {"12 int, 23 and 25 with offsets, model ids as read",
         {12, 0xFF, 0xFF, 0xFF, 0xFE, 23, 0xFF, 0xFF, 4, 25, 0, 9, 250, 1, 0xFF, 0xFF, 0},
         [](const ObjType& obj) {
             // 0xFFFFFFFE is -2 as a signed 32-bit cost. Model ids are unsigned, so 0xFFFF stays
             // 65535 and is not turned into the -1 that marks an unset worn model. The offset byte
             // 250 is unsigned too and does not become -6.
             EXPECT_EQ(obj.m_cost, -2);
             EXPECT_EQ(obj.m_wornModelA0, 65535);
             EXPECT_EQ(obj.m_wornOffsetA, 4);
             EXPECT_EQ(obj.m_wornModelB0, 9);
             EXPECT_EQ(obj.m_wornOffsetB, 250);
             EXPECT_EQ(obj.m_modelId, 65535);
         }},
        {"stackable objects have no unit value",
         {75, 0, 9, 11, 0},
         [](const ObjType& obj) {
             // Opcode 75 stores 9 before opcode 11 makes the object stackable, so the unit value
             // has to be cleared at or after that point and not while 75 is read.
             EXPECT_EQ(obj.m_stackable, 1);
             EXPECT_EQ(obj.m_unitValue, 0);
         }},
    };
    setObjTypeContext(nullptr, nullptr, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true so that the check below passes only if Decode itself writes false.
        bool refused = true;
        const auto obj = Decode<ObjType>(c.bytes, refused, 12);
        EXPECT_FALSE(refused);
        EXPECT_EQ(obj->m_id, 12);
        c.check(*obj);
    }
    // Without a record the id stays -1.
    bool refused = false;
    EXPECT_EQ(buildDefinition<ObjType>(12, nullptr, refused)->m_id, -1);
}

// The sample objects and these: 30 a template of itself, 32 and 33 each
// other's template, 40 to 59 a chain of templates, 60 a missing template,
// 61 a missing base (all noted forms of 31); 20 with stack variants 21 to
// 24; 25 to 28 for models; 70 and 71 with two and three colours.
std::vector<test::ConfigFile> ObjFiles() {
    std::map<std::int32_t, test::ObjTypeRecord> objs;
    objs[31].name = "Base";
    objs[31].cost = 77;
    const auto noted = [&](std::int32_t id, std::int32_t look, std::int32_t base) {
        objs[id].notedTemplateId = static_cast<std::uint16_t>(look);
        objs[id].notedId = static_cast<std::uint16_t>(base);
    };
    noted(30, 30, 31);
    noted(32, 33, 31);
    noted(33, 32, 31);
    // Each object points at the next, 40 to 41 and so on; for 59 the test 60 < 60 fails, so the
    // chain ends at object 1. The base is 31 throughout.
    for (std::int32_t id = 40; id < 60; ++id) noted(id, id + 1 < 60 ? id + 1 : 1, 31);
    noted(60, 999, 31);
    noted(61, 1, 998);
    objs[20].countVariants = {
        test::ObjTypeRecord::CountVariant{21, 0}, test::ObjTypeRecord::CountVariant{22, 5},
        test::ObjTypeRecord::CountVariant{23, 0}, test::ObjTypeRecord::CountVariant{24, 2}};
    objs[20].modelId = 400;
    for (std::int32_t id = 21; id <= 24; ++id) {
        objs[id].name = "Variant " + std::to_string(id);
        objs[id].modelId = static_cast<std::uint16_t>(400 + id);
    }
    objs[25].modelId = 400;
    objs[25].resizeX = 100;
    objs[25].recolours = {{1, 2}};
    objs[25].retextures = {{3, 4}};
    objs[25].ambient = 5;
    objs[25].contrast = 2;
    objs[26].wornA0 = test::ObjTypeRecord::Worn{410, 0};
    objs[26].wornModelA2 = 411;
    objs[27].wornA0 = test::ObjTypeRecord::Worn{498, 0};
    objs[27].headModelA0 = 498;
    objs[28].wornA0 = test::ObjTypeRecord::Worn{410, 0};
    objs[28].wornModelA1 = 412;
    objs[28].wornModelA2 = 499;
    objs[70].recolours = {{1, 2}, {3, 4}};
    objs[70].retextures = {{5, 6}, {7, 8}};
    objs[71].recolours = {{1, 2}, {3, 4}, {5, 6}};
    std::vector<test::ConfigFile> files = test::SampleConfigFiles();
    for (const auto& [id, record] : objs)
        files.push_back({ConfigGroups::Obj, id, test::EncodeObjType(record)});
    return files;
}

// Models 498 and 499 must stay out of this list: the tests of absent models rely on their loads
// failing.
std::vector<std::int32_t> ModelIds() {
    std::vector<std::int32_t> ids = test::SampleModelIds();
    for (const std::int32_t id : {400, 421, 422, 423, 424, 410, 411, 412}) ids.push_back(id);
    return ids;
}

// Gives each test its own world of files and models and points the shared object context at it,
// starting as a members world. The context outlives a single test, so one that changes the flag
// relies on the next constructor to set it again.
class ObjTypeTest : public testing::Test {
protected:
    ObjTypeTest() : m_world(ObjFiles(), ModelIds()) {
        setObjTypeContext(&m_world.config(), &m_world.models(), true);
    }
    // The body runs before m_world is destroyed, so the context lets go of the archives while they
    // still exist.
    ~ObjTypeTest() override { setObjTypeContext(nullptr, nullptr, false); }

    ModelWorld m_world;
};

// Objects 5, 7 and 8 are each built from two others, a template and a base, and each kind splits
// the fields differently. The fields are asserted one by one because no single rule covers them:
// the recolours, for one, come from the template in the noted form but match the base in the
// bought form.
TEST_F(ObjTypeTest, TemplateFormsTakeTheirFieldsByTheTable) {
    const auto sword = getObjType(4);
    const auto noted = getObjType(5);
    // Noted: the look from the template, the identity from the base.
    EXPECT_EQ(noted->m_id, 5);
    EXPECT_EQ(noted->m_modelId, 301);
    EXPECT_EQ(noted->m_zoom2d, 1000);
    EXPECT_EQ(noted->m_xan2d, 512);
    EXPECT_EQ(noted->m_yan2d, 100);
    EXPECT_EQ(noted->m_zan2d, 7);
    EXPECT_EQ(noted->m_offsetX2d, -3);
    EXPECT_EQ(noted->m_offsetY2d, 4);
    EXPECT_EQ(noted->m_recolourFrom, (Colours{5}));
    EXPECT_EQ(noted->m_recolourTo, (Colours{6}));
    EXPECT_TRUE(noted->m_retextureFrom.empty());
    EXPECT_EQ(noted->m_name, "Sword");
    EXPECT_EQ(noted->m_iconLabel, "S");
    EXPECT_FALSE(noted->m_members);
    EXPECT_EQ(noted->m_cost, 500);
    EXPECT_EQ(noted->m_stackable, 1);
    EXPECT_FALSE(noted->m_tradeable);  // its own
    EXPECT_EQ(noted->m_wornModelA0, -1);
    EXPECT_EQ(noted->m_wearSlotA, -1);
    EXPECT_EQ(noted->m_unitValue, 0);
    EXPECT_EQ(noted->m_inventoryActions, (Actions{"", "", "", "", "Drop"}));

    // Bought: the look from the template, everything worn from the base,
    // cost 0, and "Discard" last.
    const auto bought = getObjType(7);
    EXPECT_EQ(bought->m_modelId, 302);
    EXPECT_EQ(bought->m_zoom2d, 2000);
    // Compared with the sword and not with literals: unlike the model and the zoom, the bought
    // form's recolours and retextures are those of its base.
    EXPECT_EQ(bought->m_recolourTo, sword->m_recolourTo);
    EXPECT_EQ(bought->m_retextureTo, sword->m_retextureTo);
    EXPECT_EQ(bought->m_name, "Sword");
    EXPECT_EQ(bought->m_cost, 0);
    EXPECT_EQ(bought->m_stackable, 0);
    EXPECT_FALSE(bought->m_tradeable);
    EXPECT_EQ(bought->m_wornModelA0, 305);
    EXPECT_EQ(bought->m_wornModelA1, 306);
    EXPECT_EQ(bought->m_wornModelA2, 307);
    EXPECT_EQ(bought->m_wornModelB0, 308);
    EXPECT_EQ(bought->m_wornModelB1, 309);
    EXPECT_EQ(bought->m_headModelA0, 310);
    EXPECT_EQ(bought->m_headModelA1, 311);
    EXPECT_EQ(bought->m_headModelB0, 312);
    // The sword's own offsets are 6 and 2, as the translate steps in WornModelsByBodyType show, so
    // a copied value would not read 0 here.
    EXPECT_EQ(bought->m_wornOffsetA, 0);  // never from the base
    EXPECT_EQ(bought->m_wornOffsetB, 0);
    EXPECT_EQ(bought->m_wearSlotA, 3);
    EXPECT_EQ(bought->m_wearSlotB, 5);
    EXPECT_EQ(bought->m_wearSlotC, 9);
    EXPECT_EQ(bought->m_playerGroup, 3);
    EXPECT_EQ(bought->m_unitValue, -40);
    EXPECT_EQ(bought->m_groundActions, (Actions{"", "", "Take", "", ""}));
    EXPECT_EQ(bought->m_inventoryActions, (Actions{"", "Wield", "", "", "Discard"}));

    // Placeholder: the look and stacking from the template, the name from
    // the base, never members, tradeable or worth anything.
    const auto placeholder = getObjType(8);
    EXPECT_EQ(placeholder->m_modelId, 303);
    EXPECT_TRUE(placeholder->m_recolourFrom.empty());
    EXPECT_EQ(placeholder->m_name, "Rune");
    EXPECT_FALSE(placeholder->m_members);
    EXPECT_EQ(placeholder->m_cost, 0);
    EXPECT_EQ(placeholder->m_stackable, 1);
    EXPECT_FALSE(placeholder->m_tradeable);
    EXPECT_EQ(placeholder->m_inventoryActions, (Actions{"", "", "", "", "Drop"}));
}

TEST_F(ObjTypeTest, TemplateLoopsAndMissingPartsFinish) {
    // A template of itself: the template reads as absent.
    const auto self = getObjType(30);
    EXPECT_EQ(self->m_name, "Base");
    EXPECT_EQ(self->m_modelId, 0);
    EXPECT_EQ(self->m_zoom2d, 2000);
    EXPECT_EQ(self->m_cost, 77);
    for (const std::int32_t id : {32, 33}) {
        EXPECT_EQ(getObjType(id)->m_name, "Base") << id;
        EXPECT_EQ(getObjType(id)->m_stackable, 1) << id;
    }
    // The 20-deep chain: every member still names its base.
    for (std::int32_t id = 40; id < 60; ++id) EXPECT_EQ(getObjType(id)->m_name, "Base") << id;
    // A missing template gives the defaults' look; a missing base its identity.
    EXPECT_EQ(getObjType(60)->m_zoom2d, 2000);
    EXPECT_EQ(getObjType(60)->m_name, "Base");
    const auto orphan = getObjType(61);
    EXPECT_EQ(orphan->m_name, "");
    EXPECT_EQ(orphan->m_cost, 1);
    EXPECT_EQ(orphan->m_modelId, 301);
    // An id without a file: id -1, cached under the id asked for.
    const auto missing = getObjType(997);
    EXPECT_EQ(missing->m_id, -1);
    EXPECT_EQ(getObjType(997), missing);
}

TEST_F(ObjTypeTest, AFreeWorldHidesMembersObjects) {
    const auto membersRune = getObjType(6);
    EXPECT_EQ(membersRune->m_name, "Rune");
    EXPECT_EQ(membersRune->getShiftClickIndex(), 4);
    setMembersWorld(false);
    const auto rune = getObjType(6);
    EXPECT_NE(rune, membersRune);
    EXPECT_EQ(rune->m_name, "Members-only item");
    EXPECT_FALSE(rune->m_tradeable);
    EXPECT_EQ(rune->m_groundActions, (Actions{}));
    EXPECT_EQ(rune->m_inventoryActions, (Actions{"", "", "", "", "Drop"}));
    EXPECT_EQ(rune->m_shiftClickIndex, -2);
    EXPECT_EQ(rune->m_playerGroup, 0);
    // Object 8 is not flagged as a members' object itself, yet it takes its name from its base,
    // and that base is already renamed on a free world.
    EXPECT_EQ(getObjType(8)->m_name, "Members-only item");  // its placeholder
    EXPECT_EQ(getObjType(4)->m_name, "Sword");
    // The same flag again keeps what is cached; a change empties the caches.
    ASSERT_TRUE(getObjType(25)->getLitModel(1));
    setMembersWorld(false);
    EXPECT_EQ(getObjType(6), rune);
    EXPECT_EQ(objModels().m_lit.size(), 1u);
    setMembersWorld(true);
    EXPECT_EQ(objModels().m_lit.size(), 0u);
    EXPECT_EQ(getObjType(6)->m_name, "Rune");
    EXPECT_TRUE(membersWorld());
}

TEST_F(ObjTypeTest, StackVariantsTakeTheLastThresholdReached) {
    const auto coins = getObjType(20);
    struct Case {
        std::int32_t count;
        std::int32_t variant;
    };
    // Thresholds (0, 5, 0, 2): entries 1 and 3 count; the last reached wins.
    for (const Case c :
         {Case{7, 24}, Case{5, 24}, Case{2, 24}, Case{1, 20}, Case{0, 20}, Case{-5, 20}}) {
        SCOPED_TRACE(c.count);
        // With 7, entry 1 (threshold 5) picks 22 and then entry 3 (threshold 2) replaces it with
        // 24. With 2, only entry 3 is reached. With 1, 0 or -5 nothing is, as entries with
        // threshold 0 are skipped, and the object itself comes back.
        const auto variant = coins->getStackVariant(c.count);
        EXPECT_EQ(variant->m_id, c.variant);
    }
    // The models follow the variant, with count 1.
    ASSERT_TRUE(coins->getLitModel(7));
    // The entry is kept under the variant's id 24 and not under 20, so counts that lead to the
    // same variant share one lit model.
    EXPECT_TRUE(objModels().m_lit.contains(definitionKey(24)));
    EXPECT_EQ(m_world.take().front(), "load 424 -> d1");
    EXPECT_EQ(getObjType(4)->getStackVariant(100), getObjType(4));
}

TEST_F(ObjTypeTest, InventoryAndLitModels) {
    const auto obj = getObjType(25);
    ASSERT_TRUE(obj->getModel(1));
    EXPECT_EQ(m_world.take(), (Log{"load 400 -> d1", "resize d1 100 128 128", "recolour d1 1 2",
                                   "retexture d1 3 4"}));
    ASSERT_TRUE(obj->getModel(1));
    // take() emptied the log after the first call, so the one load counted belongs to the second:
    // the plain model is built anew on each request.
    EXPECT_EQ(m_world.recorder().count("load"), 1u);  // uncached
    m_world.take();
    const auto lit = obj->getLitModel(1);
    ASSERT_TRUE(lit);
    EXPECT_EQ(lit->m_boxMargin, 1);
    // ambient 5 + 64; contrast 2 × 5 + 768.
    EXPECT_EQ(m_world.take().back(), "light d3 69 778 -50 -10 -50 -> m1");
    EXPECT_EQ(obj->getLitModel(1), lit);
    EXPECT_TRUE(m_world.take().empty());
    // No model file: nothing, nothing cached.
    EXPECT_EQ(getObjType(27)->getLitModel(1), nullptr);
    EXPECT_EQ(objModels().m_lit.size(), 1u);
}

TEST_F(ObjTypeTest, WornModelsByBodyType) {
    const auto sword = getObjType(4);
    struct Case {
        std::int32_t bodyType;
        Log expected;
    };
    // Body type 0 uses the A models and offset 6, type 1 the B models and offset 2, and type 2 the
    // A models with no translate. The steps run merge, translate, recolour, retexture. The d
    // numbers keep counting from case to case, so reordering or adding a case changes the logs
    // expected after it.
    const Case cases[] = {
        {0,
         {"load 305 -> d1", "load 306 -> d2", "load 307 -> d3", "merge d1 d2 d3 -> d4",
          "translate d4 0 6 0", "recolour d4 1 2", "recolour d4 3 4", "retexture d4 7 8"}},
        {1,
         {"load 308 -> d5", "load 309 -> d6", "merge d5 d6 -> d7", "translate d7 0 2 0",
          "recolour d7 1 2", "recolour d7 3 4", "retexture d7 7 8"}},
        {2,
         {"load 305 -> d8", "load 306 -> d9", "load 307 -> d10", "merge d8 d9 d10 -> d11",
          "recolour d11 1 2", "recolour d11 3 4", "retexture d11 7 8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bodyType);
        EXPECT_TRUE(sword->isWornModelReady(c.bodyType));
        ASSERT_TRUE(sword->getWornModel(c.bodyType));
        EXPECT_EQ(m_world.take(), c.expected);
    }
    // A third model only beside a second.
    ASSERT_TRUE(getObjType(26)->getWornModel(0));
    EXPECT_EQ(m_world.take(), (Log{"load 410 -> d12"}));
    // A lone missing model: nothing; a missing third is left out of the merge.
    EXPECT_FALSE(getObjType(27)->isWornModelReady(0));
    EXPECT_EQ(getObjType(27)->getWornModel(0), nullptr);
    EXPECT_FALSE(getObjType(28)->isWornModelReady(0));
    // A model still comes back although the readiness check said no: the absent 499 goes to the
    // merge as an empty place, written - in the log. A caller that wants the whole model has to
    // ask isWornModelReady first.
    ASSERT_TRUE(getObjType(28)->getWornModel(0));
    EXPECT_EQ(m_world.take(), (Log{"load 498 -> none", "load 410 -> d13", "load 412 -> d14",
                                   "load 499 -> none", "merge d13 d14 - -> d15"}));
    // Nothing worn: ready, no model.
    EXPECT_TRUE(getObjType(0)->isWornModelReady(0));
    // Ready therefore means that no needed model is absent, not that there is a model to show; the
    // result still has to be tested for null.
    EXPECT_EQ(getObjType(0)->getWornModel(0), nullptr);
}

// Head models follow the same path as worn ones but with no translate: the sword's offsets 6 and 2
// do not appear in the log. Type 0 merges 310 and 311, while type 1 starts with 312.
TEST_F(ObjTypeTest, HeadModelsByBodyType) {
    const auto sword = getObjType(4);
    EXPECT_TRUE(sword->isHeadModelReady(0));
    ASSERT_TRUE(sword->getHeadModel(0));
    EXPECT_EQ(m_world.take(), (Log{"load 310 -> d1", "load 311 -> d2", "merge d1 d2 -> d3",
                                   "recolour d3 1 2", "recolour d3 3 4", "retexture d3 7 8"}));
    ASSERT_TRUE(sword->getHeadModel(1));
    EXPECT_EQ(m_world.take().front(), "load 312 -> d4");
    EXPECT_FALSE(getObjType(27)->isHeadModelReady(0));
    EXPECT_EQ(getObjType(27)->getHeadModel(0), nullptr);
    EXPECT_TRUE(getObjType(27)->isHeadModelReady(1));
    EXPECT_EQ(getObjType(27)->getHeadModel(1), nullptr);
}

TEST(ObjType, ShiftClickOptions) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::int32_t index;
    };
    // Opcode 42 sets the index as a signed byte. A slot that is out of range or empty gives -1, as
    // 7 and 2 do. Without opcode 42, or with 0xFB = -5, slot 4 is chosen, but only if its text is
    // Drop, whatever the case of its letters. Opcode 39 replaces that text, so Discard or an empty
    // one gives -1.
    const Case cases[] = {
        {"7", {42, 7, 0}, -1},
        {"-1", {42, 0xFF, 0}, -1},
        {"default with Drop", {0}, 4},
        {"default with drop", {39, 'd', 'r', 'o', 'P', 0, 0}, 4},
        {"default with Discard", {39, 'D', 'i', 's', 'c', 'a', 'r', 'd', 0, 0}, -1},
        {"-5 with Drop", {42, 0xFB, 0}, 4},
        {"1 named", {36, 'W', 0, 42, 1, 0}, 1},
        {"2 empty", {42, 2, 0}, -1},
        {"no actions at all", {39, 0, 0}, -1},
    };
    setObjTypeContext(nullptr, nullptr, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool refused = true;
        EXPECT_EQ(Decode<ObjType>(c.bytes, refused)->getShiftClickIndex(), c.index);
        EXPECT_FALSE(refused);
    }
}

TEST_F(ObjTypeTest, AppearanceCustomisations) {
    struct Case {
        const char* name;
        std::int32_t object;
        Bytes bytes;
        bool decoded;
        Colours colours;
        Colours textures;
    };
    // The first byte holds flags, bit 0 for colours and bit 1 for textures. The next byte names
    // two slots, low nibble first, and 15 means none. With 0x10 the low nibble 0 takes the first
    // value, 9, and the high nibble 1 the second, 10. Slots not named keep the object's own
    // values, such as 2 and 4 for object 70.
    const Case cases[] = {
        {"0xF1 on two colours: slot 1", 70, {1, 0xF1, 0x12, 0x34}, true, {2, 0x1234}, {6, 8}},
        {"0xF1 on three colours: read and dropped", 71, {1, 0xF1, 0x12, 0x34}, true, {2, 4, 6}, {}},
        {"nibbles 15 read nothing", 70, {1, 0xFF}, true, {2, 4}, {6, 8}},
        {"both slots", 70, {1, 0x10, 0, 9, 0, 10}, true, {9, 10}, {6, 8}},
        {"bit 1: textures", 70, {2, 0x10, 0, 5, 0, 7}, true, {2, 4}, {5, 7}},
        {"a slot above 1 is dropped", 70, {2, 0xF2, 0, 5}, true, {2, 4}, {6, 8}},
        {"cut short", 70, {1, 0x10, 0x12}, false, {}, {}},
        {"empty", 70, {}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto buffer = configtest::Record(c.bytes);
        const auto customisation = decodeObjTypeCustomisation(c.object, *buffer);
        ASSERT_EQ(customisation != nullptr, c.decoded);
        if (!customisation) continue;
        EXPECT_EQ(customisation->m_recolourTo, c.colours);
        EXPECT_EQ(customisation->m_retextureTo, c.textures);
        // Values for dropped slots are consumed as well, so whatever follows in the buffer starts
        // at the right byte.
        EXPECT_EQ(buffer->remaining(), 0u);
    }
}

// As a new user: a builder cache of 1,000 objects with templates, cycles
// and members' objects, walked over every id on a free and on a members
// world, reads the names the builder describes.
TEST(ObjTypeCatalogue, EveryIdReadsItsNameOnBothWorlds) {
    const test::ObjectCatalogue catalogue = test::BuildObjectCatalogue(1000);
    std::vector<test::ConfigFile> files;
    for (const auto& [id, record] : catalogue.records)
        files.push_back({ConfigGroups::Obj, id, test::EncodeObjType(record)});
    test::InMemoryConfigArchive config(files);
    setObjTypeContext(&config.archive(), nullptr, false);
    ASSERT_EQ(objTypeCount(), 1000);
    for (const bool members : {false, true}) {
        SCOPED_TRACE(members ? "members world" : "free world");
        setMembersWorld(members);
        const auto& names = members ? catalogue.membersWorldNames : catalogue.freeWorldNames;
        std::size_t checked = 0;
        for (std::int32_t id = 0; id < objTypeCount(); ++id) {
            const auto obj = getObjType(id);
            const auto expected = names.find(id);
            if (expected == names.end()) {
                EXPECT_EQ(obj->m_id, -1) << id;
                EXPECT_EQ(obj->m_name, "") << id;
                continue;
            }
            EXPECT_EQ(obj->m_id, id);
            EXPECT_EQ(obj->m_name, expected->second) << id;
            ++checked;
        }
        // Without this count, a short names map would let the loop pass with little checked. 980
        // of 1000 ids have a name, which leaves 20 that must read as absent.
        EXPECT_EQ(checked, 980u);
    }
    // Done while config is still in scope, so the context does not go on pointing at a destroyed
    // archive. A count of -1 then stands for no archive at all, as opposed to an empty one.
    setObjTypeContext(nullptr, nullptr, false);
    EXPECT_EQ(objTypeCount(), -1);
}

}  // namespace
}  // namespace mrth::tarnwick
