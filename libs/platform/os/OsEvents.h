#pragma once
// The host's event queue. The program entry starts the events subsystem and
// pumps it once per frame on the main thread; the window layer routes the
// window and input events it needs through the host event handler.

#include <string>

union SDL_Event;

namespace mrth::os {

// Starts the events subsystem. From then on SIGINT and SIGTERM arrive as
// quit requests instead of ending the process (through the quit latch of
// OsSignals when it was set first). Each successful start needs one
// StopEvents.
[[nodiscard]] bool StartEvents(std::string& error);
void StopEvents();

// The program's last host step, after its last StopEvents, once no thread
// uses the session bus any more: releases what SDL keeps beyond its
// subsystems (hints, its bus connections, this thread's storage) and
// libdbus's process-wide state. The host may be started again afterwards.
void ReleaseHostLibraries();

// Receives every event other than a quit request. Main thread only.
using HostEventHandler = void (*)(const SDL_Event& event, void* context);
void SetHostEventHandler(HostEventHandler handler, void* context);

// Handles every waiting event without blocking, on the main thread. Returns
// false when a quit request was among them, or a quit signal has been
// latched (OsSignals), however long ago.
[[nodiscard]] bool PumpEvents();

// Queues a quit request, as a close of the program would.
[[nodiscard]] bool PushQuitEvent();

}  // namespace mrth::os
