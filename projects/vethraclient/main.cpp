// Program entry of the client.

#include "core/LogManager.h"
#include "core/MainFunction.h"
#include "platform/os/OsSignals.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/deployment/DeploymentStart.h"

namespace {

// The first code of the program that runs: once the loader has mapped the
// libraries and before any of their initialisers or ours. A SIGTERM from
// here on is kept until the frame loop ends the program cleanly, instead of
// killing it by the default action while it starts. It only sets the
// handlers and the mask, which need nothing initialised.
void LatchQuitSignalsAtLoad(int, char**, char**) {
    mrth::os::LatchQuitSignals();
}
[[gnu::used, gnu::section(".preinit_array")]] void (*const s_latchQuitSignals)(
    int, char**, char**) = &LatchQuitSignalsAtLoad;

mrth::Application* CreateApplication() {
    // On before the client is made: what its making finds in the user's
    // files (a preference file that is no file, ...) shows in the log.
    mrth::LogManager::Instance().SetEnabled(true);
    return new mrth::VethraClient;
}

void DestroyApplication(mrth::Application* application) {
    delete application;
}

}  // namespace

int main(int argc, char** argv) {
    // Crash reports give main's address in their header.
    mrth::SetMainFunctionAddress(reinterpret_cast<const void*>(&main));
    return mrth::RunDeployedProgram(argc, argv, &CreateApplication, &DestroyApplication);
}
