// Ops 6700-6999 through assembled scripts over a recorded world: custom
// entries, the active NPC, location, ground item and player, their
// definitions and the failures that stop a run.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptWorldOpsTestSupport.h"
#include "core/MarkupText.h"
#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/interface/MiniMenuText.h"

namespace mrth::tarnwick {
namespace {

using Rig = test::WorldOpsRig;

// Stores the definition under definitionKey(id), where getNpcType(id) finds it, so this has to run
// before a test asks for the type. Everything but id, name, level and transforms is the same for
// each NPC type put here.
void PutNpcType(std::int32_t id, const char* name, std::int32_t level,
                std::vector<std::int32_t> transforms = {}) {
    auto type = std::make_shared<NpcType>();
    type->m_id = id;
    type->m_name = name;
    type->m_combatLevel = level;
    // Ops count options from 1: option 2 is the Attack entry at index 1, with markup to strip, and
    // option 5 is Examine at index 4.
    type->m_actions = {"Talk-to", "<col=ff0000>Attack</col>", "", "", "Examine"};
    type->m_transforms.m_ids = std::move(transforms);
    // The lists differ in length on purpose of the 6764 cases: index 0 gives 40 and 7, index 1
    // gives 41 and -1 because there is no second sprite index, and index 2 gives -1 twice.
    type->m_headIconArchiveIds = {40, 41};
    type->m_headIconSpriteIndexes = {7};
    npcTypeStore().cache().insert(std::shared_ptr<const NpcType>(std::move(type)),
                                  definitionKey(id));
}

// Sizes differ from each other, so 6810 (2) and 6811 (3) cannot be swapped unnoticed. The
// transforms follow from the id: 1500 gets 1501 and 1502, and 6808 with index 1 must push 1502.
void PutLocType(std::int32_t id, const char* name) {
    auto type = std::make_shared<LocType>();
    type->m_id = id;
    type->m_name = name;
    type->m_sizeX = 2;
    type->m_sizeY = 3;
    type->m_actions = {"Open", "", "", "", "<u>Look</u>"};
    type->m_transforms.m_ids = {id + 1, id + 2};
    locTypeStore().cache().insert(std::shared_ptr<const LocType>(std::move(type)),
                                  definitionKey(id));
}

// Only the third ground option has text, so option 3 is the one the item ops can read back as
// Take, with or without its markup.
void PutObjType(std::int32_t id, const char* name) {
    auto type = std::make_shared<ObjType>();
    type->m_id = id;
    type->m_name = name;
    type->m_groundActions = {"", "", "<b>Take</b>", "", ""};
    objTypeStore().cache().insert(std::shared_ptr<const ObjType>(std::move(type)),
                                  definitionKey(id));
}

// Fills the stores and the recorded world before each test; gtest builds a new fixture per TEST_F,
// so changes made by one test do not reach the next. The definitions go in first because the NPC
// actors take their types from getNpcType.
class ScriptWorldObjectOpsTest : public ::testing::Test {
protected:
    ScriptWorldObjectOpsTest() {
        // Only 301 of the three transforms gets a definition. 6763 pushes ids, so 303 is still a
        // valid answer for the last variant.
        PutNpcType(300, "<col=ffff00>Guard</col>", 21, {301, 302, 303});
        PutNpcType(301, "Captain", 40);
        PutLocType(1500, "Door");
        PutObjType(995, "<i>Coins</i>");
        RecordedWorld& world = rig.world;
        // NPC in slot 5 with add-time id 77 and a path of two local tiles. Slots 4 and 7 stay
        // empty, and the tests use them as the missing NPC.
        world.npcs[5] = {"Guard", getNpcType(300), 77, {{10, 20}, {11, 20}}, {}, 0};
        world.npcs[6] = {"Captain", getNpcType(301), 0, {}, {}, 0};
        world.players[9] = {"Ann", nullptr, -1, {{50, 51}}, {}, 0};
        // Path steps hold no level, so the expected step coordinates carry this one.
        world.level = 1;
    }

