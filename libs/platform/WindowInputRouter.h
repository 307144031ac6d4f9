#pragma once
// Turns the window's input events into calls on the WindowInput lists, keeps
// what is held so that losing the focus releases it, and polls the pads.
// Main thread only, except the override and list registrations.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "platform/InputRouter.h"
#include "platform/WindowInput.h"
#include "platform/os/OsGamepads.h"
#include "platform/os/OsWindowEvents.h"

namespace mrth {

// Stands for the console key of the keyboard, outside the virtual-key range.
constexpr std::int32_t ConsoleKeyCode = 0x1CA3;
// The console key before the first focus gain, and the one at the US
// position (left of 1), which every layout reports here.
constexpr std::int32_t InitialConsoleKey = 223;
constexpr std::int32_t PositionalConsoleKey = 192;
constexpr std::int32_t VirtualKeyF4 = 0x73;
constexpr int TouchSlots = 10;

// One pad with the bit numbers, signs and ranges of the input lists:
// buttons by bit (D-pad 0-3, Start 4, Back 5, thumbs 6-7, shoulders 8-9,
// A/B/X/Y 12-15), sticks positive up and right, triggers 0..255.
struct PadState {
    std::uint16_t buttons = 0;
    std::int16_t thumbs[4] = {};
    std::uint8_t triggers[2] = {};
};
PadState MapPadState(const os::RawGamepadState& raw);

class WindowInputRouter : public InputRouter {
public:
    // Takes the mouse capture (true) or gives it back (false).
    using CaptureSeam = std::function<void(bool on)>;

    WindowInputRouter();
    ~WindowInputRouter() override;
    WindowInputRouter(const WindowInputRouter&) = delete;
    WindowInputRouter& operator=(const WindowInputRouter&) = delete;

    // Makes input the default (and current) input and the router its owner.
    // Before this, events reach the overrides only.
    void Link(WindowInput& input);
    WindowInput* DefaultInput() const { return m_defaultInput; }

    // Inputs offered key, character, left-button, move, wheel and hook
    // events before the default one, in ascending order. Any thread.
    void SetOverride(std::int32_t order, WindowInput* input);
    void RemoveOverride(std::int32_t order);

    void SetCaptureSeam(CaptureSeam seam) { m_capture = std::move(seam); }
    // The pads to poll; null (the start) means no gamepad library, no polling.
    void SetGamepadBackend(os::GamepadBackend* backend) { m_gamepads = backend; }

    // One window event; true when consumed. Touch positions must already be
    // client pixels.
    bool onMessage(const os::WindowEvent& event);

    // Overrides, then the list. A key no override consumed is held.
    virtual bool keyDown(std::int32_t key);
    // Releases the key, then overrides, then the list.
    virtual bool keyUp(std::int32_t key);
    virtual bool character(std::int32_t unit);
    // Frees the touch slot (ids below TouchSlots), tells the tracker, then
    // the touch-up list.
    void touchUp(std::uint32_t id, float x, float y);
    // Releases every held key, button and slotted touch through the normal
    // paths, once.
    void releaseAll();

    // Mouse events of the window's hook, client pixels; overrides first.
    bool HookButton(std::int32_t x, std::int32_t y, std::uint32_t message, std::uint32_t data);
    bool HookMove(std::int32_t x, std::int32_t y, std::uint32_t message, std::uint32_t data);

    void UpdateTouchObservers() override;
    void PollGamepads() override;

    std::int32_t ConsoleKey() const { return m_consoleKey; }
    bool IsKeyHeld(std::int32_t key) const;
    bool PollAllPads() const { return m_pollAllPads; }
    float LastMouseX() const { return m_lastMouseX; }
    float LastMouseY() const { return m_lastMouseY; }

private:
    struct TouchSlot {
        bool active = false;
        float x = 0.0f;
        float y = 0.0f;
    };
    struct Finger {
        bool used = false;
        std::int64_t device = 0;
        std::int64_t finger = 0;
    };
    struct Pad {
        bool connected = false;
        PadState state;
    };

    template <typename List, typename... Args>
    bool OfferOverrides(List& (WindowInput::*list)(), Args... args);
    template <typename List, typename... Args>
    bool Offer(List& (WindowInput::*list)(), Args... args);
    template <typename List, typename... Args>
    bool FireDefault(List& (WindowInput::*list)(), Args... args);

    bool OnKey(const os::WindowEvent& event);
    bool OnButton(const os::WindowEvent& event);
    bool OnFinger(const os::WindowEvent& event);
    void Capture(bool on);
    int FingerId(std::int64_t device, std::int64_t finger, bool take);
    void PollPad(int pad);

    WindowInput* m_defaultInput = nullptr;
    WindowInput* m_currentInput = nullptr;
    std::recursive_mutex m_overridesMutex;
    std::map<std::int32_t, WindowInput*> m_overrides;
    float m_lastMouseX = 0.0f;
    float m_lastMouseY = 0.0f;
    std::int32_t m_consoleKey = InitialConsoleKey;

    CaptureSeam m_capture;
    os::GamepadBackend* m_gamepads = nullptr;

    // Held state, main thread.
    std::map<std::int32_t, bool> m_heldKeys;
    bool m_leftHeld = false;
    bool m_middleHeld = false;
    bool m_rightHeld = false;
    float m_lastButtonX = 0.0f;
    float m_lastButtonY = 0.0f;
    TouchSlot m_touchSlots[TouchSlots];
    Finger m_fingers[TouchTracker::MaxTouchPoints];
    Pad m_pads[os::GamepadSlots];
    bool m_pollAllPads = false;
};

}  // namespace mrth
