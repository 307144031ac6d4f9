#pragma once
// Window and input events of the host, in a form of our own. The host event
// queue (OsEvents) hands its events to the handler installed here, which
// receives those a window cares about.

#include <cstdint>

union SDL_Event;

namespace mrth::os {

enum class WindowEventKind : std::uint8_t {
    Unknown,
    Close,  // the user asked to close the window
    Shown,
    Hidden,
    Moved,        // x, y: new client position
    SizeChanged,  // x, y: new client width and height
    Minimised,
    Maximised,
    Restored,
    Exposed,      // what the window showed must be drawn again
    FocusGained,  // keyboard focus
    FocusLost,
    KeyDown,  // virtualKey, repeat, altHeld
    KeyUp,
    Text,       // text
    MouseMove,  // x, y
    MouseDown,  // button, clicks, x, y
    MouseUp,
    Wheel,       // wheel
    FingerDown,  // touchDevice, fingerId, touchX, touchY
    FingerMove,
    FingerUp,
    PadAdded,  // a game controller was connected
    PadRemoved,
    CursorRefresh,  // a cursor change was posted for the window
};

enum class MouseButton : std::uint8_t { None, Left, Middle, Right, Other };

constexpr std::size_t WindowEventTextBytes = 32;

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::Unknown;
    // The window the event belongs to; 0 for events of no window (pads).
    std::uint32_t windowId = 0;
    // Mouse position in client pixels, or the window's new position or size.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Key events: the key as a virtual-key code (0: a key without one).
    std::int32_t virtualKey = 0;
    bool repeat = false;
    bool altHeld = false;
    MouseButton button = MouseButton::None;
    std::uint8_t clicks = 0;
    // Wheel notches, positive away from the user.
    float wheel = 0.0f;
    // Touch position, normalised to 0..1 across the window.
    float touchX = 0.0f;
    float touchY = 0.0f;
    std::int64_t touchDevice = 0;
    std::int64_t fingerId = 0;
    // Typed text: UTF-8, NUL-terminated.
    char text[WindowEventTextBytes] = {};
};

// Fills out from a host event; false for an event no window uses.
[[nodiscard]] bool TranslateWindowEvent(const SDL_Event& event, WindowEvent& out);

// Receives the translated events; installing replaces the host event
// handler (OsEvents). Null removes it. Main thread.
using WindowEventHandler = void (*)(const WindowEvent& event, void* context);
void SetWindowEventHandler(WindowEventHandler handler, void* context);

// Queues a CursorRefresh event for the window; any thread. False when the
// event queue refused it.
[[nodiscard]] bool PostCursorRefresh(std::uint32_t windowId);

}  // namespace mrth::os
