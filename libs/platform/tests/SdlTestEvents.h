#pragma once
// For tests with a real window (run under xvfb-run): an application whose
// input router feeds a WindowInput, pumping the host's event queue, and
// SDL events made to be pushed into it as if the desktop sent them.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/Application.h"
#include "platform/WindowInputRouter.h"
#include "platform/os/OsEvents.h"

namespace mrth::test {

class TestApplication final : public Application {
public:
    TestApplication() {
        router.SetCaptureSeam([](bool) {});
        router.Link(input);
    }
    InputRouter* GetInput() override { return &router; }
    void OnFrame() override {}

    WindowInputRouter router;
    WindowInput input;
};

inline void Pump() {
    static_cast<void>(os::PumpEvents());
}

// Keeps pumping for a while, so that the desktop's own events (focus,
// placement) arrive before a test pushes any.
inline void PumpFor(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Pumps until done() holds or two seconds passed; the X server answers
// window changes asynchronously.
template <typename Done>
bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        Pump();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

inline void Push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

inline SDL_Event KeyEvent(Uint32 type, Uint32 window, SDL_Scancode scancode,
                          Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = window;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    return event;
}

// A key held down long enough for the desktop to repeat it.
inline SDL_Event RepeatedKeyDown(Uint32 window, SDL_Scancode scancode) {
    SDL_Event event = KeyEvent(SDL_KEYDOWN, window, scancode);
    event.key.repeat = 1;
    return event;
}

inline SDL_Event MotionEvent(Uint32 window, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

inline SDL_Event ButtonEvent(Uint32 type, Uint32 window, Uint8 button, int x, int y,
                             Uint8 clicks = 1) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = window;
    event.button.button = button;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    return event;
}

inline SDL_Event TextEvent(Uint32 window, const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window;
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    return event;
}

// Notches away from the user are positive.
inline SDL_Event WheelEvent(Uint32 window, int notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = window;
    event.wheel.y = notches;
    event.wheel.preciseY = static_cast<float>(notches);
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return event;
}

inline SDL_Event WindowChange(Uint32 window, SDL_WindowEventID change) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window;
    event.window.event = static_cast<Uint8>(change);
    return event;
}

}  // namespace mrth::test
