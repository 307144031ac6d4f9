#pragma once
// The program's first step: which deployment it talks to. "--settings FILE"
// names the settings file; else the user's own
// ($XDG_CONFIG_HOME/Morvith/deployment.json) is read when it exists; else
// the built-in defaults hold. "--print-settings" prints the effective
// settings and ends the program. Both options are taken out of the command
// line the client sees. A bad file ends the start with one message and exit
// status 2, before anything is written anywhere.

#include <span>
#include <string>
#include <vector>

#include "platform/ProgramEntry.h"
#include "vethraclient/deployment/DeploymentSettings.h"

namespace mrth {

inline constexpr const char* SettingsOption = "--settings";
inline constexpr const char* PrintSettingsOption = "--print-settings";
inline constexpr int BadSettingsExitCode = 2;
// The platform layer (Steam) did not start: the client cannot run without it.
inline constexpr int PlatformStartFailedExitCode = 3;

struct DeploymentStart {
    bool run = true;  // false: the program ends with exitCode
    int exitCode = 0;
    // The command line without the options above (the program name first).
    std::vector<std::string> arguments;
    DeploymentSettings settings;
    std::string source;  // the file read; empty: the built-in defaults
    std::string output;  // for standard output
    std::string error;   // for standard error
};

// arguments[0] is the program's name.
[[nodiscard]] DeploymentStart ReadDeploymentStart(std::span<const std::string> arguments);

// The user's settings file when one exists, else empty.
[[nodiscard]] std::string UserDeploymentSettingsFile();

// The body of a client program's main(): reads the deployment from the
// command line (printing what that has to say), applies it and runs the
// program with the rest of the command line. The exit code.
int RunDeployedProgram(int argc, char** argv, CreateApplicationFn create,
                       DestroyApplicationFn destroy);

}  // namespace mrth