    // One script and all it must leave behind. Integers and strings are compared as separate
    // lists, so a case checks the order within each list but not between the two.
    struct Case {
        const char* name;
        std::string lines;
        std::vector<std::int32_t> ints;
        std::vector<std::string> strings;
    };
    // Runs each case on the given active NPC and player; none may fail.
    void runCases(const std::vector<Case>& cases, std::int32_t npc, std::int32_t player) {
        // Uses EXPECT checks, so a failing case does not keep the later ones from running; the
        // trace names the case.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Set anew for each case because ops such as 6758 and 6901 change the active slots.
            // The active location and ground item are left alone, so a pick made before runCases
            // holds for all its cases.
            rig.vm.activeNpc = npc;
            rig.vm.activePlayer = player;
            rig.runLines(c.lines);
            EXPECT_EQ(rig.vm.status.Code(), 0) << rig.vm.status.Message();
            EXPECT_EQ(rig.ints(), c.ints);
            EXPECT_EQ(rig.strings(), c.strings);
        }
    }

    using RecordedWorld = test::RecordedWorld;
    // Its destructor empties the definition stores, which ends the life of what the constructor
    // put there.
    Rig rig;
};

// Reads slot 5 through the active NPC and the definitions by type id. For step 1 the path tile
// (11, 20) becomes x 3147, y 3220 at level 1; steps -1 and 2 lie outside the two-step path and
// give -1.
TEST_F(ScriptWorldObjectOpsTest, ActiveNpcReadsAndDefinitions) {
    const std::int32_t step1 = Rig::local(1, 11, 20);
    // The uid packs the type id above the slot: 300 * 65536 + 5 = 19660805. In 6759 to 6762 the
    // last integer pushed is the markup flag, where 0 strips tags. In 6763 an index past the end
    // takes the last transform, so 99 gives 303, and a type without transforms gives its own id.
    runCases(
        {
            {"name", Rig::op(6750), {}, {"Guard"}},
            {"uid", Rig::op(6751), {300 * 65536 + 5}, {}},
            {"add-time id", Rig::op(6752), {77}, {}},
            {"type id", Rig::op(6753), {300}, {}},
            {"type name", Rig::pushInt(301) + Rig::op(6754), {}, {"Captain"}},
            {"steps", Rig::op(6755), {2}, {}},
            {"step 1", Rig::pushInt(1) + Rig::op(6756), {step1}, {}},
            {"step = count", Rig::pushInt(2) + Rig::op(6756), {-1}, {}},
            {"step -1", Rig::pushInt(-1) + Rig::op(6756), {-1}, {}},
            {"menu name", Rig::pushInt(1) + Rig::pushInt(1) + Rig::op(6759), {}, {"Guard (menu)"}},
            {"plain name", Rig::pushInt(0) + Rig::pushInt(1) + Rig::op(6759), {}, {"Guard"}},
            {"option kept",
             Rig::pushInt(2) + Rig::pushInt(1) + Rig::op(6760),
             {},
             {"<col=ff0000>Attack</col>"}},
            {"option stripped", Rig::pushInt(2) + Rig::pushInt(0) + Rig::op(6760), {}, {"Attack"}},
            {"type name stripped",
             Rig::pushInt(300) + Rig::pushInt(0) + Rig::pushInt(0) + Rig::op(6761),
             {},
             {"Guard"}},
            {"type name with level",
             Rig::pushInt(301) + Rig::pushInt(1) + Rig::pushInt(0) + Rig::op(6761),
             {},
             {StripMarkup(formatCombatLevelName("Captain", 40, 30))}},
            {"type option 5",
             Rig::pushInt(300) + Rig::pushInt(5) + Rig::pushInt(1) + Rig::op(6762),
             {},
             {"Examine"}},
            {"variant 0", Rig::pushInt(300) + Rig::pushInt(0) + Rig::op(6763), {301}, {}},
            {"variant 99 is the last",
             Rig::pushInt(300) + Rig::pushInt(99) + Rig::op(6763),
             {303},
             {}},
            {"no transforms", Rig::pushInt(301) + Rig::pushInt(1) + Rig::op(6763), {301}, {}},
            {"icons 0", Rig::pushInt(300) + Rig::pushInt(0) + Rig::op(6764), {40, 7}, {}},
            {"icons 1", Rig::pushInt(300) + Rig::pushInt(1) + Rig::op(6764), {41, -1}, {}},
            {"icons 2", Rig::pushInt(300) + Rig::pushInt(2) + Rig::op(6764), {-1, -1}, {}},
            {"level", Rig::pushInt(300) + Rig::op(6765), {21}, {}},
        },
        5, -1);
    // Without an active NPC: the fixed answers.
    runCases({{"none",
               Rig::op(6750) + Rig::op(6751) + Rig::op(6752) + Rig::op(6753) + Rig::op(6755) +
                   Rig::pushInt(0) + Rig::op(6756),
               {-1, -1, -1, -1, -1},
               {""}}},
             4, -1);
}

// 6758 takes a uid and succeeds only if the NPC in the low 16 bits' slot has the type in the high
// bits. Otherwise it pushes 0 and the active NPC stays.
TEST_F(ScriptWorldObjectOpsTest, NpcPicksAndOverheadText) {
    const struct {
        std::int32_t uid;
        std::int32_t pushed;
        std::int32_t active;
    } picks[] = {
        {301 << 16 | 6, 1, 6},
        {300 << 16 | 6, 0, 5},  // another type in slot 6: the old NPC stays
        {300 << 16 | 7, 0, 5},  // an empty slot
    };
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.uid);
        // Without this reset the first pick would leave slot 6 active, and the two failing picks
        // could not show that slot 5 is kept.
        rig.vm.activeNpc = 5;
        rig.runLines(Rig::pushInt(pick.uid) + Rig::op(6758));
        EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{pick.pushed});
        EXPECT_EQ(rig.vm.activeNpc, pick.active);
    }
    // 6757 takes the text first and the cycle count second, and writes both to the active NPC.
    rig.vm.activeNpc = 5;
    rig.runLines(Rig::pushText("Halt!") + Rig::pushInt(150) + Rig::op(6757));
    EXPECT_EQ(rig.world.npcs[5].overhead, "Halt!");
    EXPECT_EQ(rig.world.npcs[5].overheadCycles, 150);
}

