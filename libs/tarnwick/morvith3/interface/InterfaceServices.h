#pragma once
// The interface subsystem as the game client reaches it: the interface
// store, bound to its archives by loading stage 70, and the right-click
// menu, which the loading stages create and the drag starts ask about.
// The menu is not built yet: createMenu makes nothing and the menu reads
// as absent.

#include <cstdint>

#include "tarnwick/morvith3/interface/InterfaceStore.h"

namespace mrth::tarnwick {

class Archive;

class InterfaceServices {
public:
    virtual ~InterfaceServices() = default;

    // The interface store's archives: interfaces, models, sprites, fonts.
    virtual void bindInterfaceArchives(Archive& interfaces, Archive& models, Archive& sprites,
                                       Archive& fonts) {
        m_store.bindInterfaceArchives(interfaces, models, sprites, fonts);
    }
    // The right-click menu's sprites, MiniMenu::MiniMenu and MiniMenu::setStyle.
    virtual void createMenu(Archive&) {}
    // Whether the menu exists, whether it is open, the entry it names for a
    // component drag (-1 none), and remembering an entry number.
    virtual bool hasMenu() const { return false; }
    virtual bool isMenuOpen() const { return false; }
    virtual std::int32_t dragMenuEntry() const { return -1; }
    virtual void rememberMenuEntry(std::int32_t) {}

    InterfaceStore& store() { return m_store; }

private:
    InterfaceStore m_store;
};

}  // namespace mrth::tarnwick
