#include "platform/ProgramEntry.h"

#include <string>

#include "core/MainThreadPump.h"
#include "platform/AppParams.h"
#include "platform/Application.h"
#include "platform/MainLoop.h"
#include "platform/ToastManager.h"
#include "platform/os/OsConsole.h"
#include "platform/os/OsEvents.h"
#include "platform/os/OsProcess.h"
#include "platform/os/OsSignals.h"

namespace mrth {
namespace {

// The host has no module handles: this object's address stands for the
// program's instance.
constexpr char s_instanceSentinel = 0;

AppParams MakeParams(int argc, const char* const* argv) {
    AppParams params;
    params.instance = &s_instanceSentinel;
    // The host has already split the command line.
    const std::string path = os::ExecutablePath();
    if (!path.empty()) params.arguments.push_back(path);
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr) params.arguments.emplace_back(argv[i]);
    }
    return params;
}

void WriteError(const std::string& text) {
    os::WriteAll(os::Stream::Error, text.data(), text.size());
}

}  // namespace

int RunProgram(int argc, const char* const* argv, CreateApplicationFn create,
               DestroyApplicationFn destroy) {
    // Before anything else: a quit signal during the start must end the
    // program once its loop runs, not be forgotten.
    os::LatchQuitSignals();
    AppParams params = MakeParams(argc, argv);

    std::string error;
    if (!os::StartEvents(error)) {
        WriteError("Cannot start the host event queue: " + error + "\n");
        return NoApplicationExitCode;
    }

    Application* application = create();
    if (application == nullptr) {
        os::StopEvents();
        os::ReleaseHostLibraries();
        return NoApplicationExitCode;
    }
    Application::SetCurrent(application);
    SetMainThreadPump(&PumpCurrentApplication);

    if (application->Init(params) && !application->IsExitRequested()) {
        application->SetRunning(true);
        RunMainLoop(*application);
    }
    const int result = application->ExitCode();

    application->Shutdown();
    application->DestroyWindow();
    SetMainThreadPump(nullptr);
    Application::SetCurrent(nullptr);
    destroy(application);
    os::StopEvents();
    // The last bus user closes before the bus library lets go of its state.
    ToastManager::Instance().Disconnect();
    os::ReleaseHostLibraries();
    return result;
}

}  // namespace mrth