// Adds and removes entries in one run, then looks at the menu's lists directly instead of reading
// them back by script.
TEST_F(ScriptWorldObjectOpsTest, CustomEntriesGoToTheirKindsList) {
    // The first integer is the entry's key within its list. The second 6700 with key 3 replaces
    // Count by Recount rather than adding a second entry, and 6709 with key 2 takes out what 6708
    // added under 2.
    rig.runLines(Rig::pushInt(3) + Rig::pushInt(30) + Rig::pushText("Count") + Rig::op(6700) +
                 Rig::pushInt(1) + Rig::pushInt(10) + Rig::pushText("Mark") + Rig::op(6706) +
                 Rig::pushInt(3) + Rig::pushInt(31) + Rig::pushText("Recount") + Rig::op(6700) +
                 Rig::pushInt(2) + Rig::pushInt(20) + Rig::pushText("Walk far") + Rig::op(6708) +
                 Rig::pushInt(2) + Rig::op(6709));
    // A stopped run would leave the lists half filled, so the test ends here instead of reporting
    // misleading list contents.
    ASSERT_EQ(rig.vm.status.Code(), 0) << rig.vm.status.Message();
    const auto& npcList = rig.world.menu.customEntries(MiniMenu::NpcList);
    // Must be an ASSERT: the lines below index entry 0, which an empty list does not have.
    ASSERT_EQ(npcList.size(), 1u);
    EXPECT_EQ(npcList[0].option, "Recount");
    EXPECT_EQ(npcList[0].value, 31);
    EXPECT_EQ(rig.world.menu.customEntries(MiniMenu::PlayerList).size(), 1u);
    EXPECT_TRUE(rig.world.menu.customEntries(MiniMenu::TileList).empty());
    EXPECT_TRUE(rig.world.menu.customEntries(MiniMenu::LocationList).empty());
}

