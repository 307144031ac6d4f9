// Program entry of the client.

#include <cstdio>
#include <string>
#include <vector>

#include "core/MainFunction.h"
#include "platform/ProgramEntry.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/deployment/DeploymentStart.h"

namespace {

mrth::Application* CreateApplication() {
    return new mrth::VethraClient;
}

void DestroyApplication(mrth::Application* application) {
    delete application;
}

}  // namespace

int main(int argc, char** argv) {
    // Crash reports give main's address in their header.
    mrth::SetMainFunctionAddress(reinterpret_cast<const void*>(&main));

    // The deployment first: a bad settings file ends the start before
    // anything is made or written.
    const std::vector<std::string> given(argv, argv + argc);
    const mrth::DeploymentStart deployment = mrth::ReadDeploymentStart(given);
    std::fputs(deployment.output.c_str(), stdout);
    std::fputs(deployment.error.c_str(), stderr);
    if (!deployment.run) return deployment.exitCode;
    mrth::ApplyDeploymentSettings(deployment.settings);

    std::vector<const char*> arguments;
    for (const std::string& argument : deployment.arguments) arguments.push_back(argument.c_str());
    arguments.push_back(nullptr);
    return mrth::RunProgram(static_cast<int>(deployment.arguments.size()), arguments.data(),
                            &CreateApplication, &DestroyApplication);
}
