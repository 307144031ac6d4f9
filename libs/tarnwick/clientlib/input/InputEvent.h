#pragma once
// One recorded input call, replayed later to a listener. Which fields a kind
// uses:
//   0 mouseMoved, 1 pointerLost          x, y, time
//   2 auxiliaryEvent, 6 keyPressed,
//   7 keyReleased, 9 textEntryMode,
//   11 textCommand                       a, time
//   8 keyTyped                           low 16 bits of a, time
//   3 pointerPressed, 4 pointerReleased  a (pointer), b (buttons), x, y, time
//   5 pointerDragged                     a (pointer), x, y, time
//   10 globalMouseButton                 a (message), b (data), x, y

#include <cstdint>

#include "tarnwick/clientlib/input/InputListener.h"

namespace mrth::tarnwick::input {

enum class InputKind : std::int32_t {
    None = -1,
    MouseMoved = 0,
    PointerLost = 1,
    Auxiliary = 2,
    PointerPressed = 3,
    PointerReleased = 4,
    PointerDragged = 5,
    KeyPressed = 6,
    KeyReleased = 7,
    KeyTyped = 8,
    TextEntryMode = 9,
    GlobalMouseButton = 10,
    TextCommand = 11,
};

struct InputEvent {
    std::int32_t m_type = -1;
    std::int32_t m_a = 0;
    std::int32_t m_b = 0;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::uint64_t m_time = 0;

    // Calls the listener operation of the kind. Any other kind is fatal.
    bool dispatch(InputListener& listener) const;

    InputKind kind() const { return static_cast<InputKind>(m_type); }
};

static_assert(sizeof(InputEvent) == 32, "an input event is a 32-byte record");

}  // namespace mrth::tarnwick::input