TEST_F(ScriptWorldObjectOpsTest, LocationPickReadsAndDefinitions) {
    // The key is level, x, y and id; the value 2 is the layer that a successful pick must copy
    // into the active location.
    rig.world.locations[{1, 40, 41, 1500}] = 2;
    // A location with x 1, so that m_x tells afterwards whether a pick replaced it (40) or left it
    // (1).
    const LocRef before(0, 1, 1, 0, 0, getLocType(1500));
    const struct {
        std::int32_t coord;
        std::int32_t id;
        std::int32_t pushed;
    } picks[] = {
        {Rig::local(1, 40, 41), 1501, 0},  // another id on the tile
        {Rig::local(1, 40, 42), 1500, 0},  // another tile
        {Rig::local(1, 104, 41), 1500, 0},
        {Rig::local(1, 40, 41), 1500, 1},
    };
    // The successful pick has to stay last: the layer check and the cases below read the location
    // it leaves active.
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.pushed);
        rig.vm.activeLoc = before;
        rig.runLines(Rig::pushInt(pick.coord) + Rig::pushInt(pick.id) + Rig::op(6803));
        EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{pick.pushed});
        EXPECT_EQ(rig.vm.activeLoc.m_x, pick.pushed != 0 ? 40 : 1);
    }
    EXPECT_EQ(rig.vm.activeLoc.m_layer, 2);
    // Lifts each level by one from here on, so the location on level 1 must be reported by 6801 on
    // level 2.
    rig.world.bridgeLift = 1;
    runCases(
        {
            {"name", Rig::op(6800), {}, {"Door"}},
            {"coordinate on the bridge", Rig::op(6801), {Rig::local(2, 40, 41)}, {}},
            {"id", Rig::op(6802), {1500}, {}},
            {"name kept", Rig::pushInt(1) + Rig::op(6804), {}, {"Door"}},
            {"option stripped", Rig::pushInt(5) + Rig::pushInt(0) + Rig::op(6805), {}, {"Look"}},
            {"type option",
             Rig::pushInt(1500) + Rig::pushInt(1) + Rig::pushInt(1) + Rig::op(6807),
             {},
             {"Open"}},
            {"variant 1", Rig::pushInt(1500) + Rig::pushInt(1) + Rig::op(6808), {1502}, {}},
            {"type name", Rig::pushInt(1500) + Rig::op(6809), {}, {"Door"}},
            {"sizes", Rig::op(6810) + Rig::op(6811), {2, 3}, {}},
        },
        -1, -1);
    // With an empty location 6800 and 6802 give fixed answers, while 6804, 6805, 6810 and 6811
    // stop the run, as the failure test checks.
    rig.vm.activeLoc = LocRef();
    runCases({{"none", Rig::op(6800) + Rig::op(6802), {-1}, {""}}}, -1, -1);
}

