#pragma once
// What receives input as the game sees it: game key codes, UTF-16 units and
// pointer events in client pixels. Every operation answers true when it
// consumed the event. Times are milliseconds of the process clock.

#include <cstdint>

#include "platform/TextCommand.h"

namespace mrth::tarnwick::input {

class InputListener {
public:
    virtual ~InputListener() = default;

    virtual bool keyPressed(std::int32_t code, std::uint64_t timeMs) = 0;
    virtual bool keyRepeated(std::int32_t code, std::uint64_t timeMs) = 0;
    virtual bool keyReleased(std::int32_t code, std::uint64_t timeMs) = 0;
    virtual bool keyTyped(std::uint16_t character, std::uint64_t timeMs) = 0;
    // Pointer 0 is the mouse; touches use their touch id.
    virtual bool pointerPressed(std::int32_t pointer, std::int32_t buttons, std::int32_t x,
                                std::int32_t y, std::uint64_t timeMs) = 0;
    virtual bool pointerReleased(std::int32_t pointer, std::int32_t buttons, std::int32_t x,
                                 std::int32_t y, std::uint64_t timeMs) = 0;
    virtual bool pointerDragged(std::int32_t pointer, std::int32_t x, std::int32_t y,
                                std::uint64_t timeMs) = 0;
    virtual bool mouseMoved(std::int32_t x, std::int32_t y, std::uint64_t timeMs) = 0;
    virtual bool pointerLost(std::int32_t x, std::int32_t y, std::uint64_t timeMs) = 0;
    virtual bool auxiliaryEvent(std::int32_t value, std::uint64_t timeMs) = 0;
    virtual bool textEntryMode(std::int32_t value, std::uint64_t timeMs) = 0;
    virtual bool textCommand(TextCommand command, std::uint64_t timeMs) = 0;
    virtual void reset() = 0;
    // A button message of the window's mouse hook (0x0201 left down, ...).
    virtual bool globalMouseButton(std::int32_t x, std::int32_t y, std::int32_t message,
                                   std::int32_t data) = 0;
};

// Milliseconds of the process clock, as input events carry them.
std::uint64_t InputTimeMs();

}  // namespace mrth::tarnwick::input
