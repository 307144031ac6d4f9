#pragma once
// The window's menu: a tree of items the application fills, and the menu
// built from it in the form the host's menu bar takes (labels in UTF-16,
// one command id per command item). Main thread.
//
// This host shows no menu bar: the window is an SDL2 window on X11, where a
// window has no native menu bar (toolkits draw their own inside the client
// area) and SDL2 has no menu interface. The window still keeps the built
// menu and runs its commands, so a host that has a bar needs only to show it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mrth {

// The first command item of a built menu gets this + 1.
constexpr std::int32_t MenuCommandIdBase = 4919;

struct MenuItem {
    std::vector<MenuItem> children;
    // Given when the menu is built; 0 before.
    std::int32_t commandId = 0;
    // UTF-8; empty makes a separator.
    std::string label;
    std::function<void()> action;

    // Depth first, each item's children before the item itself; only items
    // without children match. Null when no leaf has the id.
    MenuItem* find(std::int32_t id);
    // No children and no label: there is nothing to build.
    bool isEmpty() const { return children.empty() && label.empty(); }
};

// One built menu: the entries of an item's children in order.
struct HostMenu {
    enum class Kind { Popup, Separator, Command };
    struct Entry {
        Kind kind = Kind::Command;
        std::u16string label;
        std::int32_t commandId = 0;
        std::unique_ptr<HostMenu> popup;  // Popup only
    };
    std::vector<Entry> entries;
};

// A label as the menu shows it: one without '&' gets one in front, so its
// first character is the mnemonic; then UTF-8 to UTF-16.
std::u16string menuLabelToWide(const std::string& label);

// Builds the menu of tree's children: an item with children becomes a popup
// under its label (built the same way), an empty label a separator, and any
// other item a command whose id, counter + 1, is stored in it (counter then
// holds it). A parent gets the new menu appended as a popup under tree's
// label, and the parent owns it; without one the caller does.
std::unique_ptr<HostMenu> buildMenu(MenuItem& tree, HostMenu* parent, std::int32_t& counter);

}  // namespace mrth