// Follows one tile with two items of the same id through picks by index and by id, the timers, and
// the loss of the item.
TEST_F(ScriptWorldObjectOpsTest, GroundItemPicksTimersAndExpiry) {
    // The two cycles 130 and 160 give the limits at cycle 100: 6860 pushes 160 - 100 = 60 and 6861
    // pushes 130 - 100 = 30. The 7 is what 6863 reads.
    auto coins = std::make_shared<ScriptGroundItem>(ScriptGroundItem{995, 40, 130, 160, 7, false});
    auto kept = std::make_shared<ScriptGroundItem>(ScriptGroundItem{995, 2, 90, 50, 1, true});
    // The order matters: index 1 picks coins, while a search for id 995 meets kept first.
    rig.world.items[{1, 12, 13}] = {kept, coins};
    rig.world.cycle = 100;
    const std::int32_t tile = Rig::local(1, 12, 13);

    rig.runLines(Rig::pushInt(tile) + Rig::pushInt(1) + Rig::op(6859));
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{1});
    runCases(
        {
            {"name", Rig::op(6850), {}, {"<i>Coins</i>"}},
            {"coordinate", Rig::op(6851), {tile}, {}},
            {"id and quantity", Rig::op(6852) + Rig::op(6853), {995, 40}, {}},
            {"name stripped", Rig::pushInt(0) + Rig::op(6855), {}, {"Coins"}},
            {"option 3", Rig::pushInt(3) + Rig::pushInt(1) + Rig::op(6856), {}, {"<b>Take</b>"}},
            {"type option",
             Rig::pushInt(995) + Rig::pushInt(3) + Rig::pushInt(0) + Rig::op(6858),
             {},
             {"Take"}},
            {"type name",
             Rig::pushInt(995) + Rig::pushInt(1) + Rig::op(6857),
             {},
             {"<i>Coins</i>"}},
            {"limits", Rig::op(6860) + Rig::op(6861) + Rig::op(6862), {60, 30, 0}, {}},
            {"byte", Rig::op(6863), {7}, {}},
        },
        -1, -1);
    // Both cycles have passed at 200: the remaining times stop at 0 instead of going negative, and
    // 6862 turns to 1.
    rig.world.cycle = 200;
    runCases({{"limits passed", Rig::op(6860) + Rig::op(6861) + Rig::op(6862), {0, 0, 1}, {}}}, -1,
             -1);

    // By id: the first of the tile's list, whose flag byte is set.
    rig.runLines(Rig::pushInt(tile) + Rig::pushInt(995) + Rig::op(6854) + Rig::op(6853) +
                 Rig::op(6862));
    // The pick pushes 1, then quantity 2 shows that it is kept. 6862 gives 0 although cycles 90
    // and 50 are long past, because the item's flag is true.
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{1, 2, 0}));
    // Failed picks leave the active item.
    rig.runLines(Rig::pushInt(tile) + Rig::pushInt(2) + Rig::op(6859) + Rig::pushInt(tile) +
                 Rig::pushInt(4151) + Rig::op(6854) + Rig::pushInt(Rig::local(1, 12, 104)) +
                 Rig::pushInt(0) + Rig::op(6859) + Rig::op(6853));
    // Index 2 is past the two items, id 4151 is not on the tile and y 104 is outside the region,
    // so three zeros come first. The final 2 is the quantity of the item still active.
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{0, 0, 0, 2}));

    // The item leaves its tile: the weak reference reads as no item.
    rig.world.items.clear();
    // The test's own pointer would keep the item alive after the map is cleared, so both must go
    // before the reference expires.
    kept.reset();
    runCases({{"gone",
               Rig::op(6850) + Rig::op(6852) + Rig::op(6860) + Rig::op(6862) + Rig::op(6863),
               {-1, -1, -1, -1},
               {""}}},
             -1, -1);
}

// Covers the player side, where the active slot is 9, and the active coordinate, which belongs to
// the VM and not to an actor.
TEST_F(ScriptWorldObjectOpsTest, PlayersOptionsAndTheActiveCoordinate) {
    rig.world.menu.setPlayerOption(2, "<col=ff>Follow</col>", false);
    // World coordinates, not local ones: 6950 packs them as they are, without adding the region
    // base.
    rig.vm.setActiveCoord(1, 3200, 3300);
    // 6951 tests only the tile: level 3 is accepted while the current level is 1. Local x 103 is
    // the last one inside and 104 the first outside.
    runCases(
        {
            {"name", Rig::op(6900), {}, {"Ann"}},
            {"steps", Rig::op(6902), {1}, {}},
            {"step 0", Rig::pushInt(0) + Rig::op(6903), {Rig::local(1, 50, 51)}, {}},
            {"step = count", Rig::pushInt(1) + Rig::op(6903), {-1}, {}},
            {"slots", Rig::op(6904) + Rig::op(6905), {9, -1}, {}},
            {"option kept",
             Rig::pushInt(2) + Rig::pushInt(1) + Rig::op(6907),
             {},
             {"<col=ff>Follow</col>"}},
            {"option stripped", Rig::pushInt(2) + Rig::pushInt(0) + Rig::op(6907), {}, {"Follow"}},
            {"active coordinate", Rig::op(6950), {1 << 28 | 3200 << 14 | 3300}, {}},
            {"inside", Rig::pushInt(Rig::local(3, 103, 0)) + Rig::op(6951), {1}, {}},
            {"outside", Rig::pushInt(Rig::local(3, 104, 0)) + Rig::op(6951), {0}, {}},
        },
        -1, 9);
    // For an empty slot the player's step count is 0, where the NPC op 6755 gives -1.
    runCases({{"no player",
               Rig::op(6900) + Rig::op(6902) + Rig::pushInt(0) + Rig::op(6903),
               {0, -1},
               {""}}},
             -1, 4);

    // The local player: an empty slot pushes -1 and keeps the active one.
    for (const std::int32_t local : {-1, 4, 2048, 9}) {
        SCOPED_TRACE(local);
        rig.world.localPlayer = local;
        // Slot 3 is neither the local player nor 9, so a change of the active player shows in each
        // pass.
        rig.vm.activePlayer = 3;
        rig.runLines(Rig::op(6901));
        EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{local == 9 ? 1 : -1});
        EXPECT_EQ(rig.vm.activePlayer, local == 9 ? 9 : 3);
    }
    // Relies on the loop ending with 9, which leaves that player active for the overhead text.
    rig.runLines(Rig::pushText("Hi") + Rig::pushInt(80) + Rig::op(6906));
    EXPECT_EQ(rig.world.players[9].overhead, "Hi");
    EXPECT_EQ(rig.world.players[9].overheadCycles, 80);
}

