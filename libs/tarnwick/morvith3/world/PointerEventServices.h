#pragma once
// What the component pointer events need of the interface input: the held
// modifier keys, the text fields and their focus, and the program that
// opens links. The bodies here hold no key and enable no field, for tests;
// the client's answer is ClientPointerEvents. Links open through the
// application's launcher unless a test gives its own.

#include <cstdint>

#include "tarnwick/morvith3/interface/ComponentHandle.h"

namespace mrth::os {
class Launcher;
}

namespace mrth::tarnwick {

class Component;

class PointerEventServices {
public:
    static constexpr std::int32_t ShiftKey = 81;
    static constexpr std::int32_t CtrlKey = 82;

    virtual ~PointerEventServices() = default;

    // True while the key with this game key code is held.
    virtual bool isKeyHeld(std::int32_t) const { return false; }
    // The text field of a text-field component takes input.
    virtual bool isTextFieldEnabled(const Component&) const { return false; }
    // Gives the component the keyboard focus, marks its field focused and
    // places the caret at (x, y); the modifier states say how the
    // selection changes.
    virtual void pressTextField(const ComponentHandle&, std::int32_t, std::int32_t, bool, bool) {}
    // Moves the field's selection toward (x, y).
    virtual void dragTextField(const ComponentHandle&, std::int32_t, std::int32_t) {}
    // Opens links; null for the application's own.
    virtual os::Launcher* linkLauncher() { return nullptr; }
};

}  // namespace mrth::tarnwick
