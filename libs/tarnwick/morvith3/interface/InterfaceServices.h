#pragma once
// The interface subsystem as the game client reaches it: the interface
// store, bound to its archives by loading stage 70, and the right-click
// menu, which the loading stages create and the drag starts ask about.
// The menu exists from createMenu on.

#include <cstdint>
#include <memory>
#include <utility>

#include "tarnwick/morvith3/interface/InterfaceStore.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"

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
    // The right-click menu, with its font, cross sprites and style.
    virtual void createMenu(MiniMenuHost& host, std::shared_ptr<const Font> font,
                            SpriteArray crossSprites, std::int32_t style) {
        m_menu = std::make_unique<MiniMenu>(host, std::move(font), std::move(crossSprites), style);
    }
    // Whether the menu exists, whether it is open, the entry it names for a
    // component drag (-1 none), and remembering an entry number.
    virtual bool hasMenu() const { return m_menu != nullptr; }
    virtual bool isMenuOpen() const { return m_menu && m_menu->isOpen(); }
    virtual std::int32_t dragMenuEntry() const { return -1; }
    virtual void rememberMenuEntry(std::int32_t) {}

    InterfaceStore& store() { return m_store; }
    // Null before createMenu.
    MiniMenu* menu() { return m_menu.get(); }

private:
    InterfaceStore m_store;
    std::unique_ptr<MiniMenu> m_menu;
};

}  // namespace mrth::tarnwick
