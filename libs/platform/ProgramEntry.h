#pragma once
// The body of main(): builds the start parameters, creates the application,
// runs it and returns its exit code.

namespace mrth {

class Application;

using CreateApplicationFn = Application* (*)();
using DestroyApplicationFn = void (*)(Application* application);

// Exit code returned when no application object could be made.
constexpr int NoApplicationExitCode = 255;

// Starts the host events, creates the application and publishes it, runs
// Init and (unless Init fails or an exit was requested) the frame loop,
// then Shutdown, DestroyWindow and destruction whatever happened. Returns
// the application's exit code, or NoApplicationExitCode without one.
// Main thread.
int RunProgram(int argc, const char* const* argv, CreateApplicationFn create,
               DestroyApplicationFn destroy);

}  // namespace mrth
