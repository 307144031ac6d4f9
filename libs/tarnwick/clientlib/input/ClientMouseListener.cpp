/*
 * Turns mouse, wheel, touch and hook events from the window lists into calls on the current
 * target. A press chooses a button mask with maskOf and stores it per button, and the release
 * reuses that stored mask, so the two match even if Alt changes in between. m_heldMask holds the
 * masks now down and filters out repeated presses. Wheel movement is not forwarded: it adds up in
 * m_wheel until takeWheelSteps collects it.
 */
#include "tarnwick/clientlib/input/ClientMouseListener.h"

#include <cmath>
#include <limits>

#include "core/ProfileScope.h"
#include "tarnwick/clientlib/input/ClientKeyboardListener.h"
#include "tarnwick/clientlib/input/NullInputListener.h"
#include "web/GamePreferencePair.h"

namespace mrth::tarnwick::input {
namespace {

const ProfileScope s_mouseScope("Input", "Mouse");

// These values index m_buttonUp, m_buttonDown and m_pressMasks, and the loop in attach relies on
// them being 0 to 2.
constexpr int LeftButton = 0;
constexpr int MiddleButton = 1;
constexpr int RightButton = 2;

// Touch ids are small (the window input keeps 256); a larger one would not
// be a pointer index.
std::int32_t PointerOf(std::uint64_t touchId) {
    return touchId <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
               ? static_cast<std::int32_t>(touchId)
               : std::numeric_limits<std::int32_t>::max();
}

}  // namespace

ClientMouseListener::ClientMouseListener() : m_target(&NullInputListener::instance()) {}

ClientMouseListener::~ClientMouseListener() {
    // The lists hold addresses of this object's callbacks, so they have to be removed before the
    // members are destroyed.
    detach();
}

// Drops the fraction towards zero: 12.9 gives 12 and -0.5 gives 0. Converting a float outside the
// 32-bit range is undefined in C++, so such values, and NaN, give the smallest integer instead.
std::int32_t ClientMouseListener::toPosition(float value) {
    // The range test is false for NaN as well.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

// The keyboard is kept by address and asked for Alt on button presses, so it must outlive the
// attachment. Callbacks are filled in before any list learns of them.
void ClientMouseListener::attach(WindowInput& input, const ClientKeyboardListener& keyboard) {
    m_input = &input;
    m_keyboard = &keyboard;
    for (std::int32_t& mask : m_pressMasks) mask = 0;
    m_heldMask = 0;
    for (int button = 0; button < 3; ++button) {
        // button is captured by value, so the callback keeps its own index after the loop has
        // moved on.
        m_buttonUp[button] = [this, button](float x, float y) { return onButtonUp(button, x, y); };
        m_buttonDown[button] = [this, button](float x, float y) {
            return onButtonDown(button, x, y);
        };
    }
    m_move = [this](float x, float y) { return onMove(x, y); };
    m_wheelHandler = [this](float, float, float, float vertical) { return onWheel(vertical); };
    // Hook events go through with their raw message and data and leave the press and held masks
    // alone.
    m_hookButton = [this](std::int32_t x, std::int32_t y, std::uint32_t message,
                          std::uint32_t data) {
        target().globalMouseButton(x, y, static_cast<std::int32_t>(message),
                                   static_cast<std::int32_t>(data));
        return true;
    };
    // Returns false, unlike the other handlers here, so it does not claim the event.
    m_spare = [] {
        static_cast<void>(GamePreferencePair::ensure());
        return false;
    };
    // Touches carry no button mask and leave the held mask alone.
    m_touchDown = [this](std::uint64_t id, float x, float y) {
        // The mouse reports as pointer 0 with a mask of 1, 2 or 4; the mask 0 tells a touch with
        // id 0 from a mouse press.
        target().pointerPressed(PointerOf(id), 0, toPosition(x), toPosition(y), InputTimeMs());
        return true;
    };
    m_touchMove = [this](std::uint64_t id, float x, float y) {
        target().pointerDragged(PointerOf(id), toPosition(x), toPosition(y), InputTimeMs());
        return true;
    };
    m_touchUp = [this](std::uint64_t id, float x, float y) {
        target().pointerReleased(PointerOf(id), 0, toPosition(x), toPosition(y), InputTimeMs());
        return true;
    };

    input.LeftUpListeners().Add(&m_buttonUp[LeftButton]);
    input.LeftDownListeners().Add(&m_buttonDown[LeftButton]);
    input.MiddleUpListeners().Add(&m_buttonUp[MiddleButton]);
    input.MiddleDownListeners().Add(&m_buttonDown[MiddleButton]);
    input.RightUpListeners().Add(&m_buttonUp[RightButton]);
    input.RightDownListeners().Add(&m_buttonDown[RightButton]);
    input.MouseMoveListeners().Add(&m_move);
    input.WheelListeners().Add(&m_wheelHandler);
    input.HookButtonListeners().Add(&m_hookButton);
    input.FirstSpareListeners().Add(&m_spare);
    input.TouchDownListeners().Add(&m_touchDown);
    input.TouchMoveListeners().Add(&m_touchMove);
    input.TouchUpListeners().Add(&m_touchUp);
}

// Mirrors the registrations in attach; a list added there needs its removal here. Clearing m_input
// makes a repeated call do nothing.
void ClientMouseListener::detach() {
    if (m_input == nullptr) return;
    WindowInput& input = *m_input;
    input.LeftUpListeners().Remove(&m_buttonUp[LeftButton]);
    input.LeftDownListeners().Remove(&m_buttonDown[LeftButton]);
    input.MiddleUpListeners().Remove(&m_buttonUp[MiddleButton]);
    input.MiddleDownListeners().Remove(&m_buttonDown[MiddleButton]);
    input.RightUpListeners().Remove(&m_buttonUp[RightButton]);
    input.RightDownListeners().Remove(&m_buttonDown[RightButton]);
    input.MouseMoveListeners().Remove(&m_move);
    input.WheelListeners().Remove(&m_wheelHandler);
    input.HookButtonListeners().Remove(&m_hookButton);
    input.FirstSpareListeners().Remove(&m_spare);
    input.TouchDownListeners().Remove(&m_touchDown);
    input.TouchMoveListeners().Remove(&m_touchMove);
    input.TouchUpListeners().Remove(&m_touchUp);
    m_input = nullptr;
}

// Alt turns either other button into the middle one, mask 4. Otherwise right is 2 and left is 1.
std::int32_t ClientMouseListener::maskOf(int button) const {
    if (button == MiddleButton || (m_keyboard != nullptr && m_keyboard->isAltHeld())) return 4;
    return button == RightButton ? 2 : 1;
}

// Two buttons can map to one mask. With the middle button down, Alt with left also gives 4, so
// that press is ignored and nothing is stored for left.
bool ClientMouseListener::onButtonDown(int button, float x, float y) {
    const std::int32_t mask = maskOf(button);
    // A second press without a release (after a lost capture) is not news.
    if ((m_heldMask & mask) != 0) return true;
    m_heldMask |= mask;
    m_pressMasks[button] = mask;
    target().pointerPressed(0, mask, toPosition(x), toPosition(y), InputTimeMs());
    return true;
}

bool ClientMouseListener::onButtonUp(int button, float x, float y) {
    // The mask of the press, whatever Alt did since.
    const std::int32_t mask = m_pressMasks[button];
    // No press was stored for this button, so there is nothing to release.
    if (mask == 0) return true;
    // Alt with left stores 4; if Alt is let go first, the release still reports 4 and clears that
    // bit, where asking maskOf again would give 1.
    m_pressMasks[button] = 0;
    if ((m_heldMask & mask) != 0) {
        m_heldMask &= ~mask;
        target().pointerReleased(0, mask, toPosition(x), toPosition(y), InputTimeMs());
    }
    return true;
}

// The test uses the physical button, not the mask: Alt with right has mask 4 but still gives plain
// moves.
bool ClientMouseListener::onMove(float x, float y) {
    // Only the left and middle buttons drag; a move with the right one down
    // is a plain move.
    if (m_pressMasks[LeftButton] != 0 || m_pressMasks[MiddleButton] != 0) {
        target().pointerDragged(0, toPosition(x), toPosition(y), InputTimeMs());
    } else {
        target().mouseMoved(toPosition(x), toPosition(y), InputTimeMs());
    }
    return true;
}

bool ClientMouseListener::onWheel(float vertical) {
    // The sign is flipped, so a positive vertical value lowers the total.
    const double units = static_cast<double>(vertical) * -WheelNotchUnits;
    // No wheel turns this far; a value that would not fit is noise.
    if (!(std::fabs(units) < 1'000'000'000.0)) return true;
    m_wheel.fetch_add(static_cast<std::int32_t>(units));
    return true;
}

// exchange reads and clears in one step, so movement added by onWheel at the same moment is kept
// for the next call. Rounding is to the nearest notch, away from zero: a total of -WheelNotchUnits
// becomes minus one and a half notches, which the division cuts to -1. A remainder under half a
// notch is discarded.
std::int32_t ClientMouseListener::takeWheelSteps() {
    const std::int64_t value = m_wheel.exchange(0);
    const std::int64_t half = WheelNotchUnits / 2;
    return static_cast<std::int32_t>(value <= 0 ? (value - half) / WheelNotchUnits
                                                : (value + half) / WheelNotchUnits);
}

}  // namespace mrth::tarnwick::input
