// Ops 7100-7122 and 7450-7464 through assembled scripts over a real menu
// and a recorded world: entry reads and picks on the selected and on an
// indexed entry, the tile items, the category modes and the menu-on-click
// flag.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptWorldOpsTestSupport.h"
#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"

namespace mrth::tarnwick {
namespace {

using MenuRig = test::WorldOpsRig;

MiniMenuTarget TaggedTarget(std::int32_t kind, std::int32_t sceneKind, std::int32_t x,
                            std::int32_t y, std::uint32_t id, const char* text) {
    // The target's kind and the kind inside the tag are separate numbers, so callers pass both.
    // Tags are made on level 1, which has to agree with the world level the fixture sets for tile
    // reads to match.
    MiniMenuTarget target;
    target.kind = kind;
    target.text = text;
    // Locations have their own encoding, which also carries the 3 that a pick later hands on as
    // the layer of the active location.
    target.tag =
        static_cast<std::int64_t>(sceneKind == SceneObjectTag::Location
                                      ? SceneObjectTag::makeLocation(x, y, 1, false, id, 3)
                                      : SceneObjectTag::make(x, y, 1, sceneKind, false, id));
    return target;
}

MiniMenuTarget WalkTarget() {
    // No tag is set, so a tile read on such an entry has no position of its own and falls back to
    // the hovered tile.
    MiniMenuTarget walk;
    walk.kind = MiniMenuTarget::Tile;
    return walk;
}

// The test framework builds a new fixture for each test, so changes to the world, the menu or the
// VM don't leak between tests. The members below the constructor have initialisers that run before
// its body, which is why the body can already use item and component.
class ScriptMenuEntryOpsTest : public ::testing::Test {
protected:
    // Entries 0 walk, 1 NPC 5, 2 location 1500, 3 ground item 995 x 40,
    // 4 player 9, 5 a component; the default entry is the component's.
    ScriptMenuEntryOpsTest() {
        RecordedWorld& world = rig.world;
        world.level = 1;
        world.npcs[5] = {"Guard", nullptr, -1, {}, {}, 0};
        // The world shares the fixture's own item object, so a pick can be checked for the very
        // same object and not just for equal numbers.
        world.items[{1, 12, 13}] = {item};
        world.hovered = {60, 61};

        world.addEntry("Walk here", WalkTarget());
        world.addEntry("Talk-to",
                       TaggedTarget(MiniMenuTarget::Npc, SceneObjectTag::Npc, 10, 20, 5, "Guard"),
                       MiniMenu::OpCustomNpc);
        world.addEntry(
            "Open",
            TaggedTarget(MiniMenuTarget::Location, SceneObjectTag::Location, 30, 31, 1500, "Door"),
            MiniMenu::OpCustomLocation);
        // The tag holds just the tile, with id 0; the item's id and quantity travel on the target.
        // Op 7455 needs both to find the item again on that tile.
        MiniMenuTarget coins = TaggedTarget(MiniMenuTarget::GroundItem, SceneObjectTag::GroundItems,
                                            12, 13, 0, "Coins");
        coins.itemId = 995;
        coins.itemQuantity = 40;
        world.addEntry("Take", coins, MiniMenu::OpCustomGroundItem);
        world.addEntry(
            "Follow",
            TaggedTarget(MiniMenuTarget::Player, SceneObjectTag::Player, 50, 51, 9, "Ann"),
            MiniMenu::OpCustomPlayer);
        MiniMenuTarget button;
        button.kind = MiniMenuTarget::ComponentKind;
        button.component = component;
        button.componentState = 2;
        // Added last, which makes it the default entry that the ops without an index read.
        world.addEntry("Press", button, 24, 4, 0x20003);
    }

    std::vector<std::int32_t> ints(const std::string& lines) {
        // Each run starts with empty result stacks, so one test can call this repeatedly and
        // compare just the newest pushes. A script that fails is reported here, but the test goes
        // on with whatever was pushed.
        rig.runLines(lines);
        EXPECT_EQ(rig.vm.status.Code(), 0) << rig.vm.status.Message();
        return rig.ints();
    }

