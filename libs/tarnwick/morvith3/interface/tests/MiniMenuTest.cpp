// The right-click menu: category modes, ordering, layout, target mode,
// custom entries, player options, region shift, the component entries,
// the target texts and the drawing through the recording toolkit.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "MenuTestFont.h"
#include "cachebuilder/FontWriter.h"
#include "menucard/MenuCard.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/MiniMenuText.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/FontGlyphs.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "testsupport/FileBytes.h"
#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::RecordingPixToolkit;
using mrth::test::ToolkitOp;

// Tests the menu from its list of entries to its pixels, against a host whose answers are public
// fields and whose log keeps the callbacks it records. Entries go in through add or from a
// component, pass the category modes, may be sorted so that the default ends up last, and get
// their places from layout, which must run before row positions mean anything. Entry 0 is the
// bottom row and the last entry the top one. The text helpers are tested without a menu, and the
// last test compares a whole drawn card with a stored image.
class MenuTestHost final : public MiniMenuHost {
public:
    bool isShiftHeld() const override { return shift; }
    Rect viewportBounds() const override { return viewport; }
    // A negative child asks for the component itself. An index past the children gives an empty
    // handle, and a null slot among the children comes back as null. If two components share an
    // id, the first in the list answers.
    ComponentHandle findComponent(std::int32_t id, std::int32_t child) override {
        for (const ComponentHandle& c : components) {
            if (c->id != id) continue;
            if (child < 0) return c;
            return child < static_cast<std::int32_t>(c->children.size())
                       ? c->children[static_cast<std::size_t>(child)]
                       : ComponentHandle();
        }
        return {};
    }
    // Logs only when the component has a listener of that kind, so the log shows which side of
    // target mode really had something to run. Every kind other than OnTargetEnter is written as
    // "leave".
    void runListenersNow(const ComponentHandle& component, Listener which) override {
        if (component->listener(which).empty()) return;
        log.push_back((which == Listener::OnTargetEnter ? "enter " : "leave ") +
                      std::to_string(component->id) + "/" + std::to_string(component->childIndex));
    }
    void markForRedraw(const Component& component) override {
        log.push_back("redraw " + std::to_string(component.id));
    }
    void requestHaptic(std::int32_t kind) override {
        log.push_back("haptic " + std::to_string(kind));
    }
    bool drawsHeader() const override { return header; }
    bool hapticOnHover() const override { return true; }
    bool isContinuePending() const override { return continuePending; }

    bool shift = false;
    bool header = true;
    bool continuePending = false;
    Rect viewport{0, 0, 765, 503};
    std::vector<ComponentHandle> components;
    std::vector<std::string> log;
};

class MiniMenuTest : public ::testing::Test {
protected:
    MiniMenuTest() : menu(host, MenuTestFont(), {}, 0) {}

    // Gives back the menu's own answer: false when the entry was refused by a mode, an unknown
    // opcode, an open menu or a full list.
    bool add(std::int32_t opcode, std::string_view option = "Do") {
        return menu.add(option, {}, opcode, false, 0, 0, 0, 0);
    }
    // Lists the opcodes as stored, after any lowering, from the bottom row up.
    std::vector<std::int32_t> opcodes() const {
        std::vector<std::int32_t> list;
        for (std::int32_t i = 0; i < menu.entryCount(); ++i) list.push_back(menu.entry(i).opcode);
        return list;
    }

    MenuTestHost host;
    MiniMenu menu;
};

