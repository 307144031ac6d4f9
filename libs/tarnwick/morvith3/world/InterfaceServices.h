#pragma once
// What the loading stages call of the interfaces and menus: the interface
// loader's archives and the right-click menu.
//
// The bodies here are the seam until the interface library exists: they do
// nothing.

namespace mrth::tarnwick {

class Archive;

class InterfaceServices {
public:
    virtual ~InterfaceServices() = default;

    // loadInterface's archives: interfaces, models, sprites, fonts.
    virtual void setInterfaceArchives(Archive&, Archive&, Archive&, Archive&) {}
    // The right-click menu's sprites, MiniMenu::MiniMenu and
    // MiniMenu::setStyle.
    virtual void createMenu(Archive&) {}
};

}  // namespace mrth::tarnwick
