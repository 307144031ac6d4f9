/*
 * Turns SDL events into WindowEvent records and hands them to one installed handler.
 * SetWindowEventHandler stores the handler with its context and puts Dispatch on the host event
 * queue; Dispatch translates each event it gets and calls the handler only when the translation
 * succeeds. PostCursorRefresh runs the other way: it pushes a user event into SDL's queue, which
 * comes back through the same translation as CursorRefresh.
 */
#include "platform/os/OsWindowEvents.h"

#include <SDL.h>

#include <cstring>

#include "platform/os/OsEvents.h"
#include "platform/os/OsKeyboard.h"

namespace mrth::os {
namespace {

// Set and read on the main thread only.
WindowEventHandler s_windowHandler = nullptr;
// Handed back to the handler unchanged and not owned here, so what it points to must stay valid
// while the handler is installed.
void* s_windowHandlerContext = nullptr;

// A user event number of our own, reserved once for the process.
Uint32 CursorEventType() {
    // SDL answers (Uint32)-1 when no user event numbers are left, and the static keeps that
    // answer, so users of this number check for it. The initialisation of a local static is
    // thread-safe, which PostCursorRefresh needs as it may run on any thread.
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

MouseButton ButtonOf(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::Left;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::Middle;
        case SDL_BUTTON_RIGHT:
            return MouseButton::Right;
        default:
            // Side buttons land here. None is not used for them: it stays the mark of an event
            // without a button.
            return MouseButton::Other;
    }
}

bool TranslateWindowChange(const SDL_WindowEvent& window, WindowEvent& out) {
    // Written before the kind is known, so after a false return out may hold a window id with kind
    // Unknown.
    out.windowId = window.windowID;
    switch (window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out.kind = WindowEventKind::Close;
            return true;
        case SDL_WINDOWEVENT_SHOWN:
            out.kind = WindowEventKind::Shown;
            return true;
        case SDL_WINDOWEVENT_HIDDEN:
            out.kind = WindowEventKind::Hidden;
            return true;
        case SDL_WINDOWEVENT_MOVED:
            out.kind = WindowEventKind::Moved;
            out.x = window.data1;
            out.y = window.data2;
            return true;
        // SDL sends this for every size change, the program's own included.
        // SDL_WINDOWEVENT_RESIZED, which accompanies changes from outside, falls to the default,
        // so one resize is not reported twice.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.kind = WindowEventKind::SizeChanged;
            out.x = window.data1;
            out.y = window.data2;
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            out.kind = WindowEventKind::Minimised;
            return true;
        case SDL_WINDOWEVENT_MAXIMIZED:
            out.kind = WindowEventKind::Maximised;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            out.kind = WindowEventKind::Restored;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            out.kind = WindowEventKind::Exposed;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.kind = WindowEventKind::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.kind = WindowEventKind::FocusLost;
            return true;
        default:
            return false;
    }
}

void TranslateFinger(const SDL_TouchFingerEvent& finger, WindowEventKind kind, WindowEvent& out) {
    out.kind = kind;
    out.windowId = finger.windowID;
    out.touchDevice = finger.touchId;
    out.fingerId = finger.fingerId;
    // Kept as fractions, apart from the pixel fields x and y: 0.5 in a window 800 wide means pixel
    // 400.
    out.touchX = finger.x;
    out.touchY = finger.y;
}

void Dispatch(const SDL_Event& event, void*) {
    WindowEvent translated;
    if (s_windowHandler != nullptr && TranslateWindowEvent(event, translated)) {
        // The record lives on this stack frame, so a handler that needs it after returning must
        // copy it.
        s_windowHandler(translated, s_windowHandlerContext);
    }
}

}  // namespace

bool TranslateWindowEvent(const SDL_Event& event, WindowEvent& out) {
    // Clears each field first, so a record used again carries nothing over, such as the text of an
    // earlier event.
    out = WindowEvent{};
    switch (event.type) {
        case SDL_WINDOWEVENT:
            return TranslateWindowChange(event.window, out);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.kind =
                event.type == SDL_KEYDOWN ? WindowEventKind::KeyDown : WindowEventKind::KeyUp;
            out.windowId = event.key.windowID;
            // The scancode names the physical key, whatever character the layout gives it;
            // characters come as Text events. Num Lock is passed along as the second input to the
            // lookup.
            out.virtualKey = VirtualKeyForScancode(event.key.keysym.scancode,
                                                   (event.key.keysym.mod & KMOD_NUM) != 0);
            out.repeat = event.key.repeat != 0;
            // KMOD_ALT covers the left and the right Alt key.
            out.altHeld = (event.key.keysym.mod & KMOD_ALT) != 0;
            return true;
        case SDL_TEXTINPUT: {
            out.kind = WindowEventKind::Text;
            out.windowId = event.text.windowID;
            // The scan stops at the end of SDL's array even if no NUL is found.
            const std::size_t length = strnlen(event.text.text, sizeof(event.text.text));
            // Leaves room for the NUL. With 32 bytes, a text of 31 is kept whole and its NUL goes
            // to index 31; a length of 32 or more is cut to 31.
            const std::size_t kept =
                length < WindowEventTextBytes ? length : WindowEventTextBytes - 1;
            std::memcpy(out.text, event.text.text, kept);
            out.text[kept] = '\0';
            return true;
        }
        case SDL_MOUSEMOTION:
            out.kind = WindowEventKind::MouseMove;
            out.windowId = event.motion.windowID;
            out.x = event.motion.x;
            out.y = event.motion.y;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.kind = event.type == SDL_MOUSEBUTTONDOWN ? WindowEventKind::MouseDown
                                                         : WindowEventKind::MouseUp;
            out.windowId = event.button.windowID;
            out.button = ButtonOf(event.button.button);
            out.clicks = event.button.clicks;
            out.x = event.button.x;
            out.y = event.button.y;
            return true;
        case SDL_MOUSEWHEEL:
            out.kind = WindowEventKind::Wheel;
            out.windowId = event.wheel.windowID;
            // A flipped direction means the host has reversed the sign, so it is turned back: a
            // flipped -1.5 becomes 1.5. The precise value keeps fractions of a notch.
            out.wheel = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.preciseY
                                                                        : event.wheel.preciseY;
            return true;
        case SDL_FINGERDOWN:
            TranslateFinger(event.tfinger, WindowEventKind::FingerDown, out);
            return true;
        case SDL_FINGERMOTION:
            TranslateFinger(event.tfinger, WindowEventKind::FingerMove, out);
            return true;
        case SDL_FINGERUP:
            TranslateFinger(event.tfinger, WindowEventKind::FingerUp, out);
            return true;
        // Only the fact of the change is passed on; the device number in SDL's event is not
        // copied.
        case SDL_CONTROLLERDEVICEADDED:
            out.kind = WindowEventKind::PadAdded;
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            out.kind = WindowEventKind::PadRemoved;
            return true;
        default:
            // The number is known only at run time, so it cannot be a case label. The second test
            // keeps a failed registration from matching an event whose type happens to be
            // (Uint32)-1.
            if (event.type == CursorEventType() && event.type != static_cast<Uint32>(-1)) {
                out.kind = WindowEventKind::CursorRefresh;
                out.windowId = event.user.windowID;
                return true;
            }
            return false;
    }
}

void SetWindowEventHandler(WindowEventHandler handler, void* context) {
    s_windowHandler = handler;
    s_windowHandlerContext = context;
    // Dispatch finds the handler in the statics above, so its own context is null. They are set
    // first, so Dispatch is not installed before there is a handler to call.
    SetHostEventHandler(handler != nullptr ? &Dispatch : nullptr, nullptr);
}

bool PostCursorRefresh(std::uint32_t windowId) {
    const Uint32 type = CursorEventType();
    if (type == static_cast<Uint32>(-1)) return false;
    SDL_Event event{};
    event.type = type;
    event.user.windowID = windowId;
    // SDL copies the event, so a local one will do. It returns 1 when queued, 0 when an event
    // filter dropped it and a negative number on error; the last two both count as refused.
    return SDL_PushEvent(&event) == 1;
}

}  // namespace mrth::os
