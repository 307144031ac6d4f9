#pragma once
// The client console's input listener, first in the client's input queue:
// the Alt, Ctrl and Shift state whether the console is open or not, Alt
// with the backquote to open and close it, and, while it is open and has
// the keyboard, the editing, history and scrolling keys and the typed
// characters. Keys it does not bind pass on to the game. The mouse
// (pointer 0) focuses the console with a click inside it (a click outside
// unfocuses it and passes on), and its drags move and resize it or move
// the scroll bar's thumb; the scroll event scrolls the output.
//
// Logic thread: the queue replays the events there.

#include <cstdint>

#include "tarnwick/clientlib/input/PassingInputListener.h"

namespace mrth {

class VethraClientConsole;

class ConsoleInputListener final : public tarnwick::input::PassingInputListener {
public:
    // Game key codes.
    static constexpr std::int32_t KeyEscape = 13;
    static constexpr std::int32_t KeyA = 48;
    static constexpr std::int32_t KeyX = 65;
    static constexpr std::int32_t KeyC = 66;
    static constexpr std::int32_t KeyV = 67;
    static constexpr std::int32_t KeyShift = 81;
    static constexpr std::int32_t KeyCtrl = 82;
    static constexpr std::int32_t KeyEnter = 84;
    static constexpr std::int32_t KeyBackspace = 85;
    static constexpr std::int32_t KeyAlt = 86;
    static constexpr std::int32_t KeyLeft = 96;
    static constexpr std::int32_t KeyRight = 97;
    static constexpr std::int32_t KeyUp = 98;
    static constexpr std::int32_t KeyDown = 99;
    static constexpr std::int32_t KeyDelete = 101;
    static constexpr std::int32_t KeyHome = 102;
    static constexpr std::int32_t KeyEnd = 103;
    static constexpr std::int32_t KeyPageUp = 104;
    static constexpr std::int32_t KeyPageDown = 105;
    // UTF-16 units.
    static constexpr std::uint16_t Backquote = 96;
    static constexpr std::uint16_t FirstTypedUnit = 32;
    static constexpr std::uint16_t DroppedUnit = 128;
    static constexpr std::uint16_t FirstDroppedUnitAbove = 192;
    // The mouse; touches have pointers of their own, which pass on.
    static constexpr std::int32_t MousePointer = 0;

    explicit ConsoleInputListener(VethraClientConsole& console) : m_console(console) {}

    bool isAltHeld() const { return m_altHeld; }
    bool isCtrlHeld() const { return m_ctrlHeld; }

    bool keyPressed(std::int32_t code, std::uint64_t timeMs) override;
    bool keyRepeated(std::int32_t code, std::uint64_t timeMs) override;
    bool keyReleased(std::int32_t code, std::uint64_t timeMs) override;
    bool keyTyped(std::uint16_t character, std::uint64_t timeMs) override;

    // Window pixels in, canvas pixels kept.
    bool pointerPressed(std::int32_t pointer, std::int32_t buttons, std::int32_t x, std::int32_t y,
                        std::uint64_t timeMs) override;
    bool pointerReleased(std::int32_t pointer, std::int32_t buttons, std::int32_t x, std::int32_t y,
                         std::uint64_t timeMs) override;
    bool pointerDragged(std::int32_t pointer, std::int32_t x, std::int32_t y,
                        std::uint64_t timeMs) override;
    bool mouseMoved(std::int32_t x, std::int32_t y, std::uint64_t timeMs) override;
    bool pointerLost(std::int32_t x, std::int32_t y, std::uint64_t timeMs) override;
    // The scroll event: its step count scrolls the output, always taken.
    bool auxiliaryEvent(std::int32_t steps, std::uint64_t timeMs) override;

    std::int32_t lastPointerX() const { return m_lastX; }
    std::int32_t lastPointerY() const { return m_lastY; }
    bool isDragging() const { return m_dragging; }

private:
    // A press or a repeat; true when the console took it.
    bool keyDown(std::int32_t code);

    VethraClientConsole& m_console;
    bool m_altHeld = false;
    bool m_ctrlHeld = false;
    std::int32_t m_lastX = -1;
    std::int32_t m_lastY = -1;
    bool m_dragging = false;
    std::int32_t m_dragKind = 0;
};

}  // namespace mrth