TEST_F(MiniMenuTest, ModesDecideWhatIsShownAndLowered) {
    // Default modes: tile customs only with Shift (or forced), NPC customs always.
    EXPECT_FALSE(add(MiniMenu::OpCustomTile));
    EXPECT_TRUE(add(MiniMenu::OpCustomNpc));
    host.shift = true;
    EXPECT_TRUE(add(MiniMenu::OpCustomTile));
    host.shift = false;
    menu.setForceShift(true);
    EXPECT_TRUE(add(MiniMenu::OpCustomTile));
    menu.setForceShift(false);

    menu.reset();
    // The first number is a category, not an opcode. That is why opcode 9 is still accepted below
    // while category 9 is hidden.
    menu.setHideMode(9, 0);  // examine
    for (const std::int32_t examine : {1002, 1003, 1004}) EXPECT_FALSE(add(examine));
    EXPECT_TRUE(add(9));
    menu.setHideMode(9, 1);

    menu.reset();
    menu.setLowerMode(6, 1);  // players
    EXPECT_TRUE(add(44));
    EXPECT_TRUE(add(MiniMenu::OpCustomPlayer));
    EXPECT_TRUE(add(9));
    EXPECT_TRUE(menu.add("Lowered", {}, 10, true, 0, 0, 0, 0));
    // Lowering adds 2000: 44 becomes 2044, and entry 10, lowered by its own argument instead of by
    // the mode, becomes 2010. Opcode 9 is not a player action and stays as it is.
    EXPECT_EQ(opcodes(), (std::vector<std::int32_t>{2044, 3853, 9, 2010}));

    // Refused: an opcode outside the table, or while open.
    EXPECT_FALSE(add(7));
    EXPECT_FALSE(add(27));
    menu.setOpen(true);
    EXPECT_FALSE(add(9));
    // The three refused calls left the list alone: still the four entries from before.
    EXPECT_EQ(menu.entryCount(), 4);
}

TEST_F(MiniMenuTest, CancelAndTheAttackModesStoreOnlyValidValues) {
    add(9);
    add(23);
    // Drops both entries above and leaves the single Cancel entry.
    menu.resetToCancel();
    ASSERT_EQ(menu.entryCount(), 1);
    EXPECT_EQ(menu.entry(0).option, "Cancel");
    EXPECT_EQ(menu.entry(0).opcode, MiniMenu::OpCancel);
    EXPECT_EQ(menu.entry(0).param1, -1);
    EXPECT_EQ(menu.rowText(0), "Cancel");
    EXPECT_EQ(menu.defaultIndex(), 0);
    menu.setHideMode(8, 0);  // cancel hidden
    // With its category hidden, Cancel is refused as well, so the menu ends up with no entries.
    menu.resetToCancel();
    EXPECT_EQ(menu.entryCount(), 0);
    EXPECT_EQ(menu.defaultIndex(), -1);
    // lastIndex gives 0 here, not -1, so it cannot tell an empty menu from one with a single
    // entry; defaultIndex can.
    EXPECT_EQ(menu.lastIndex(), 0);

    // Values 0 to 4 are kept for players, and what falls outside is stored as 0: 5, 7 and -1 all
    // give 0.
    const std::array<std::pair<std::int32_t, std::int32_t>, 5> players{
        {{0, 0}, {4, 4}, {5, 0}, {7, 0}, {-1, 0}}};
    for (const auto& [value, stored] : players) {
        menu.setVarCode18Mode(value);
        EXPECT_EQ(menu.attackModePlayer(), stored) << value;
    }
    // The range for NPCs ends one lower, so 4, valid for players, becomes 0 here.
    const std::array<std::pair<std::int32_t, std::int32_t>, 3> npcs{{{3, 3}, {4, 0}, {7, 0}}};
    for (const auto& [value, stored] : npcs) {
        menu.setVarCode22Mode(value);
        EXPECT_EQ(menu.attackModeNpc(), stored) << value;
    }
}

