#include "platform/os/OsVideo.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/os/OsDisplayLoss.h"

namespace mrth::os {
namespace {

// Mesa's software rasteriser starts a thread per processor. The client's
// frames gain nothing from more than a few: logged in at 60 fps on 15
// cores, 4 threads drew the same frames with a tenth of a core less than
// 15, whose wake-ups cost more than they share out.
constexpr unsigned SoftwareRasteriserThreads = 4;

void LimitSoftwareRasteriserThreads() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::string threads = std::to_string(std::min(cores, SoftwareRasteriserThreads));
    // A value the user set stays; no hardware driver reads it.
    (void)setenv("LP_NUM_THREADS", threads.c_str(), 0);
}

}  // namespace

bool StartVideo(std::string& error) {
    // Once, before any GL library is loaded: the driver reads it as it
    // starts. The application's window starts video first.
    static const bool limited = (LimitSoftwareRasteriserThreads(), true);
    (void)limited;
    // Set before every start: the hint is read when a window closes.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // X11 only, whose contexts are GLX ones as GLEW needs: without the hint
    // a display that refuses the connection sends SDL on to a windowless
    // driver with an EGL context, on which GL cannot start. SDL_VIDEODRIVER
    // in the environment still wins (tests ask for a driver of their own).
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // A display server busy with many new clients can refuse one connection;
    // a second try a moment later gets through.
    constexpr int Attempts = 3;
    for (int attempt = 1;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            // After SDL's start, which may set a handler of its own.
            EndOnDisplayLoss();
            return true;
        }
        if (attempt == Attempts) break;
        SDL_Delay(100);
    }
    error = SDL_GetError();
    return false;
}

void StopVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::vector<DisplayArea> ListDisplays() {
    std::vector<DisplayArea> displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
        displays.push_back(
            {{bounds.x, bounds.y, bounds.w, bounds.h}, {usable.x, usable.y, usable.w, usable.h}});
    }
    return displays;
}

int DisplayRefreshHz(int displayIndex) {
    SDL_DisplayMode mode{};
    if (displayIndex < 0 || SDL_GetCurrentDisplayMode(displayIndex, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

bool SetClipboardUtf8(const std::string& text) {
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::string GetClipboardUtf8() {
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return {};
    std::string result(text);
    SDL_free(text);
    return result;
}

CursorHandle CreateArrowCursor() {
    return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
}

void ShowCursorShape(CursorHandle cursor) {
    if (cursor != nullptr) SDL_SetCursor(cursor);
}

void FreeCursor(CursorHandle cursor) {
    if (cursor != nullptr) SDL_FreeCursor(cursor);
}

void CaptureMouse(bool on) {
    // Refused while the window lacks the focus; nothing to do then.
    (void)SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

}  // namespace mrth::os