// Each failure stops the run with code 1; only 6907 finishes its op and
// leaves the error trace.
TEST_F(ScriptWorldObjectOpsTest, FailuresStopTheRunWithCodeOne) {
    // The ops that take a type id (6762, 6807, 6858) fail on the option number alone; their
    // definitions exist.
    const struct {
        const char* name;
        std::string lines;
        bool traced;
    } cases[] = {
        {"6759 without an NPC", Rig::pushInt(1) + Rig::pushInt(1) + Rig::op(6759), false},
        {"6760 option 0", Rig::pushInt(0) + Rig::pushInt(1) + Rig::op(6760), false},
        {"6762 option 6", Rig::pushInt(300) + Rig::pushInt(6) + Rig::pushInt(1) + Rig::op(6762),
         false},
        {"6804 without a location", Rig::pushInt(1) + Rig::op(6804), false},
        {"6805 without a location", Rig::pushInt(1) + Rig::pushInt(1) + Rig::op(6805), false},
        {"6807 option 0", Rig::pushInt(1500) + Rig::pushInt(0) + Rig::pushInt(1) + Rig::op(6807),
         false},
        {"6810 without a location", Rig::op(6810), false},
        {"6811 without a location", Rig::op(6811), false},
        {"6855 without an item", Rig::pushInt(1) + Rig::op(6855), false},
        {"6856 without an item", Rig::pushInt(1) + Rig::pushInt(1) + Rig::op(6856), false},
        {"6858 option 6", Rig::pushInt(995) + Rig::pushInt(6) + Rig::pushInt(1) + Rig::op(6858),
         false},
        {"6907 option 9", Rig::pushInt(9) + Rig::pushInt(1) + Rig::op(6907), true},
        {"6907 option 0", Rig::pushInt(0) + Rig::pushInt(1) + Rig::op(6907), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The host is shared by all passes, so reports of an earlier case would be counted again.
        rig.host.reports.clear();
        rig.vm.activeNpc = 7;  // an empty slot
        // The extra push comes after the failing op: if the run went on, 42 would be left among
        // the integers.
        rig.runLines(c.lines + Rig::pushInt(42));
        EXPECT_EQ(rig.vm.status.Code(), 1);
        EXPECT_TRUE(rig.ints().empty());
        EXPECT_TRUE(rig.strings().empty());
        EXPECT_EQ(rig.host.reports.size(), c.traced ? 1u : 0u);
    }
    // The NPC exists: option 0 still stops the run.
    rig.vm.activeNpc = 5;
    // In the loop the NPC was missing too; here only the option number can cause the failure.
    rig.runLines(Rig::pushInt(0) + Rig::pushInt(1) + Rig::op(6760));
    EXPECT_EQ(rig.vm.status.Code(), 1);
}

// Mostly the numbers just outside each group, such as 6766 after the NPC ops and 6849 before the
// item ops. An unknown opcode gives code 2, distinct from code 1 of an op that fails.
TEST_F(ScriptWorldObjectOpsTest, OpcodesOutsideTheTablesAreUnknown) {
    for (const std::int32_t opcode :
         {6710, 6749, 6766, 6812, 6849, 6864, 6908, 6949, 6952, 7111, 7119, 7123, 7465}) {
        SCOPED_TRACE(opcode);
        rig.runLines(Rig::op(opcode));
        EXPECT_EQ(rig.vm.status.Code(), 2);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
