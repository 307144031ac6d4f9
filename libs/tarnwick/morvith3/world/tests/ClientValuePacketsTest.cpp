// Inventories, player variables, stats, values, client scripts and typed
// variables from their server packets.
#include <gtest/gtest.h>

#include "InterfaceTestClient.h"
#include "ServerPacketTestSupport.h"
#include "cachebuilder/InMemoryArchive.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/TypedVarDefinitions.h"
#include "tarnwick/morvith3/config/TypedVarStore.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"
#include "tarnwick/morvith3/config/VarPlayerType.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/net/ClientInventory.h"
#include "tarnwick/morvith3/world/ServerValueState.h"

namespace mrth::tarnwick {
namespace {

namespace sp = mrth::test::serverpacket;
using mrth::test::InventorySlot;
using worldtest::HandlePacket;

// Checks how server packets change the client's stored values, and the inventory store by itself.
// Packets built by the fake server's encoders go through handle, which reports whether the client
// accepted the body; the tests then read the stores and the change rings in ServerValueState. A
// ring records which ids changed, and its count keeps growing while its places are reused. The
// typed-variable tests add an archive of definitions, because a value cannot be decoded before the
// type of its variable is known.
TEST(ClientInventoryStore, GettersSlotsAndTotals) {
    ClientInventory store;
    // An inventory that was never written reads as empty, object -1 and count 0, instead of
    // failing.
    EXPECT_EQ(store.getInventoryObject(1, 0), -1);
    EXPECT_EQ(store.getInventoryCount(1, 0), 0);
    EXPECT_EQ(store.getInventoryTotal(1, 5), 0);
    store.setInventorySlot(1, 4, 5, 10);  // past the end: grows
    EXPECT_EQ(store.slotCount(1), 5);
    EXPECT_EQ(store.getInventoryObject(1, 3), -1);
    EXPECT_EQ(store.getInventoryCount(1, 3), 0);
    store.setInventorySlot(1, 0, 5, 7);
    // A slot can hold a count without an object. The total for object 5 is 10 + 7 = 17, and asking
    // for object -1 gives 0 although this slot counts 3.
    store.setInventorySlot(1, 1, -1, 3);
    EXPECT_EQ(store.getInventoryTotal(1, 5), 17);
    EXPECT_EQ(store.getInventoryTotal(1, -1), 0);
    // Slot indexes outside the inventory read as empty on both sides: -1 is below the first slot
    // and 5 is one past the last of five.
    EXPECT_EQ(store.getInventoryObject(1, -1), -1);
    EXPECT_EQ(store.getInventoryObject(1, 5), -1);
    // Clearing empties the slots but keeps the inventory and its size of 5; deleting removes the
    // inventory itself and leaves the others alone.
    store.clearInventory(1);
    EXPECT_EQ(store.slotCount(1), 5);
    EXPECT_EQ(store.getInventoryTotal(1, 5), 0);
    store.setInventorySlot(2, 0, 9, 1);
    store.deleteInventory(1);
    EXPECT_FALSE(store.hasInventory(1));
    EXPECT_TRUE(store.hasInventory(2));
    store.deleteAllInventories();
    EXPECT_FALSE(store.hasInventory(2));
    // A new inventory has one empty slot.
    store.setInventorySlot(3, 0, 4, 4);
    EXPECT_EQ(store.slotCount(3), 1);
}

// Player variables live outside the client, in storage shared by the whole process, so they are
// zeroed before and after each test; otherwise one test's values would reach the next. Group 0 has
// two layers, and the second is the component 1 that the inventory packets address.
class ValuePackets : public ::testing::Test {
protected:
    ValuePackets()
        : test(worldtest::EncodedInterfaces({{0, {worldtest::Layer(), worldtest::Layer(0)}}})) {}
    void SetUp() override { varps().fill(0); }
    void TearDown() override { varps().fill(0); }
    bool handle(const mrth::test::ServerPacket& packet) { return HandlePacket(client(), packet); }
    Client& client() { return test.client; }
    ServerValueState& values() { return client().serverValues(); }

