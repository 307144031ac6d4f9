#pragma once
// The platform settings of this process. On this host they configure the
// local stand-in for the game platform: whether it is present, the app id,
// the local user, the token its sign-in tickets carry and where it keeps
// stats and achievements. The application fills them (command line or
// settings file) before the bridge starts; tests set them directly.

#include "platform/FilePath.h"
#include "platform/os/OsSteam.h"
#include "platform/os/OsSteamStandIn.h"

namespace mrth {

// The stand-in's stats file in the data folder (the launcher folders' user
// folder), used when the settings name none.
inline constexpr const char* SteamStatsFileName = "steam_stats.txt";

void SetSteamSettings(const os::SteamStandInSettings& settings);
os::SteamStandInSettings GetSteamSettings();

// The data folder joined with SteamStatsFileName; empty when the host names
// no data folder (the stand-in's stores then fail).
FilePath DefaultSteamStatsFile();

// The process's platform interface: the stand-in, made from the settings at
// the first call (settings set later do not change it). Lives until exit.
os::SteamApi& HostSteam();

}  // namespace mrth