TEST_F(MiniMenuTest, OrderingLetsOrdinaryActionsWin) {
    struct Case {
        std::vector<std::int32_t> added;
        std::vector<std::int32_t> sorted;
    };
    // Opcodes above 1000 move to the front, which is the bottom of the menu, and both halves keep
    // the order in which they were added. In the first case 1003 drops below 23 and 9, so 9 stays
    // last and is the default.
    const Case cases[] = {
        {{23, 1003, 9}, {1003, 23, 9}},
        {{9, 10, 1006, 1002}, {1006, 1002, 9, 10}},
        {{2009, 23, 1007, 44}, {2009, 1007, 23, 44}},
        {{1000 + 6, 1001}, {1006, 1001}},
    };
    for (const Case& c : cases) {
        menu.reset();
        for (const std::int32_t opcode : c.added) {
            // The table gives opcodes as they are stored, but add takes the plain opcode and a
            // flag. 2009 is therefore added as 9 with lowering on.
            if (opcode >= MiniMenu::LoweredOpcodeBase)
                menu.add("Do", {}, opcode - MiniMenu::LoweredOpcodeBase, true, 0, 0, 0, 0);
            else
                add(opcode);
        }
        menu.sort();
        EXPECT_EQ(opcodes(), c.sorted);
    }
}

TEST_F(MiniMenuTest, FiveHundredEntriesFillFromTheBottom) {
    for (std::int32_t i = 0; i < MiniMenu::MaxEntries; ++i) ASSERT_TRUE(add(9));
    EXPECT_FALSE(add(9));
    EXPECT_EQ(menu.entryCount(), MiniMenu::MaxEntries);
    // The menu is far taller than the viewport, so asking for y = 100 cannot be met.
    menu.layout(100, 100);
    // Taller than the viewport: it starts at the top.
    EXPECT_EQ(menu.y(), 0);
    const std::int32_t row = menu.rowHeight();
    ASSERT_EQ(row, 9);
    // The entry added last is the top row, one pixel below the menu's edge. Each earlier entry
    // lies one row of 9 pixels lower, which puts entry 0 at the bottom.
    EXPECT_EQ(menu.rowTop(MiniMenu::MaxEntries - 1), menu.y() + 1);
    EXPECT_EQ(menu.rowTop(0), menu.y() + 1 + row * (MiniMenu::MaxEntries - 1));
    // No header row is counted in this style: only the rows, 1 pixel above them and 4 more.
    EXPECT_EQ(menu.height(), MiniMenu::MaxEntries * row + 1 + 4);
}

TEST_F(MiniMenuTest, LayoutStaysInsideTheViewport) {
    // The viewport does not start at 0, so its far edges are 10 + 300 = 310 and 20 + 200 = 220.
    host.viewport = Rect(10, 20, 300, 200);
    menu.setStyle(1);
    add(9, "Talk-to");
    add(23, "Walk here");
    // "Choose Option" (13 x 6) is the widest; indent 2 a side.
    struct Case {
        std::int32_t px, py, x, y;
    };
    // 13 * 6 + 4 = 82 wide, and (1 + 2) * 9 + 7 = 34 high, with the header counted as one row in
    // this style.
    const std::int32_t w = 13 * 6 + 4;
    const std::int32_t h = (1 + 2) * 9 + 3 + 4;
    // The menu is centred on the pointer and starts at its height, then is pushed inside. At 100,
    // 50 it begins at 100 - 41 = 59; at the right edge x becomes 310 - 82 = 228, and at the bottom
    // y becomes 220 - 34 = 186.
    const Case cases[] = {
        {100, 50, 100 - w / 2, 50},
        {0, 0, 10, 20},                    // left and top edges
        {309, 50, 310 - w, 50},            // right edge
        {100, 215, 100 - w / 2, 220 - h},  // bottom edge
    };
    for (const Case& c : cases) {
        menu.layout(c.px, c.py);
        EXPECT_EQ(menu.width(), w);
        EXPECT_EQ(menu.height(), h);
        EXPECT_EQ(menu.x(), c.x) << c.px << "," << c.py;
        EXPECT_EQ(menu.y(), c.y) << c.px << "," << c.py;
    }
}