    worldtest::InterfaceTestClient test;
};

TEST_F(ValuePackets, FullInventoryKeysCountsAndComponents) {
    // A key below -70000 names the separate inventory, shown nowhere.
    ASSERT_TRUE(handle(sp::fullInventory(-70001, 5, {{0, 12, 3}})));
    // The separate inventory is stored under its id plus 0x8000, so 5 becomes 0x8005 and the plain
    // inventory 5 stays absent. Objects travel one higher than they are stored, 12 for 11, which
    // leaves 0 free to mean an empty slot.
    EXPECT_EQ(client().inventories().getInventoryObject(0x8005, 0), 11);
    EXPECT_FALSE(client().inventories().hasInventory(5));
    // The ring gets the plain id 5, without the 0x8000 mark.
    EXPECT_EQ(values().inventoryRing.ids[0], 5);
    EXPECT_EQ(values().inventoryRing.count, 1);

    // A key of a component: its slots are emptied, then those below its count filled.
    const ComponentHandle& shown = client().getComponent(1);
    ASSERT_TRUE(shown);
    // Two slots filled with 99 show that old contents go and that the component keeps its size:
    // the third object of the packet is dropped here but still reaches the inventory.
    shown->slotObjects.assign(2, 99);
    shown->slotCounts.assign(2, 99);
    test.log.clear();
    ASSERT_TRUE(handle(sp::fullInventory(1, 7, {{0, 21, 1}, {0, 22, 300}, {0, 23, 5}})));
    // The component keeps the objects as sent, 21 and 22, while the inventory holds each one
    // lower, so the 23 in slot 2 reads back as 22.
    EXPECT_EQ(shown->slotObjects, (std::vector<std::int32_t>{21, 22}));
    EXPECT_EQ(shown->slotCounts, (std::vector<std::int32_t>{1, 300}));
    EXPECT_EQ(client().inventories().getInventoryCount(7, 1), 300);  // count byte 255 → intLE
    EXPECT_EQ(client().inventories().getInventoryObject(7, 2), 22);
    EXPECT_EQ(test.log, (worldtest::InterfaceLog{"redraw 1"}));

    // A second full inventory clears what the first left.
    ASSERT_TRUE(handle(sp::fullInventory(-1, 7, {{0, 30, 1}})));
    // Only slot 0 was sent this time, so slot 1 must read as empty and not keep the 300 from
    // before.
    EXPECT_EQ(client().inventories().getInventoryObject(7, 1), -1);
    EXPECT_EQ(client().inventories().getInventoryCount(7, 1), 0);
}

TEST_F(ValuePackets, PartialInventoryAndDelete) {
    // Each entry names its own slot, and slots not named keep what they had. Naming slot 200 grows
    // the inventory to 201 slots even though that entry is empty.
    ASSERT_TRUE(handle(sp::partialInventory(-1, 4, {{2, 11, 7}, {200, 0, 0}, {0, 12, 1000}})));
    EXPECT_EQ(client().inventories().getInventoryObject(4, 2), 10);
    // Object 0 reads no count and empties the slot.
    EXPECT_EQ(client().inventories().getInventoryObject(4, 200), -1);
    EXPECT_EQ(client().inventories().getInventoryCount(4, 200), 0);
    EXPECT_EQ(client().inventories().slotCount(4), 201);
    EXPECT_EQ(client().inventories().getInventoryCount(4, 0), 1000);
    // This id means the separate inventory 4, so the plain one survives; only the next packet,
    // with id 4, removes it.
    ASSERT_TRUE(handle(sp::deleteInventory(0x8004)));
    EXPECT_TRUE(client().inventories().hasInventory(4));
    ASSERT_TRUE(handle(sp::deleteInventory(4)));
    EXPECT_FALSE(client().inventories().hasInventory(4));
    // The partial update and both deletions each add one entry, including the deletion that found
    // no separate inventory to remove.
    EXPECT_EQ(values().inventoryRing.count, 3);
    EXPECT_EQ(values().inventoryRing.ids[1], 4);  // 0x8004 & 0x7FFF
    // A cut slot entry refuses the packet.
    auto cut = sp::partialInventory(-1, 4, {{2, 11, 7}});
    // Without its last byte the entry cannot be read to its end.
    cut.second.pop_back();
    EXPECT_FALSE(handle(cut));
}

TEST_F(ValuePackets, PlayerVariablesAndOutOfRangeIds) {
    ASSERT_TRUE(handle(sp::varpByte(7, 0xFF)));
    // The byte is signed, so 0xFF arrives as -1. Both the client's variable and the server's copy
    // take it; the sync packet below relies on that second copy.
    EXPECT_EQ(readVarp(7), -1);
    EXPECT_EQ(values().serverVarps[7], -1);
    EXPECT_EQ(values().varpRing.ids[0], 7);
    ASSERT_TRUE(handle(sp::varpInt(3, 0x12345678)));
    EXPECT_EQ(readVarp(3), 0x12345678);
    EXPECT_EQ(values().serverVarps[3], 0x12345678);
    // Ids beyond the arrays write nothing; the body is still read.
    ASSERT_TRUE(handle(sp::varpByte(VarpSlots, 5)));
    ASSERT_TRUE(handle(sp::varpInt(65535, 5)));
    // Only the two valid writes are in the ring; the ids out of range were accepted as packets but
    // marked nothing.
    EXPECT_EQ(values().varpRing.count, 2);

    // 83 copies only the values that differ.
    values().serverVarps[10] = 42;
    // This changes the client's variable alone. Variables 3 and 10 now differ from the server's
    // copy, and the sync restores both and adds them in ascending order, taking the count from 2
    // to 4. Variable 7 already agrees and is not marked.
    writeVarp(3, 1);
    ASSERT_TRUE(handle(sp::syncVarps()));
    EXPECT_EQ(readVarp(10), 42);
    EXPECT_EQ(readVarp(3), 0x12345678);
    EXPECT_EQ(values().varpRing.count, 4);
    EXPECT_EQ(values().varpRing.ids[2], 3);
    EXPECT_EQ(values().varpRing.ids[3], 10);

    // 69 without definitions resets nothing and marks every slot changed.
    ASSERT_TRUE(handle(sp::resetVarps()));
    EXPECT_EQ(readVarp(10), 42);
    // Marking everything raises the count by 32, the size of the ring, so 4 becomes 36.
    EXPECT_EQ(values().varpRing.count, 36);
}

TEST_F(ValuePackets, StatsBaseLevelsAndOutOfRangeStat) {
    struct Case {
        std::int32_t experience;
        std::int32_t base;
    };
    // The pairs sit on both sides of a level's threshold: 82 is still level 1 and 83 is level 2.
    // Level 99 starts at 13034431, and 200000000 stays at 99.
    const Case cases[] = {{0, 1},   {82, 1},        {83, 2},        {173, 2},
                          {174, 3}, {13034430, 98}, {13034431, 99}, {200000000, 99}};
    for (const Case& c : cases) {
        ASSERT_TRUE(handle(sp::stat(4, 7, c.experience)));
        EXPECT_EQ(client().skillBaseLevels()[4], c.base) << c.experience;
        EXPECT_EQ(client().skillExperience()[4], c.experience);
        // The level sent by the server, 7, is kept as it is and is independent of the base level
        // worked out from the experience.
        EXPECT_EQ(client().skillLevels()[4], 7);
    }
    EXPECT_EQ(values().statRing.ids[0], 4);
    // Ids 25 and 255 lie outside the skills: their packets are accepted, but the ring must not
    // move from this count.
    const std::int32_t pushed = values().statRing.count;
    ASSERT_TRUE(handle(sp::stat(25, 7, 100)));
    ASSERT_TRUE(handle(sp::stat(255, 7, 100)));
    EXPECT_EQ(values().statRing.count, pushed);
}

TEST_F(ValuePackets, TimersValuesAndChatSettings) {
    ASSERT_TRUE(handle(sp::countdown(100)));
    // The countdown is stored at 30 times the value sent: 100 becomes 3000.
    EXPECT_EQ(values().countdown, 3000);
    ASSERT_TRUE(handle(sp::value56(2500)));
    EXPECT_EQ(values().value56, 2500);
    ASSERT_TRUE(handle(sp::value27(-3)));
    EXPECT_EQ(values().value27, -3);
    ASSERT_TRUE(handle(sp::chatSettings(1, 2)));
    ASSERT_TRUE(handle(sp::chatSetting2(3)));
    // The first packet fills entries 0 and 2, the second entry 1. A value of 3 is not taken over
    // and leaves -1 there, while the 2 sent next is stored unchanged.
    EXPECT_EQ(values().chatSettings, (std::array<std::int32_t, 3>{1, -1, 2}));
    ASSERT_TRUE(handle(sp::chatSetting2(2)));
    EXPECT_EQ(values().chatSettings[1], 2);
    EXPECT_FALSE(handle({4, {1}}));
}

TEST_F(ValuePackets, RunScriptReadsArgumentsInReverse) {
    // "is": a string, then an int, then the script id.
    const auto packet = sp::runScript(77, {{false, 5, {}}, {true, 0, "text"}});
    Buffer body(packet.second.size());
    body.appendBytes(packet.second.data(), packet.second.size());
    // Appending leaves the position at the end of the data, so it goes back to 0 before the body
    // is read.
    body.setPosition(0);
    EXPECT_EQ(body.readString(), "is");
    EXPECT_EQ(body.readString(), "text");
    EXPECT_EQ(body.readInt(), 5);
    EXPECT_EQ(body.readInt(), 77);
    EXPECT_TRUE(handle(packet));
    // A signature longer than the body overruns it.
    EXPECT_FALSE(handle({94, {'i', 'i', 's', 0, 0, 0, 0, 1}}));
}

// Adds typed-variable definitions to the packet fixture. The codecs are set up before the defaults
// and destroyed after them, and the base teardown runs last, so the steps undo each other in
// reverse order.
class TypedVariables : public ValuePackets {
protected:
    void SetUp() override {
        ValuePackets::SetUp();
        initVarTypeCodecs();
        initVarTypeDefaults();
        // Files 1 and 2 give a value type, 0 for an int and 36 for text. File 3 has an opcode that
        // is refused, and file 4 has a name but no type, so each way a definition can fail to give
        // a type has its own id.
        archive = std::make_unique<mrth::test::InMemoryArchive>(
            std::vector<mrth::test::ConfigFile>{{ConfigGroups::TypedVariable, 1, {1, 0}},
                                                {ConfigGroups::TypedVariable, 2, {1, 36}},
                                                {ConfigGroups::TypedVariable, 3, {3, 0}},
                                                {ConfigGroups::TypedVariable, 4, {10, 'n', 0}}},
            2, ArchiveOptions{});
        (void)archive->archive().requestAll();
        client().setTypedVarDefinitions(std::make_unique<TypedVarDefinitions>(
            &archive->archive(), ConfigGroups::TypedVariable));
    }
    void TearDown() override {
        destroyVarTypeDefaults();
        destroyVarTypeCodecs();
        ValuePackets::TearDown();
    }
    std::unique_ptr<mrth::test::InMemoryArchive> archive;
};

TEST_F(TypedVariables, DefinitionsAndCodecs) {
    TypedVarDefinitions definitions(&archive->archive(), ConfigGroups::TypedVariable);
    const auto intVar = definitions.load(1);
    ASSERT_TRUE(intVar);
    ASSERT_NE(intVar->type, nullptr);
    EXPECT_EQ(intVar->type->m_id, 0);
    EXPECT_FALSE(definitions.load(3));  // opcode 3 refused
    EXPECT_FALSE(definitions.load(9));  // no file
    const auto named = definitions.load(4);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name, "n");
    // A definition can load and still have no type; its values then cannot be decoded.
    EXPECT_EQ(named->type, nullptr);

