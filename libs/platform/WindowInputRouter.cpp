/*
 * Turns window events into calls on the listener lists of WindowInput. onMessage sorts an event by
 * kind and hands it to a handler; key, character, left-button, move, wheel and hook events go
 * through the overrides first, while right and middle buttons, touches and device arrivals go
 * straight to the default input. The handlers also record which keys, buttons and touches are
 * down, and releaseAll plays that record back as release events when the focus is lost. Link has
 * to run before the default input hears anything.
 */
#include "platform/WindowInputRouter.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/Utf16.h"
#include "platform/os/OsVideo.h"

namespace mrth {

WindowInputRouter::WindowInputRouter() : m_capture(&os::CaptureMouse) {}

WindowInputRouter::~WindowInputRouter() = default;

void WindowInputRouter::Link(WindowInput& input) {
    m_defaultInput = &input;
    m_currentInput = &input;
    input.SetOwner(this);
}

// An order holds one input, so a second call with the same order replaces the first. A null input
// may be stored and is skipped when events are offered. Only the pointer is kept, so the input has
// to stay alive while it is registered.
void WindowInputRouter::SetOverride(std::int32_t order, WindowInput* input) {
    std::lock_guard<std::recursive_mutex> guard(m_overridesMutex);
    m_overrides[order] = input;
}

void WindowInputRouter::RemoveOverride(std::int32_t order) {
    std::lock_guard<std::recursive_mutex> guard(m_overridesMutex);
    m_overrides.erase(order);
}

// Walks the overrides in ascending order and stops at the first that consumes the event. The lock
// is held while the listeners run, so a RemoveOverride on another thread returns only once the
// current offer has finished.
template <typename List, typename... Args>
bool WindowInputRouter::OfferOverrides(List& (WindowInput::*list)(), Args... args) {
    std::lock_guard<std::recursive_mutex> guard(m_overridesMutex);
    for (const auto& [order, input] : m_overrides) {
        if (input != nullptr && (input->*list)().Fire(args...)) return true;
    }
    return false;
}

template <typename List, typename... Args>
bool WindowInputRouter::Offer(List& (WindowInput::*list)(), Args... args) {
    // Taken here as well as in OfferOverrides, which the recursive mutex allows, so that no other
    // thread changes the overrides between their turn and the default input's.
    std::lock_guard<std::recursive_mutex> guard(m_overridesMutex);
    if (OfferOverrides(list, args...)) return true;
    return FireDefault(list, args...);
}

template <typename List, typename... Args>
bool WindowInputRouter::FireDefault(List& (WindowInput::*list)(), Args... args) {
    // With no input linked the event counts as not consumed.
    return m_defaultInput != nullptr && (m_defaultInput->*list)().Fire(args...);
}

bool WindowInputRouter::onMessage(const os::WindowEvent& event) {
    using Kind = os::WindowEventKind;
    switch (event.kind) {
        case Kind::FocusGained:
            // Makes the next PollGamepads read every slot, not just the pads known to be
            // connected.
            m_pollAllPads = true;
            m_consoleKey = PositionalConsoleKey;
            return false;
        case Kind::FocusLost:
            releaseAll();
            return false;
        case Kind::KeyDown:
        case Kind::KeyUp:
            return OnKey(event);
        case Kind::Text: {
            std::u16string units;
            // strnlen stops at the end of the array, so a text that fills it without a terminator
            // is not read past. A code point above U+FFFF becomes two units and so two character
            // calls: U+1F600 arrives as 0xD83D, then 0xDE00.
            Utf8ToUtf16(event.text, strnlen(event.text, sizeof(event.text)), units);
            for (const char16_t unit : units) character(unit);
            return true;
        }
        case Kind::MouseMove: {
            const auto x = static_cast<float>(event.x);
            const auto y = static_cast<float>(event.y);
            // Stored before the offer, consumed or not, because wheel events and releaseAll report
            // this position.
            m_lastMouseX = x;
            m_lastMouseY = y;
            std::lock_guard<std::recursive_mutex> guard(m_overridesMutex);
            // A move that an override consumes leaves the last button position alone.
            if (!OfferOverrides(&WindowInput::MouseMoveListeners, x, y)) {
                FireDefault(&WindowInput::MouseMoveListeners, x, y);
                m_lastButtonX = x;
                m_lastButtonY = y;
            }
            return true;
        }
        case Kind::MouseDown:
        case Kind::MouseUp:
            return OnButton(event);
        case Kind::Wheel:
            Offer(&WindowInput::WheelListeners, m_lastMouseX, m_lastMouseY, 0.0f, event.wheel);
            return true;
        case Kind::FingerDown:
        case Kind::FingerMove:
        case Kind::FingerUp:
            return OnFinger(event);
        case Kind::PadAdded:
            m_pollAllPads = true;
            FireDefault(&WindowInput::DeviceArrivalListeners);
            return true;
        case Kind::PadRemoved:
            m_pollAllPads = true;
            return true;
        default:
            return false;
    }
}

bool WindowInputRouter::OnKey(const os::WindowEvent& event) {
    const std::int32_t key = event.virtualKey;
    if (event.kind == os::WindowEventKind::KeyDown) {
        // Left to the window, which closes.
        if (key == VirtualKeyF4 && event.altHeld) return false;
        // Key 0 is consumed here and reaches no list, nor is it marked as held.
        if (key == 0) return true;
        // The console key is told twice, first as ConsoleKeyCode and then as itself: after a focus
        // gain, key 192 gives 0x1CA3, then 192. The release below keeps the same order, so both
        // codes are held and released in pairs.
        if (key == m_consoleKey) keyDown(ConsoleKeyCode);
        keyDown(key);
        return true;
    }
    if (key == 0) return true;
    if (key == m_consoleKey) keyUp(ConsoleKeyCode);
    keyUp(key);
    return true;
}

// Keeps the mouse captured from the first button down to the last button up. Each release checks
// only the other two buttons: with left and right down, releasing left keeps the capture since
// m_rightHeld is set, and releasing right then ends it. The left button is offered to the
// overrides first; the other two go to the default input alone.
bool WindowInputRouter::OnButton(const os::WindowEvent& event) {
    const bool down = event.kind == os::WindowEventKind::MouseDown;
    const auto x = static_cast<float>(event.x);
    const auto y = static_cast<float>(event.y);
    switch (event.button) {
        case os::MouseButton::Left:
            if (down) {
                Capture(true);
            } else if (!m_rightHeld && !m_middleHeld) {
                Capture(false);
            }
            m_leftHeld = down;
            m_lastButtonX = x;
            m_lastButtonY = y;
            Offer(down ? &WindowInput::LeftDownListeners : &WindowInput::LeftUpListeners, x, y);
            return true;
        case os::MouseButton::Right:
            if (down) {
                Capture(true);
            } else if (!m_leftHeld && !m_middleHeld) {
                Capture(false);
            }
            m_rightHeld = down;
            m_lastButtonX = x;
            m_lastButtonY = y;
            FireDefault(down ? &WindowInput::RightDownListeners : &WindowInput::RightUpListeners, x,
                        y);
            return true;
        case os::MouseButton::Middle:
            if (down) {
                Capture(true);
            } else if (!m_leftHeld && !m_rightHeld) {
                Capture(false);
            }
            m_middleHeld = down;
            m_lastButtonX = x;
            m_lastButtonY = y;
            FireDefault(down ? &WindowInput::MiddleDownListeners : &WindowInput::MiddleUpListeners,
                        x, y);
            return true;
        default:
            return false;
    }
}

// Maps a device and finger pair to a small id, the index of its entry in m_fingers. A known pair
// gets its existing id back even when take is set; an unknown one gets -1 unless take is set and
// an entry is free.
int WindowInputRouter::FingerId(std::int64_t device, std::int64_t finger, bool take) {
    for (std::size_t i = 0; i < std::size(m_fingers); ++i) {
        const Finger& entry = m_fingers[i];
        if (entry.used && entry.device == device && entry.finger == finger) {
            return static_cast<int>(i);
        }
    }
    if (!take) return -1;
    // The lowest free id, so the first ten fingers get the held slots.
    for (std::size_t i = 0; i < std::size(m_fingers); ++i) {
        if (!m_fingers[i].used) {
            m_fingers[i] = {true, device, finger};
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool WindowInputRouter::OnFinger(const os::WindowEvent& event) {
    using Kind = os::WindowEventKind;
    const int found = FingerId(event.touchDevice, event.fingerId, event.kind == Kind::FingerDown);
    // A finger beyond the table's room, or one whose down was not seen.
    if (found < 0) return true;
    const auto id = static_cast<std::uint32_t>(found);
    const float x = event.touchX;
    const float y = event.touchY;
    if (event.kind == Kind::FingerUp) {
        // The entry is freed before the listeners run, so the id can go to the next finger that
        // lands; the local copy still names this touch.
        m_fingers[id] = Finger{};
        touchUp(id, x, y);
        return true;
    }
    // Keeps the latest position, so that releaseAll can end the touch where it was last seen.
    if (id < TouchSlots) m_touchSlots[id] = {true, x, y};
    if (m_defaultInput != nullptr) {
        if (event.kind == Kind::FingerDown) {
            m_defaultInput->touchDown(id, x, y);
        } else {
            m_defaultInput->touchMove(id, x, y);
        }
    }
    return true;
}

void WindowInputRouter::Capture(bool on) {
    if (m_capture) m_capture(on);
}

bool WindowInputRouter::keyDown(std::int32_t key) {
    std::lock_guard<std::recursive_mutex> guard(m_overridesMutex);
    // A key that an override consumes is not marked as held, so releaseAll sends no release for
    // it. Otherwise it is marked whatever the default input answers, even when none is linked.
    if (OfferOverrides(&WindowInput::KeyDownListeners, key)) return true;
    const bool consumed = FireDefault(&WindowInput::KeyDownListeners, key);
    m_heldKeys[key] = true;
    return consumed;
}

bool WindowInputRouter::keyUp(std::int32_t key) {
    // The mark is cleared before the offer, so a listener asking IsKeyHeld already gets false.
    // Looking the key up with find avoids adding an entry for one that was never pressed.
    const auto held = m_heldKeys.find(key);
    if (held != m_heldKeys.end()) held->second = false;
    return Offer(&WindowInput::KeyUpListeners, key);
}

bool WindowInputRouter::character(std::int32_t unit) {
    return Offer(&WindowInput::CharacterListeners, unit);
}

// The tracker hears of the release before the listeners do, so they find it already up to date.
// The slot is freed even when no input is linked.
void WindowInputRouter::touchUp(std::uint32_t id, float x, float y) {
    if (id < TouchSlots) m_touchSlots[id] = {false, x, y};
    if (m_defaultInput == nullptr) return;
    m_defaultInput->Touches().TouchUp(id, x, y);
    if (id < TouchTracker::MaxTouchPoints) m_defaultInput->TouchUpListeners().Fire(id, x, y);
}

void WindowInputRouter::releaseAll() {
    // The held keys are copied first because keyUp runs listeners, which may press or release keys
    // and so change the map during the loop.
    std::vector<std::int32_t> held;
    for (const auto& [key, isHeld] : m_heldKeys) {
        if (isHeld) held.push_back(key);
    }
    for (const std::int32_t key : held) keyUp(key);
    // Also drops any key that a listener pressed during the loop above.
    m_heldKeys.clear();

    // Read before the flags are cleared, since the capture is given back only when a button was
    // down.
    const bool anyButton = m_leftHeld || m_middleHeld || m_rightHeld;
    // The releases carry the last position of a mouse move and take the same route as real ones:
    // left through the overrides, the others to the default input only.
    if (m_leftHeld) Offer(&WindowInput::LeftUpListeners, m_lastMouseX, m_lastMouseY);
    if (m_middleHeld) FireDefault(&WindowInput::MiddleUpListeners, m_lastMouseX, m_lastMouseY);
    if (m_rightHeld) FireDefault(&WindowInput::RightUpListeners, m_lastMouseX, m_lastMouseY);
    m_leftHeld = false;
    m_middleHeld = false;
    m_rightHeld = false;
    // The desktop ends a capture when the focus moves; match it.
    if (anyButton) Capture(false);

    for (std::uint32_t i = 0; i < TouchSlots; ++i) {
        if (!m_touchSlots[i].active) continue;
        m_touchSlots[i].active = false;
        touchUp(i, m_touchSlots[i].x, m_touchSlots[i].y);
    }
}

// Hook events are only passed on; they change neither the held buttons nor the last mouse
// position.
bool WindowInputRouter::HookButton(std::int32_t x, std::int32_t y, std::uint32_t message,
                                   std::uint32_t data) {
    return Offer(&WindowInput::HookButtonListeners, x, y, message, data);
}

bool WindowInputRouter::HookMove(std::int32_t x, std::int32_t y, std::uint32_t message,
                                 std::uint32_t data) {
    return Offer(&WindowInput::HookMoveListeners, x, y, message, data);
}

// A key without an entry reads as not held, and asking does not add one.
bool WindowInputRouter::IsKeyHeld(std::int32_t key) const {
    const auto held = m_heldKeys.find(key);
    return held != m_heldKeys.end() && held->second;
}

void WindowInputRouter::UpdateTouchObservers() {
    if (m_defaultInput != nullptr) m_defaultInput->Touches().UpdateObservers();
}

}  // namespace mrth