TEST_F(MiniMenuTest, TargetModeRunsEnterAndLeaveOnce) {
    auto parent = std::make_shared<Component>(0x00050003);
    parent->listener(Listener::OnTargetEnter) = {ScriptValue(1)};
    auto child = std::make_shared<Component>(0x00050003);
    child->childIndex = 2;
    child->listener(Listener::OnTargetLeave) = {ScriptValue(2)};
    // The two null slots put the child at index 2, where the host looks it up and where its
    // childIndex says it is.
    parent->children = {nullptr, nullptr, child};
    host.components = {parent};

    menu.enterTargetMode(0x00050003, -1, 4, 995);
    EXPECT_TRUE(menu.targetMode());
    EXPECT_EQ(menu.targetItemId(), 995);
    menu.endTargetMode();
    menu.endTargetMode();  // once only
    EXPECT_FALSE(menu.targetMode());
    EXPECT_EQ(menu.targetItemId(), -1);
    // This time the child is the target. It has only a leave listener, so entering logs nothing
    // but the redraw.
    menu.enterTargetMode(0x00050003, 2, 32, 7);
    menu.endTargetMode();
    // 0x00050003 is 327683. The parent logs enter and redraw, then only a redraw on leaving, since
    // it has no leave listener. The second end adds no line. The child, which shares the id, logs
    // a redraw on entry, then leave and redraw.
    const std::vector<std::string> expected{"enter 327683/-1", "redraw 327683",  "redraw 327683",
                                            "redraw 327683",   "leave 327683/2", "redraw 327683"};
    EXPECT_EQ(host.log, expected);
}

TEST_F(MiniMenuTest, CustomEntriesStaySortedAndPlayerOptionsClear) {
    // The list is kept in order of key, whatever the order of the calls. Adding key 10 a second
    // time replaces the text and value instead of making a second entry.
    menu.addCustomEntry(30, "C", 3, MiniMenu::NpcList);
    menu.addCustomEntry(10, "A", 1, MiniMenu::NpcList);
    menu.addCustomEntry(20, "B", 2, MiniMenu::NpcList);
    menu.addCustomEntry(10, "A2", 11, MiniMenu::NpcList);
    menu.removeCustomEntry(30, MiniMenu::NpcList);
    // Removing a key that is not in the list changes nothing, and neither does adding to list 5
    // below. That leaves keys 10 and 20.
    menu.removeCustomEntry(99, MiniMenu::NpcList);
    menu.addCustomEntry(1, "ignored", 1, 5);
    const auto& list = menu.customEntries(MiniMenu::NpcList);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].option, "A2");
    EXPECT_EQ(list[0].value, 11);
    EXPECT_EQ(list[1].key, 20);

    menu.setPlayerOption(3, "Follow", true);
    menu.setPlayerOption(9, "Nothing", true);
    EXPECT_EQ(menu.playerOption(3), "Follow");
    EXPECT_TRUE(menu.playerOptionLow(3));
    // The text "null" empties the option instead of being shown as a word.
    menu.setPlayerOption(3, "null", false);
    EXPECT_EQ(menu.playerOption(3), "");
    EXPECT_FALSE(menu.playerOptionLow(3));
    // Set with the low flag on, so the checks below show that clearing resets the flag together
    // with the text.
    menu.setPlayerOption(1, "Trade", true);
    menu.clearPlayerOptions();
    EXPECT_EQ(menu.playerOption(1), "");
    EXPECT_FALSE(menu.playerOptionLow(1));
}