    ASSERT_TRUE(handle(sp::typedVar(1, sp::typedIntValue(-77))));
    ASSERT_TRUE(handle(sp::typedVar(2, sp::typedTextValue("words"))));
    ASSERT_NE(client().typedVars(), nullptr);
    EXPECT_EQ(client().typedVars()->readInt(1), -77);
    const TypedValue* text = client().typedVars()->find(2);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->textValue(), nullptr);
    EXPECT_EQ(text->textValue()->view(), "words");
    // The variables that scripts see give the same values as the store, for the int and for the
    // text.
    EXPECT_EQ(client().serverVars().at(1).Integer(), -77);
    EXPECT_EQ(client().serverVars().at(2).Text(), "words");

    // A refused definition gives id -1 and reads nothing more.
    ASSERT_TRUE(handle(sp::typedVar(3, sp::typedIntValue(5))));
    EXPECT_NE(client().typedVars()->find(-1), nullptr);
    // Variables 1 and 2 took the first two places, so the refused one is third, recorded as -1 and
    // not as the 3 that was sent.
    EXPECT_EQ(values().typedVarRing.ids[2], -1);
    // A value cut short refuses the packet.
    EXPECT_FALSE(handle(sp::typedVar(1, {0, 1})));

    // Dropping removes the whole store, so typedVars is null until the create packet makes a new
    // one; callers have to allow for that.
    ASSERT_TRUE(handle(sp::dropTypedVars()));
    EXPECT_EQ(client().typedVars(), nullptr);
    ASSERT_TRUE(handle(sp::createTypedVars()));
    EXPECT_NE(client().typedVars(), nullptr);
}

