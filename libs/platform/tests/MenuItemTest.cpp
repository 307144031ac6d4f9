/*
 * Checks how a MenuItem tree becomes a host menu. One test covers the label conversion alone. The
 * next passes a nested tree and a running counter to buildMenu, then compares the entries it
 * returns with what find gives for the same ids in the source tree. The last sets ids by hand to
 * pin down which nodes find may return.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/MenuItem.h"

namespace mrth {
namespace {

MenuItem Item(std::string label, std::vector<MenuItem> children = {}) {
    MenuItem item;
    item.label = std::move(label);
    item.children = std::move(children);
    return item;
}

TEST(MenuItem, LabelsGetAMnemonicUnlessTheyHaveOne) {
    struct Case {
        const char* label;
        std::u16string wide;
    };
    // The marker goes in front only when the label has no ampersand at all: "Save &As" stays as it
    // is although its mnemonic is not at the start. An empty label still gains the marker.
    const Case cases[] = {
        {"File", u"&File"},
        {"E&xit", u"E&xit"},
        {"Save &As", u"Save &As"},
        {"", u"&"},
        {"\xC3\x84nderung", u"&\u00C4nderung"},
        {"Map \xF0\x9F\x97\xBA", u"&Map \U0001F5FA"},  // a surrogate pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(menuLabelToWide(c.label), c.wide);
    }
}

TEST(MenuItem, BuildingNumbersCommandsDepthFirstAndKeepsSeparators) {
    MenuItem tree = Item("", {Item("Game", {Item("Start"), Item(""), Item("Quit")}),
                              Item("View", {Item("Zoom", {Item("In"), Item("Out")})}),
                              Item("Help")});
    // buildMenu advances this by reference, once for each command. Start, Quit, In, Out and Help
    // take 4920 to 4924, so the counter ends one past the last id, at the base plus 5.
    std::int32_t counter = MenuCommandIdBase;
    const std::unique_ptr<HostMenu> bar = buildMenu(tree, nullptr, counter);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(counter, MenuCommandIdBase + 5);

    ASSERT_EQ(bar->entries.size(), 3u);
    const HostMenu::Entry& game = bar->entries[0];
    EXPECT_EQ(game.kind, HostMenu::Kind::Popup);
    EXPECT_EQ(game.label, u"&Game");
    EXPECT_EQ(game.commandId, 0);
    ASSERT_NE(game.popup, nullptr);
    ASSERT_EQ(game.popup->entries.size(), 3u);
    EXPECT_EQ(game.popup->entries[0].commandId, 4920);
    EXPECT_EQ(game.popup->entries[1].kind, HostMenu::Kind::Separator);
    EXPECT_EQ(game.popup->entries[1].commandId, 0);
    EXPECT_EQ(game.popup->entries[2].commandId, 4921);
    // View is entry 1 and Zoom its only child. In follows Quit directly, 4921 then 4922, because
    // the View and Zoom popups use up no number.
    const HostMenu& zoom = *bar->entries[1].popup->entries[0].popup;
    EXPECT_EQ(zoom.entries[0].commandId, 4922);
    EXPECT_EQ(zoom.entries[1].label, u"&Out");
    EXPECT_EQ(bar->entries[2].kind, HostMenu::Kind::Command);
    EXPECT_EQ(bar->entries[2].commandId, 4924);

    // The ids are stored in the tree, where find looks them up.
    EXPECT_EQ(tree.find(4920), &tree.children[0].children[0]);
    EXPECT_EQ(tree.find(4923), &tree.children[1].children[0].children[1]);
    EXPECT_EQ(tree.find(4924), &tree.children[2]);
    EXPECT_EQ(tree.find(4925), nullptr);
    // Separators and popups carry no id: 0 finds the first separator leaf.
    EXPECT_EQ(tree.find(0), &tree.children[0].children[1]);
}

TEST(MenuItem, FindMatchesOnlyLeavesAndSearchesChildrenFirst) {
    MenuItem tree = Item("", {Item("Outer", {Item("Inner")})});
    tree.commandId = 7;
    tree.children[0].commandId = 7;
    EXPECT_EQ(tree.find(7), nullptr);  // both holders have children
    tree.children[0].children[0].commandId = 7;
    EXPECT_EQ(tree.find(7), &tree.children[0].children[0]);

    MenuItem leaf = Item("Alone");
    leaf.commandId = 3;
    EXPECT_EQ(leaf.find(3), &leaf);
}

}  // namespace
}  // namespace mrth