TEST_F(MiniMenuTest, RegionShiftMovesTileEntriesThatStayInside) {
    MiniMenuTarget location;
    location.kind = MiniMenuTarget::Location;
    // The tag holds its own copy of the location's coordinates, the same 60, 70 that the entry
    // gets as param1 and param2. Both copies must move together.
    location.tag = static_cast<std::int64_t>(SceneObjectTag::make(60, 70, 1, 2, false, 1530));
    MiniMenuTarget npc;
    npc.kind = MiniMenuTarget::Npc;
    MiniMenuTarget walk;
    walk.kind = MiniMenuTarget::Tile;
    menu.add("Open", location, 3, false, 1530, 60, 70, 0);
    menu.add("Talk-to", npc, 9, false, 5, 60, 70, 0);
    menu.add("Walk here", walk, 23, false, 0, 10, 10, 0);
    // The shift is subtracted: 60 - 8 = 52 and 70 + 16 = 86 for the location, 10 - 8 = 2 and 10 +
    // 16 = 26 for the walk entry.
    menu.shiftSceneEntries(8, -16);
    EXPECT_EQ(menu.entry(0).param1, 52);
    EXPECT_EQ(menu.entry(0).param2, 86);
    // The coordinates packed into the tag follow, while the plane and the id come through
    // unchanged.
    const auto tag = static_cast<SceneTagValue>(menu.entry(0).target.tag);
    EXPECT_EQ(SceneObjectTag::getX(tag), 52);
    EXPECT_EQ(SceneObjectTag::getY(tag), 86);
    EXPECT_EQ(SceneObjectTag::getPlane(tag), 1);
    EXPECT_EQ(SceneObjectTag::getId(tag), 1530u);
    EXPECT_EQ(menu.entry(1).param1, 60);  // NPCs are not moved
    EXPECT_EQ(menu.entry(2).param1, 2);
    // Each entry is judged by itself. The location moves to 86 - 40 = 46, but the walk entry would
    // land at 26 - 40 = -14 and keeps 26.
    menu.shiftSceneEntries(0, 40);  // would leave the region: kept
    EXPECT_EQ(menu.entry(0).param2, 46);
    EXPECT_EQ(menu.entry(2).param2, 26);
    // 52 - 60 = -8 is outside the region, so the location keeps 52.
    menu.shiftSceneEntries(60, 0);
    EXPECT_EQ(menu.entry(0).param1, 52);
}

TEST(MiniMenuTextTest, CombatLevelColours) {
    // The number is the second level less the first. The colour runs from red at -10 through
    // yellow at 0 to green at 10, in bands of three: -9 to -7 share one colour, 1 to 3 another.
    // The values tested are the edges of the bands.
    const std::array<std::pair<std::int32_t, const char*>, 15> cases{{
        {-10, "<col=ff0000>"},
        {-9, "<col=ff3000>"},
        {-7, "<col=ff3000>"},
        {-6, "<col=ff7000>"},
        {-4, "<col=ff7000>"},
        {-3, "<col=ffb000>"},
        {-1, "<col=ffb000>"},
        {0, "<col=ffff00>"},
        {1, "<col=c0ff00>"},
        {3, "<col=c0ff00>"},
        {4, "<col=80ff00>"},
        {6, "<col=80ff00>"},
        {7, "<col=40ff00>"},
        {9, "<col=40ff00>"},
        {10, "<col=ff00>"},
    }};
    for (const auto& [d, tag] : cases) EXPECT_EQ(combatLevelColour(50, 50 + d), tag) << d;
    // The colour is written in hex without leading zeros, so 0x00ff80 gives "ff80"; the green
    // above is "ff00" for the same reason.
    EXPECT_EQ(colourTag(0x00ff80), "<col=ff80>");
}

TEST(MiniMenuTextTest, CombatLevelNames) {
    // 3 - 126 = -123 is far below -10 and still gives the plain red of the lowest band.
    EXPECT_EQ(colourTag(0xffff00) + formatCombatLevelName("Guardian", 126, 3),
              "<col=ffff00>Guardian<col=ff0000>  (level-126)");
    EXPECT_EQ(formatCombatLevelName("Rat", 3, 3), "Rat<col=ffff00>  (level-3)");
    // A level of 0 gives the bare name with no level text.
    EXPECT_EQ(formatCombatLevelName("Rat", 0, 3), "Rat");
    // With -1 as the other level there is nothing to compare, so the level is shown without a
    // colour tag.
    EXPECT_EQ(formatCombatLevelName("Rat", 5, -1), "Rat  (level-5)");
}

