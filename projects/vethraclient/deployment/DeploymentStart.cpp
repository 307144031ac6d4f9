#include "vethraclient/deployment/DeploymentStart.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/LauncherFolders.h"
#include "platform/os/OsFiles.h"
#include "platform/os/OsUserFolders.h"
#include "vethraclient/deployment/DeploymentSettingsFile.h"

namespace mrth {
namespace {

DeploymentStart Refuse(DeploymentStart start, std::string message) {
    start.run = false;
    start.exitCode = BadSettingsExitCode;
    start.error = std::move(message) + "\n";
    return start;
}

}  // namespace

std::string UserDeploymentSettingsFile() {
    const std::string folder = os::UserConfigFolder();
    if (folder.empty()) return {};
    std::string path =
        folder + "/" + LauncherFolders::MakerFolderName + "/" + DeploymentSettingsFileName;
    os::FileStatus status;
    // Anything by that name is read and judged, also what is no file.
    if (os::StatPath(path.c_str(), os::FollowLinks::No, status) != 0) return {};
    return path;
}

DeploymentStart ReadDeploymentStart(std::span<const std::string> arguments) {
    DeploymentStart start;
    bool print = false;
    bool named = false;
    std::string file;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (i > 0 && argument == PrintSettingsOption) {
            print = true;
        } else if (i > 0 && argument == SettingsOption) {
            if (named) return Refuse(std::move(start), "--settings is given more than once");
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                return Refuse(std::move(start), "--settings needs a file");
            }
            named = true;
            file = arguments[++i];
        } else {
            start.arguments.push_back(argument);
        }
    }
    if (!named) file = UserDeploymentSettingsFile();
    if (!file.empty()) {
        std::string error;
        if (!ReadDeploymentSettingsFile(file, start.settings, error)) {
            return Refuse(std::move(start), std::move(error));
        }
        start.source = file;
    }
    if (print) {
        start.output = "deployment settings: " +
                       (start.source.empty() ? std::string("built-in defaults") : start.source) +
                       "\n" + DescribeDeploymentSettings(start.settings);
        start.run = false;
    }
    return start;
}

int RunDeployedProgram(int argc, char** argv, CreateApplicationFn create,
                       DestroyApplicationFn destroy) {
    // A bad settings file ends the start before anything is made or written.
    const std::vector<std::string> given(argv, argv + argc);
    const DeploymentStart deployment = ReadDeploymentStart(given);
    std::fputs(deployment.output.c_str(), stdout);
    std::fputs(deployment.error.c_str(), stderr);
    if (!deployment.run) return deployment.exitCode;
    ApplyDeploymentSettings(deployment.settings);

    std::vector<const char*> arguments;
    for (const std::string& argument : deployment.arguments) arguments.push_back(argument.c_str());
    arguments.push_back(nullptr);
    return RunProgram(static_cast<int>(deployment.arguments.size()), arguments.data(), create,
                      destroy);
}

}  // namespace mrth
