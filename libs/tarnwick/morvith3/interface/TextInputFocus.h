#pragma once
// The interfaces' one keyboard focus: which component's text field gets
// the keys. An input listener (priority 1 of the client's queue) that maps
// keys, with the Shift and Ctrl states it tracks itself, to the focused
// field's editing operations, asking the field's action tables whether to
// handle and whether to consume each event.
//
// Logic thread only. The component is held weakly: once it is released
// every event falls through as if nothing had the focus.

#include <cstdint>
#include <memory>

#include "tarnwick/clientlib/input/InputListener.h"
#include "tarnwick/morvith3/interface/ComponentHandle.h"

namespace mrth::tarnwick {

class ComponentEventSink;
class TextClipboard;
class TextField;

class TextInputFocus final : public input::InputListener {
public:
    // Key codes the focus knows.
    static constexpr std::int32_t KeyEsc = 13;
    static constexpr std::int32_t KeyA = 48;
    static constexpr std::int32_t KeyX = 65;
    static constexpr std::int32_t KeyC = 66;
    static constexpr std::int32_t KeyV = 67;
    static constexpr std::int32_t KeyShift = 81;
    static constexpr std::int32_t KeyCtrl = 82;
    static constexpr std::int32_t KeyEnter = 84;
    static constexpr std::int32_t KeyBackspace = 85;
    static constexpr std::int32_t KeyLeft = 96;
    static constexpr std::int32_t KeyRight = 97;
    static constexpr std::int32_t KeyUp = 98;
    static constexpr std::int32_t KeyDown = 99;
    static constexpr std::int32_t KeyDelete = 101;
    static constexpr std::int32_t KeyHome = 102;
    static constexpr std::int32_t KeyEnd = 103;
    static constexpr std::int32_t KeyPageUp = 104;
    static constexpr std::int32_t KeyPageDown = 105;
    // Code units from here on have no code page byte the tables cover.
    static constexpr std::uint16_t FirstUntypedUnit = 192;

    // Both outlive the focus.
    TextInputFocus(ComponentEventSink& sink, TextClipboard& clipboard)
        : m_sink(sink), m_clipboard(clipboard) {}

    void setFocus(const ComponentHandle& component);
    void clearFocus();
    [[nodiscard]] ComponentHandle focusedComponent() const { return m_focused.lock(); }
    [[nodiscard]] bool shiftHeld() const { return m_shiftHeld; }
    [[nodiscard]] bool ctrlHeld() const { return m_ctrlHeld; }

    bool onKeyPressed(std::int32_t key);
    bool handleKey(std::int32_t key);
    bool onKeyReleased(std::int32_t key);
    bool onChar(std::uint16_t unit);
    bool onTextCommand(std::int32_t command);

    bool keyPressed(std::int32_t code, std::uint64_t) override { return onKeyPressed(code); }
    bool keyRepeated(std::int32_t code, std::uint64_t) override { return onKeyPressed(code); }
    bool keyReleased(std::int32_t code, std::uint64_t) override { return onKeyReleased(code); }
    bool keyTyped(std::uint16_t character, std::uint64_t) override { return onChar(character); }
    bool pointerPressed(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                        std::uint64_t) override {
        return false;
    }
    bool pointerReleased(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         std::uint64_t) override {
        return false;
    }
    bool pointerDragged(std::int32_t, std::int32_t, std::int32_t, std::uint64_t) override {
        return false;
    }
    bool mouseMoved(std::int32_t, std::int32_t, std::uint64_t) override { return false; }
    bool pointerLost(std::int32_t, std::int32_t, std::uint64_t) override { return false; }
    bool auxiliaryEvent(std::int32_t, std::uint64_t) override { return false; }
    bool textEntryMode(std::int32_t, std::uint64_t) override { return false; }
    bool textCommand(TextCommand command, std::uint64_t) override {
        return onTextCommand(static_cast<std::int32_t>(command));
    }
    void reset() override {}
    bool globalMouseButton(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return false;
    }

private:
    // The focused component and its field when both are there (and, with
    // laidOutOnly, the field has its font); else an empty handle.
    ComponentHandle focusedWithField(bool laidOutOnly) const;
    void submit(const ComponentHandle& component, TextField& field);

    ComponentEventSink& m_sink;
    TextClipboard& m_clipboard;
    std::weak_ptr<Component> m_focused;
    bool m_shiftHeld = false;
    bool m_ctrlHeld = false;
};

}  // namespace mrth::tarnwick