TEST_F(MiniMenuTest, ComponentEntriesOfferOptionsByFlagsAndText) {
    auto component = std::make_shared<Component>(0x00100002);
    component->newFormat = true;
    component->childIndex = 4;
    // Bit n allows option n, so options 1 to 3 are allowed. The second is only a space and makes
    // no entry, which leaves two.
    component->flags = 1 << 1 | 1 << 2 | 1 << 3;
    component->options = {"First", " ", "Third"};
    component->opBase = "<col=ff9040>Box";
    component->tapGuard = true;
    menu.addComponentEntries(component);
    menu.sort();
    ASSERT_EQ(menu.entryCount(), 2);
    // Option 1 must be the default, so it is the last entry, on top of option 3.
    EXPECT_EQ(menu.entry(menu.defaultIndex()).identifier, 1);
    EXPECT_EQ(menu.entry(0).identifier, 3);
    for (std::int32_t i = 0; i < 2; ++i) {
        const MiniMenuEntry& e = menu.entry(i);
        EXPECT_EQ(e.opcode, 57);
        EXPECT_EQ(e.param1, 4);
        EXPECT_EQ(e.param2, 0x00100002);
        EXPECT_EQ(e.style, MiniMenu::StyleNoTapOpen);
        EXPECT_EQ(e.target.text, "<col=ff9040>Box");
        EXPECT_EQ(e.target.kind, MiniMenuTarget::ComponentKind);
        // The entry refers to its component weakly: lock() is needed to reach it, and the menu
        // does not keep it alive.
        EXPECT_EQ(e.target.component.lock(), component);
    }

    // Options 6-10 come lowered, the target verb, then "Continue" on top.
    menu.reset();
    // Bit 7 allows the seventh option, the only one with text. It comes as 1007, an opcode that
    // sorts below ordinary ones.
    component->flags = Component::FlagContinue | 1 << 7 | 1 << 11;
    component->options = {"", "", "", "", "", "", "Seventh"};
    component->targetVerb = "Cast";
    menu.addComponentEntries(component);
    // No sort has run, so this is the order in which the entries were added: the option first,
    // then the target verb, then Continue.
    EXPECT_EQ(opcodes(), (std::vector<std::int32_t>{1007, 25, 30}));
    EXPECT_EQ(menu.rowText(1), "Cast <col=ff9040>Box");

    // In target mode only use-on-component, and only where it is accepted.
    menu.reset();
    // Target mode now decides what is offered: the option, verb and Continue of the step before
    // all disappear, though their flags are still set.
    menu.enterTargetMode(1, -1, 32, 995);
    menu.setTargetTexts("Use", "<col=ff9040>Rope");
    menu.addComponentEntries(component);
    EXPECT_EQ(menu.entryCount(), 0);
    // With this flag the same component gives one entry, whose text joins the target's verb and
    // name to the component's own name.
    component->flags |= Component::FlagTargetable;
    menu.addComponentEntries(component);
    ASSERT_EQ(menu.entryCount(), 1);
    EXPECT_EQ(menu.entry(0).opcode, 58);
    EXPECT_EQ(menu.rowText(0), "Use <col=ff9040>Rope -> <col=ff9040>Box");
}

TEST_F(MiniMenuTest, OlderButtonsByType) {
    struct Case {
        std::int32_t buttonType;
        bool continuePending;
        std::vector<std::int32_t> opcodes;
        std::string text;
    };
    // The text is the component's tooltip, left at its default "Ok" because nothing was decoded
    // into it. Type 3 brings its own "Close", and type 2 joins the verb to the name with a green
    // tag. Type 6 offers nothing while a continue is pending.
    const Case cases[] = {
        {1, false, {24}, "Ok"},
        {3, false, {26}, "Close"},
        {4, false, {28}, "Ok"},
        {5, false, {29}, "Ok"},
        {6, false, {30}, "Ok"},
        {6, true, {}, ""},
        {2, false, {25}, "Cast <col=ff00>Wind"},
    };
    for (const Case& c : cases) {
        auto component = std::make_shared<Component>(0x00200001);
        component->buttonType = c.buttonType;
        component->flags = 1 << 12;
        component->targetVerb = "Cast";
        component->targetName = "Wind";
        host.continuePending = c.continuePending;
        menu.reset();
        menu.addComponentEntries(component);
        EXPECT_EQ(opcodes(), c.opcodes) << c.buttonType;
        if (!c.opcodes.empty()) {
            EXPECT_EQ(menu.rowText(0), c.text);
            EXPECT_EQ(menu.entry(0).param2, 0x00200001);
        }
    }
}