TEST_F(TypedVariables, ReadValueTakesTheIdThenItsValue) {
    TypedVarDefinitions definitions(&archive->archive(), ConfigGroups::TypedVariable);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> body;
        std::int32_t id;
        std::int32_t requestedId;
        std::int32_t status;
        std::uint64_t readTo;
    };
    // The last column is where reading must stop. A good int takes 2 bytes of id and 4 of value,
    // ending at 6. When the definition gives no type, reading ends after the id at 2, with status
    // 1000 and the sent id kept in requestedId. A cut id moves nothing and reports no status.
    const Case cases[] = {
        {"an int variable", sp::typedVar(1, sp::typedIntValue(-77)).second, 1, 1, 0, 6},
        {"a refused definition", sp::typedVar(3, sp::typedIntValue(5)).second, -1, 3, 1000, 2},
        {"no definition file", sp::typedVar(9, sp::typedIntValue(5)).second, -1, 9, 1000, 2},
        {"no value type", sp::typedVar(4, sp::typedIntValue(5)).second, -1, 4, 1000, 2},
        {"the id cut short", {0}, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer packet(c.body.size());
        packet.appendBytes(c.body.data(), c.body.size());
        packet.setPosition(0);
        const TypedVarDefinitions::Result result = definitions.readValue(packet);
        EXPECT_EQ(result.id, c.id);
        EXPECT_EQ(result.requestedId, c.requestedId);
        EXPECT_EQ(result.errorStatus, c.status);
        // The group was fully requested in SetUp, so a definition that fails here is a final
        // answer and not one still loading.
        EXPECT_FALSE(result.pending);
        EXPECT_EQ(packet.position(), c.readTo);
        if (c.id == 1) {
            ASSERT_NE(result.value.intValue(), nullptr);
            EXPECT_EQ(*result.value.intValue(), -77);
        }
    }
}

