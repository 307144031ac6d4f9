/*
 * Turns a tree of menu items into nested host menus and finds the item that a command id belongs
 * to. buildMenu stores the same id in the item and its entry, which is what lets find map a chosen
 * entry back to its item.
 */
#include "platform/MenuItem.h"

#include "platform/Utf16.h"

namespace mrth {

MenuItem* MenuItem::find(std::int32_t id) {
    for (MenuItem& child : children) {
        if (MenuItem* const found = child.find(id)) return found;
    }
    // Separators and leaves not yet built hold 0, so an id of 0 can match one of them.
    return children.empty() && commandId == id ? this : nullptr;
}

std::u16string menuLabelToWide(const std::string& label) {
    const std::string shown = label.find('&') == std::string::npos ? "&" + label : label;
    std::u16string wide;
    (void)Utf8ToUtf16(shown.data(), shown.size(), wide);
    return wide;
}

std::unique_ptr<HostMenu> buildMenu(MenuItem& tree, HostMenu* parent, std::int32_t& counter) {
    auto menu = std::make_unique<HostMenu>();
    for (MenuItem& child : tree.children) {
        if (!child.children.empty()) {
            (void)buildMenu(child, menu.get(), counter);
            continue;
        }
        HostMenu::Entry entry;
        if (child.label.empty()) {
            entry.kind = HostMenu::Kind::Separator;
        } else {
            // One counter runs through all nested popups: starting from 4919, the first two
            // commands get 4920 and 4921.
            child.commandId = ++counter;
            entry.commandId = child.commandId;
            entry.label = menuLabelToWide(child.label);
        }
        menu->entries.push_back(std::move(entry));
    }
    if (parent == nullptr) return menu;
    HostMenu::Entry popup;
    popup.kind = HostMenu::Kind::Popup;
    popup.label = menuLabelToWide(tree.label);
    popup.popup = std::move(menu);
    parent->entries.push_back(std::move(popup));
    return nullptr;
}

}  // namespace mrth
