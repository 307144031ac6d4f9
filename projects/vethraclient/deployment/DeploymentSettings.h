#pragma once
// The deployment this client talks to: every value that the deployment, not
// the program, decides. The program reads it once at start (a settings
// file, else the built-in defaults, which are the live service's) and hands
// it to the process's settings before the game client is built.

#include <string>

#include "platform/os/OsSteamStandIn.h"
#include "tarnwick/morvith3/login/SignInSettings.h"
#include "tarnwick/morvith3/world/GameServiceSettings.h"
#include "web/WebServiceSettings.h"

namespace mrth {

struct DeploymentSettings {
    tarnwick::WebServiceSettings webService;
    tarnwick::GameServiceSettings gameService;
    os::SteamStandInSettings steam;
    tarnwick::SignInSettings signIn;

    bool operator==(const DeploymentSettings&) const = default;
};

// Makes settings the process's own: web services, game services and the
// platform stand-in. Before the game client and the platform bridge exist.
void ApplyDeploymentSettings(const DeploymentSettings& settings);

// One "section.key: value" line per setting, in the settings file's names.
// Keys and the sign-in token never appear: only their size and the first
// eight hexadecimal digits of their SHA-256 digest.
[[nodiscard]] std::string DescribeDeploymentSettings(const DeploymentSettings& settings);

}  // namespace mrth
