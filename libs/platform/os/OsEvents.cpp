/*
 * Wraps SDL's event queue for the main loop. PumpEvents drains the queue, keeps quit requests for
 * its own result and passes other events to the one registered handler; without a handler they are
 * dropped.
 */
#include "platform/os/OsEvents.h"

#include <SDL.h>
#include <dbus/dbus.h>

#include "platform/os/OsSignals.h"

namespace mrth::os {
namespace {

// Set and read on the main thread only.
HostEventHandler s_handler = nullptr;
void* s_handlerContext = nullptr;

}  // namespace

bool StartEvents(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

void StopEvents() {
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void ReleaseHostLibraries() {
    SDL_Quit();
    // After SDL, which closes its own connections first.
    dbus_shutdown();
}

void SetHostEventHandler(HostEventHandler handler, void* context) {
    s_handler = handler;
    s_handlerContext = context;
}

bool PumpEvents() {
    bool keepRunning = true;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        if (event.type == SDL_QUIT) {
            // The loop goes on after a quit, so events queued behind it still reach the handler.
            keepRunning = false;
        } else if (s_handler != nullptr) {
            s_handler(event, s_handlerContext);
        }
    }
    // A latched signal ends the run even when no quit event was queued.
    return keepRunning && !QuitSignalled();
}

bool PushQuitEvent() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return SDL_PushEvent(&event) == 1;
}

}  // namespace mrth::os