    using RecordedWorld = test::RecordedWorld;
    MenuRig rig;
    std::shared_ptr<ScriptGroundItem> item =
        std::make_shared<ScriptGroundItem>(ScriptGroundItem{995, 40, 0, 0, 0, false});
    ComponentHandle component = std::make_shared<Component>(0x20003);
};

TEST_F(ScriptMenuEntryOpsTest, IndexedEntryReadsAndPicks) {
    const std::int32_t hoveredTile = MenuRig::local(1, 60, 61);
    // The four ops 7453 to 7456 each accept one kind of entry and push 0 for the others. Entries 0
    // and 5 carry no tile, so 7457 gives the hovered one for them. An index outside the menu gives
    // 0 from each op, even where 0 is also a normal answer.
    const struct {
        std::int32_t opcode;
        std::vector<std::int32_t> byEntry;  // entries 0-5, then index 6 and -1
    } rows[] = {
        {7451, {1, 2, 3, 4, 6, 7, 0, 0}},
        {7453, {0, 1, 0, 0, 0, 0, 0, 0}},
        {7454, {0, 0, 1, 0, 0, 0, 0, 0}},
        {7455, {0, 0, 0, 1, 0, 0, 0, 0}},
        {7456, {0, 0, 0, 0, 1, 0, 0, 0}},
        {7457,
         {hoveredTile, MenuRig::local(1, 10, 20), MenuRig::local(1, 30, 31),
          MenuRig::local(1, 12, 13), MenuRig::local(1, 50, 51), hoveredTile, 0, 0}},
        {7458, {0, 0, 0, 995, 0, 0, 0, 0}},
        {7459, {0, 0, 0, 0, 0, 1, 0, 0}},
    };
    for (const auto& row : rows) {
        // Index 6 is one past the last entry and -1 lies before the first. The rig is shared by
        // the whole loop, so a pick that succeeded on an early entry must survive the refused
        // picks after it. The checks below depend on that: NPC 5 is picked on entry 1 and is still
        // active after entries 2 to 5 were refused.
        for (std::int32_t n = 0; n < 8; ++n) {
            const std::int32_t index = n < 7 ? n : -1;
            SCOPED_TRACE(std::to_string(row.opcode) + " on " + std::to_string(index));
            EXPECT_EQ(ints(MenuRig::pushInt(index) + MenuRig::op(row.opcode)),
                      std::vector<std::int32_t>{row.byEntry[static_cast<std::size_t>(n)]});
        }
    }
    // What the successful picks left.
    EXPECT_EQ(rig.vm.activeNpc, 5);
    EXPECT_EQ(rig.vm.activeLoc.m_x, 30);
    EXPECT_EQ(rig.vm.activeLoc.m_y, 31);
    EXPECT_EQ(rig.vm.activeLoc.m_plane, 1);
    EXPECT_EQ(rig.vm.activeLoc.m_layer, 3);
    // Stops the test on an empty type, because the next line dereferences it.
    ASSERT_TRUE(rig.vm.activeLoc.m_type);
    EXPECT_EQ(rig.vm.activeLoc.m_type->m_id, 1500);
    EXPECT_EQ(rig.vm.activePlayer, 9);
    EXPECT_EQ(rig.vm.activeGroundItemCoord, MenuRig::local(1, 12, 13));
    EXPECT_EQ(rig.vm.activeGroundItem.lock(), item);

    // An index outside the menu still pushes two strings, both empty, so a script can pop the same
    // number either way.
    rig.runLines(MenuRig::pushInt(2) + MenuRig::op(7452) + MenuRig::pushInt(9) + MenuRig::op(7452));
    EXPECT_EQ(rig.strings(), (std::vector<std::string>{"Open", "Door", "", ""}));
}

TEST_F(ScriptMenuEntryOpsTest, PickedUpItemMovesTheActiveTileWithAnEmptyReference) {
    // Starts from another tile with a live item, so both the moved tile and the emptied reference
    // show up as changes.
    rig.vm.setActiveGroundItem(MenuRig::local(0, 1, 1), item);
    // The fixture still owns the item, so it stays alive. The reference found expired below was
    // therefore cleared by the pick and did not merely lose its object.
    rig.world.items.clear();
    EXPECT_EQ(ints(MenuRig::pushInt(3) + MenuRig::op(7455)), std::vector<std::int32_t>{0});
    EXPECT_EQ(rig.vm.activeGroundItemCoord, MenuRig::local(1, 12, 13));
    EXPECT_TRUE(rig.vm.activeGroundItem.expired());
    // Same id, another quantity: no match either.
    rig.world.items[{1, 12, 13}] = {
        std::make_shared<ScriptGroundItem>(ScriptGroundItem{995, 41, 0, 0, 0, false})};
    EXPECT_EQ(ints(MenuRig::pushInt(3) + MenuRig::op(7455)), std::vector<std::int32_t>{0});
}

TEST_F(ScriptMenuEntryOpsTest, ComponentPickEmptiesSlotZeroFirst) {
    // Has the same id as the fixture's component but is a different object, so the pointer
    // comparison at the end of the loop tells them apart.
    const ComponentHandle other = std::make_shared<Component>(0x20003);
    // The refused cases must leave the slot empty, not holding what was there before. An expired
    // reference gets a second chance through a lookup by id, and the pick succeeds if that finds a
    // component.
    const struct {
        const char* name;
        std::int32_t index;
        bool expire;
        bool byId;
        std::int32_t pushed;
    } cases[] = {
        {"kind 2", 1, false, false, 0},
        {"bad index", 40, false, false, 0},
        {"live reference", 5, false, false, 1},
        {"expired, found again by id", 5, true, true, 1},
        {"expired, not found", 5, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For the expiring cases this variable is the sole owner of a new component, so resetting
        // it further down destroys the object while the menu entry still refers to it.
        ComponentHandle held = c.expire ? std::make_shared<Component>(0x20003) : component;
        MiniMenuTarget button;
        button.kind = MiniMenuTarget::ComponentKind;
        button.component = held;
        button.componentState = 2;
        rig.world.menu.reset();
        rig.world.addEntry("Walk here", {});
        rig.world.addEntry("Talk-to",
                           TaggedTarget(MiniMenuTarget::Npc, SceneObjectTag::Npc, 1, 1, 5, "Guard"),
                           MiniMenu::OpCustomNpc);
        // Fillers that put the component at index 5, the index the cases use.
        for (int i = 2; i < 5; ++i) rig.world.addEntry("Walk here", {});
        rig.world.addEntry("Press", button, 24, 4, 0x20003);
        if (c.expire) held.reset();
        rig.host.componentsById.clear();
        if (c.byId) rig.host.componentsById[0x20003] = component;
        rig.vm.activeComponents[0] = other;
        EXPECT_EQ(ints(MenuRig::pushInt(c.index) + MenuRig::op(7459)),
                  std::vector<std::int32_t>{c.pushed});
        EXPECT_EQ(rig.vm.activeComponents[0], c.pushed != 0 ? component : nullptr);
    }
}

TEST_F(ScriptMenuEntryOpsTest, SelectedEntryCountAndDefaultIndex) {
    // The default entry is the last: the component.
    EXPECT_EQ(ints(MenuRig::op(7100) + MenuRig::op(7108) + MenuRig::op(7110) + MenuRig::op(7450) +
                   MenuRig::op(7460) + MenuRig::op(7109)),
              (std::vector<std::int32_t>{7, 0, 5, 6, 5, 1}));
    // The component's entry has no target text, so the second string is empty.
    rig.runLines(MenuRig::op(7101));
    EXPECT_EQ(rig.strings(), (std::vector<std::string>{"Press", ""}));

    // 7110 with no entries and with one entry both push 0.
    rig.world.menu.reset();
    EXPECT_EQ(ints(MenuRig::op(7110) + MenuRig::op(7450) + MenuRig::op(7100) + MenuRig::op(7106)),
              (std::vector<std::int32_t>{0, 0, 0, 0}));
    rig.world.addEntry("Walk here", WalkTarget());
    EXPECT_EQ(ints(MenuRig::op(7110) + MenuRig::op(7100) + MenuRig::op(7106) + MenuRig::op(7107)),
              (std::vector<std::int32_t>{0, 1, MenuRig::local(1, 60, 61), 0}));
    // Moving the hovered tile after the entry was added changes the answer, so the tile is read
    // when the op runs and isn't stored with the entry.
    rig.world.hovered = {70, 2};
    EXPECT_EQ(ints(MenuRig::op(7106)), std::vector<std::int32_t>{MenuRig::local(1, 70, 2)});
}

TEST_F(ScriptMenuEntryOpsTest, TileItems) {
    // The pile now holds two items: index 0 is the fixture's 995 x 40 and index 1 is this one.
    rig.world.items[{1, 12, 13}].push_back(
        std::make_shared<ScriptGroundItem>(ScriptGroundItem{4151, 1, 0, 0, 0, false}));
    const std::int32_t pile = MenuRig::local(1, 12, 13);
    const std::int32_t empty = MenuRig::local(1, 12, 14);
    // A tile outside the scene must act like an empty one: no items, id -1, quantity 0.
    const std::int32_t outside = MenuRig::local(1, 104, 13);
    // An index past the pile or below zero is answered, not failed. A missing id is -1 and a
    // missing quantity is 0, so scripts can't use one test for both.
    const struct {
        const char* name;
        std::string lines;
        std::vector<std::int32_t> pushed;
    } cases[] = {
        {"counts",
         MenuRig::pushInt(pile) + MenuRig::op(7120) + MenuRig::pushInt(empty) + MenuRig::op(7120) +
             MenuRig::pushInt(outside) + MenuRig::op(7120),
         {2, 0, 0}},
        {"ids",
         MenuRig::pushInt(pile) + MenuRig::pushInt(1) + MenuRig::op(7121) + MenuRig::pushInt(pile) +
             MenuRig::pushInt(2) + MenuRig::op(7121) + MenuRig::pushInt(empty) +
             MenuRig::pushInt(0) + MenuRig::op(7121) + MenuRig::pushInt(outside) +
             MenuRig::pushInt(0) + MenuRig::op(7121),
         {4151, -1, -1, -1}},
        {"quantities",
         MenuRig::pushInt(pile) + MenuRig::pushInt(0) + MenuRig::op(7122) + MenuRig::pushInt(pile) +
             MenuRig::pushInt(-1) + MenuRig::op(7122) + MenuRig::pushInt(outside) +
             MenuRig::pushInt(0) + MenuRig::op(7122),
         {40, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ints(c.lines), c.pushed);
    }
}

TEST_F(ScriptMenuEntryOpsTest, CategoryModesAndMenuOnClick) {
    rig.world.menu.reset();
    // Returns whether the menu accepted the entry, which is how the effect of a category mode is
    // seen here.
    const auto addTileCustom = [&] {
        return rig.world.menu.add("Mark", {}, MiniMenu::OpCustomTile, false, 0, 0, 0, 0);
    };
    // Categories outside 0..9 are ignored: tile customs stay Shift-only.
    (void)ints(MenuRig::pushInt(10) + MenuRig::pushInt(0) + MenuRig::op(7461) +
               MenuRig::pushInt(-1) + MenuRig::pushInt(0) + MenuRig::op(7461));
    // A refused entry is not stored, so the first accepted one below becomes entry 0.
    EXPECT_FALSE(addTileCustom());
    (void)ints(MenuRig::pushInt(5) + MenuRig::pushInt(0) + MenuRig::op(7461));
    // Mode 0 set through 7461 lets tile customs in without Shift. The rest of the test builds on
    // this setting.
    EXPECT_TRUE(addTileCustom());
    (void)ints(MenuRig::pushInt(5) + MenuRig::pushInt(1) + MenuRig::op(7464));
    EXPECT_TRUE(addTileCustom());
    // Entry 1 is the second accepted one. The lowering shows as a base added to its opcode, so
    // code that compares opcodes must allow for both forms.
    EXPECT_EQ(rig.world.menu.entry(1).opcode, MiniMenu::OpCustomTile + MiniMenu::LoweredOpcodeBase);
    (void)ints(MenuRig::pushInt(5) + MenuRig::pushInt(0) + MenuRig::op(7462));
    EXPECT_FALSE(addTileCustom());

    // Just the value 1 turns the flag on. The 2 follows a 1, so it must switch the flag off and
    // not leave it as it was; the last 1 shows that it can come back on.
    for (const std::int32_t value : {1, 2, 0, 1}) {
        SCOPED_TRACE(value);
        (void)ints(MenuRig::pushInt(value) + MenuRig::op(7463));
        EXPECT_EQ(rig.world.openMenuOnClick, value == 1);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
