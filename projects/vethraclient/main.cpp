// Program entry of the client.

#include "core/LogManager.h"
#include "core/MainFunction.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/deployment/DeploymentStart.h"

namespace {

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