TEST_F(MiniMenuTest, DrawingHighlightsTheHoveredRowAndTheHeader) {
    add(9, "Talk-to");
    add(23, "Walk here");
    menu.layout(100, 100);
    RecordingPixToolkit toolkit(765, 503);
    // Entry 0 is the lower of the two rows, and two pixels below its top is safely inside it.
    const std::int32_t hoveredY = menu.rowTop(0) + 2;
    menu.draw(toolkit, menu.x() + 3, hoveredY);
    EXPECT_EQ(menu.hoveredRow(), 0);
    const auto fills = toolkit.callsOf(ToolkitOp::FillRect);
    ASSERT_FALSE(fills.empty());
    // The first fill covers the menu's whole rectangle, so it has to come before the rows and text
    // drawn over it.
    EXPECT_EQ(fills[0].values,
              (std::vector<std::int32_t>{menu.x(), menu.y(), menu.width(), menu.height()}));
    // The hovered row's glyphs are yellow, the other white.
    EXPECT_EQ(toolkit.pixel(menu.x() + 2, hoveredY) & 0xffffff, MiniMenu::HoveredTextColour);
    EXPECT_EQ(toolkit.pixel(menu.x() + 2, menu.rowTop(1) + 2) & 0xffffff, MiniMenu::TextColour);
    // Drawing with the pointer over a row asks the host for one haptic.
    EXPECT_EQ(host.log, (std::vector<std::string>{"haptic 4"}));

    // Style 0 has no header row: nothing drawn above the rows without it.
    host.header = false;
    // Forgets the first drawing, so the count below covers only the second, where the background
    // is the one fill left.
    toolkit.clearCalls();
    menu.draw(toolkit, 0, 0);
    EXPECT_EQ(menu.hoveredRow(), -1);
    EXPECT_EQ(toolkit.callsOf(ToolkitOp::FillRect).size(), 1u);
}

TEST_F(MiniMenuTest, ClickCrossTextSitsAwayFromTheCentreAndFades) {
    RecordingPixToolkit toolkit(400, 300);
    menu.setCrossSprite(-1, true);
    // Read from the menu, so the cases follow the duration if it changes: opaque at tick 0, half
    // faded at one and a half durations, gone after two.
    const std::int32_t d = menu.crossDuration();
    struct Case {
        std::int32_t crossX;
        std::int32_t ticks;
        std::int32_t boxX;  // the outline's x, -1 none
        std::int32_t alpha;
    };
    // "Take Coins</col>": ten glyphs of 6, the tag measures nothing.
    const std::int32_t tw = 10 * 6;
    // On a toolkit 400 wide, a cross at 100 has its text on the right, with the box at 100 + 8 - 5
    // = 103. A cross at 300 has it on the left, at 300 - 60 - 8 - 5 = 227. For an even duration
    // the faded case works out to 255 - 127 = 128.
    const Case cases[] = {
        {100, 0, 100 + 8 - 5, 255},
        {300, 0, 300 - tw - 8 - 5, 255},
        {100, d + d / 2, 103, 255 - 510 * (d / 2) / (2 * d)},
        {100, 2 * d, -1, 0},
    };
    for (const Case& c : cases) {
        toolkit.clearCalls();
        // Showing the cross again restarts its timer, so the ticks of one case do not add to the
        // next.
        menu.showClickCross(c.crossX, 50, 1, "Coins", "Take");
        for (std::int32_t i = 0; i < c.ticks; ++i) menu.advanceCross();
        menu.drawClickCross(toolkit);
        if (c.boxX < 0) {
            EXPECT_TRUE(toolkit.calls().empty());
            continue;
        }
        // An opaque box is drawn with FillRect and a fading one with FillRectAlpha, so the alpha
        // decides which calls to look at.
        if (c.alpha == 255) {
            const auto outlines = toolkit.callsOf(ToolkitOp::FillRect);
            ASSERT_EQ(outlines.size(), 1u) << c.crossX;
            EXPECT_EQ(outlines[0].values[0], c.boxX + 1);
            EXPECT_EQ(outlines[0].colours[0] & 0xffffff, 0x666666u);
        } else {
            const auto fills = toolkit.callsOf(ToolkitOp::FillRectAlpha);
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_EQ(fills[0].values[0], c.boxX + 1);
            EXPECT_EQ(fills[0].alphas[0], c.alpha);
        }
    }
}

