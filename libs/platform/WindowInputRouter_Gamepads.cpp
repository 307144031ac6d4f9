/*
 * Polls the gamepads and reports what changed since the last poll. PollGamepads picks the slots to
 * read, PollPad reads one and has MapPadState convert it to the bits, signs and ranges of the
 * input lists, then compares the result with the stored state and fires a listener call for each
 * difference. The pads go to the default input only, past the overrides.
 */
#include "platform/WindowInputRouter.h"

namespace mrth {
namespace {

using os::GamepadAxis;
using os::GamepadButton;

struct ButtonBit {
    GamepadButton button;
    int bit;
};

// Bits 10 and 11 have no entry and so stay 0.
constexpr ButtonBit ButtonBits[] = {
    {GamepadButton::DpadUp, 0},       {GamepadButton::DpadDown, 1},
    {GamepadButton::DpadLeft, 2},     {GamepadButton::DpadRight, 3},
    {GamepadButton::Start, 4},        {GamepadButton::Back, 5},
    {GamepadButton::LeftStick, 6},    {GamepadButton::RightStick, 7},
    {GamepadButton::LeftShoulder, 8}, {GamepadButton::RightShoulder, 9},
    {GamepadButton::A, 12},           {GamepadButton::B, 13},
    {GamepadButton::X, 14},           {GamepadButton::Y, 15},
};

std::int16_t Axis(const os::RawGamepadState& raw, GamepadAxis axis) {
    return raw.axes[static_cast<int>(axis)];
}

// The host's Y grows downwards; the lists' grows upwards. -32768 has no
// positive twin and becomes 32767.
std::int16_t Upwards(std::int16_t value) {
    return value == -32768 ? std::int16_t{32767} : static_cast<std::int16_t>(-value);
}

// Scales 0..32767 to 0..255, rounded to the nearest step: 16384 gives 128 and 32767 gives 255,
// while 64 still gives 0 and 65 gives 1. Negative values count as released.
std::uint8_t TriggerByte(std::int16_t value) {
    if (value <= 0) return 0;
    return static_cast<std::uint8_t>((value * 255 + 32767 / 2) / 32767);
}

}  // namespace

PadState MapPadState(const os::RawGamepadState& raw) {
    PadState state;
    for (const ButtonBit& entry : ButtonBits) {
        if ((raw.buttons >> static_cast<int>(entry.button) & 1u) != 0) {
            state.buttons = static_cast<std::uint16_t>(state.buttons | 1u << entry.bit);
        }
    }
    state.thumbs[0] = Axis(raw, GamepadAxis::LeftX);
    state.thumbs[1] = Upwards(Axis(raw, GamepadAxis::LeftY));
    state.thumbs[2] = Axis(raw, GamepadAxis::RightX);
    state.thumbs[3] = Upwards(Axis(raw, GamepadAxis::RightY));
    state.triggers[0] = TriggerByte(Axis(raw, GamepadAxis::TriggerLeft));
    state.triggers[1] = TriggerByte(Axis(raw, GamepadAxis::TriggerRight));
    return state;
}

void WindowInputRouter::PollGamepads() {
    // Returns with m_pollAllPads untouched, so a full poll asked for earlier still happens once a
    // backend is set.
    if (m_gamepads == nullptr) return;
    for (int pad = 0; pad < os::GamepadSlots; ++pad) {
        if (m_pads[pad].connected || m_pollAllPads) PollPad(pad);
    }
    m_pollAllPads = false;
}

void WindowInputRouter::PollPad(int pad) {
    os::RawGamepadState raw;
    const os::GamepadRead result = m_gamepads->Read(pad, raw);
    Pad& stored = m_pads[pad];
    stored.connected = result == os::GamepadRead::Connected;
    // Polled again only after a focus gain or a device change.
    if (!stored.connected) return;

    const PadState now = MapPadState(raw);
    // Changes are told from the highest bit down: A (12) and D-pad up (0) pressed between two
    // polls arrive as A, then up.
    for (int bit = 15; bit >= 0; --bit) {
        const std::uint16_t mask = static_cast<std::uint16_t>(1u << bit);
        const bool pressed = (now.buttons & mask) != 0;
        if (pressed == ((stored.state.buttons & mask) != 0)) continue;
        // Kept unseen until there is an input to tell, so it is told later.
        if (m_defaultInput == nullptr) continue;
        // Flips just the bit being told, before its listeners run, so each change is told once.
        stored.state.buttons = static_cast<std::uint16_t>(stored.state.buttons ^ mask);
        m_defaultInput->PadButtonListeners().Fire(pad, bit, pressed);
    }
    // There is no dead zone here: a difference of 1 is told, while a stick held still is not. The
    // new value is stored whether or not an input is linked.
    for (int axis = 0; axis < 4; ++axis) {
        if (now.thumbs[axis] == stored.state.thumbs[axis]) continue;
        stored.state.thumbs[axis] = now.thumbs[axis];
        if (m_defaultInput != nullptr) {
            m_defaultInput->PadAxisListeners().Fire(pad, axis, now.thumbs[axis]);
        }
    }
    for (int trigger = 0; trigger < 2; ++trigger) {
        if (now.triggers[trigger] == stored.state.triggers[trigger]) continue;
        stored.state.triggers[trigger] = now.triggers[trigger];
        if (m_defaultInput != nullptr) {
            m_defaultInput->PadTriggerListeners().Fire(pad, trigger, now.triggers[trigger]);
        }
    }
}

}  // namespace mrth
