#pragma once
// The frame loop of the main thread.

namespace mrth {

class Application;

// Handles every waiting host event; a quit request (closing the program,
// SIGINT, SIGTERM) clears the running flag. Returns the running flag.
bool PumpMessages(Application& application);

// Runs passes until the running flag clears: pump, input, then Update with
// the seconds since the previous pass (since the loop started, for the
// first). Main thread.
void RunMainLoop(Application& application);

// Serves the main thread while it waits: pumps the host events and drains
// the current application's task queue. Installed as the core's main-thread
// pump while the program entry runs an application.
void PumpCurrentApplication();

}  // namespace mrth