// What the menu draws by itself changes with the cycles (the cross's
// timer) or the pointer (the hovered row); anything else steps changes(),
// which the client follows to know a frame must be drawn.
TEST_F(MiniMenuTest, ChangesStepWhenOpenedClosedOrACrossIsShown) {
    ASSERT_TRUE(add(23, "Walk here"));
    std::uint64_t seen = menu.changes();
    // Tells whether the counter moved since the last call and remembers the new value, so each
    // check covers only the steps just before it. It compares for a difference and does not care
    // how far the counter went.
    const auto stepped = [&] {
        const bool moved = menu.changes() != seen;
        seen = menu.changes();
        return moved;
    };
    menu.advanceCross();
    RecordingPixToolkit toolkit(400, 300);
    menu.draw(toolkit, 10, 10);
    // Neither advancing the cross nor drawing may step the counter. If drawing did, each frame
    // would ask for another.
    EXPECT_FALSE(stepped());
    menu.layout(100, 100);
    EXPECT_TRUE(stepped());
    menu.setOpen(true);
    EXPECT_TRUE(stepped());
    // Setting the state it already has is not a change.
    menu.setOpen(true);
    EXPECT_FALSE(stepped());
    // Resetting an open menu also closes it, which is the change seen here. The second reset finds
    // nothing to close or remove.
    menu.reset();
    EXPECT_TRUE(stepped()) << "closed";
    menu.reset();
    EXPECT_FALSE(stepped());
    menu.showClickCross(50, 50, 0, "", "Walk here");
    EXPECT_TRUE(stepped());
    EXPECT_TRUE(menu.clickCrossShowing());
    // Hiding the cross changes the picture at once, ahead of its timer, so it must be counted.
    menu.setCrossShown(false);
    EXPECT_TRUE(stepped());
    EXPECT_FALSE(menu.clickCrossShowing());
}

// An open menu in the project font: header, coloured targets, the hovered
// row. After an intended change, rewrite the golden with
//   menucard libs/tarnwick/morvith3/interface/tests/golden/menu.png
TEST(MiniMenuCard, OpenMenuEqualsTheGoldenImage) {
    const std::string path =
        std::string(MRTH_SOURCE_DIR) + "/libs/tarnwick/morvith3/interface/tests/golden/menu.png";
    const std::vector<std::uint32_t> golden = mrth::test::PngArgb(
        mrth::test::ReadFileBytes(path), mrth::test::MenuCardWidth, mrth::test::MenuCardHeight);
    const std::vector<std::uint32_t> card = mrth::test::MenuCardPixels();
    // The loop indexes both images by the card's size, so a golden of another size must stop the
    // test here.
    ASSERT_EQ(golden.size(), card.size()) << path;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < card.size(); ++i) {
        // The right side runs only for a pixel that differs, so each one is counted while only the
        // first five are reported. A wholly different image then does not flood the output.
        if (card[i] != golden[i] && differing++ < 5) {
            // Pixels are stored row by row, so the remainder gives x and the quotient y. The
            // switch to hex comes after both, leaving the position decimal and the colours hex.
            ADD_FAILURE() << "pixel (" << i % mrth::test::MenuCardWidth << ", "
                          << i / mrth::test::MenuCardWidth << ") " << std::hex << card[i]
                          << " where the golden has " << golden[i];
        }
    }
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