TEST_F(TypedVariables, ThirtyThreePacketsWrapTheRing) {
    for (int i = 0; i < 33; ++i)
        ASSERT_TRUE(handle(sp::typedVar(i == 32 ? 2 : 1,
                                        i == 32 ? sp::typedTextValue("x") : sp::typedIntValue(i))));
    // The count is not capped at the ring's size. Packets 1 to 32 fill places 0 to 31 with
    // variable 1, and the 33rd, for variable 2, lands on 32 mod 32 = 0; place 1 keeps its old
    // entry.
    EXPECT_EQ(values().typedVarRing.count, 33);
    EXPECT_EQ(values().typedVarRing.ids[0], 2);
    EXPECT_EQ(values().typedVarRing.ids[1], 1);
}

TEST_F(TypedVariables, PendingDefinitionsApplyInArrivalOrder) {
    // A fresh archive whose group is held answers Pending.
    auto held = std::make_unique<mrth::test::InMemoryArchive>(
        std::vector<mrth::test::ConfigFile>{{ConfigGroups::TypedVariable, 1, {1, 0}}}, 2,
        ArchiveOptions{});
    held->hold(ConfigGroups::TypedVariable);
    client().setTypedVarDefinitions(
        std::make_unique<TypedVarDefinitions>(&held->archive(), ConfigGroups::TypedVariable));
    // A value whose definition is still loading counts as accepted: it is kept for later, and
    // neither the store nor the ring is touched.
    ASSERT_TRUE(handle(sp::typedVar(1, sp::typedIntValue(10))));
    ASSERT_TRUE(handle(sp::typedVar(1, sp::typedIntValue(20))));
    EXPECT_EQ(values().pendingTypedValues.size(), 2u);
    EXPECT_EQ(values().typedVarRing.count, 0);
    // A cycle with the group still held must keep both values, not drop them.
    client().beginLoggedInCycle();
    EXPECT_EQ(values().pendingTypedValues.size(), 2u);
    held->release(ConfigGroups::TypedVariable);
    // Loading may take more than one cycle after the release, so up to three are allowed before
    // the check.
    for (int cycle = 0; cycle < 3 && !values().pendingTypedValues.empty(); ++cycle)
        client().beginLoggedInCycle();
    EXPECT_TRUE(values().pendingTypedValues.empty());
    // Reading 20 shows the order: 10 was applied first and then overwritten. Reversed, the older
    // value would win. Both still count as changes in the ring.
    EXPECT_EQ(client().typedVars()->readInt(1), 20);
    EXPECT_EQ(values().typedVarRing.count, 2);
    // Later values of the id no longer wait.
    ASSERT_TRUE(handle(sp::typedVar(1, sp::typedIntValue(30))));
    EXPECT_EQ(client().typedVars()->readInt(1), 30);
}

}  // namespace
}  // namespace mrth::tarnwick
