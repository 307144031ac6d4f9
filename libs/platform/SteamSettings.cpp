#include "platform/SteamSettings.h"

#include <memory>

#include "core/GuardedValue.h"
#include "platform/LauncherFolders.h"

namespace mrth {

namespace {

GuardedValue<os::SteamStandInSettings>& Settings() {
    static GuardedValue<os::SteamStandInSettings> settings;
    return settings;
}

}  // namespace

void SetSteamSettings(const os::SteamStandInSettings& settings) {
    Settings().Set(settings);
}

os::SteamStandInSettings GetSteamSettings() {
    return Settings().Get();
}

FilePath DefaultSteamStatsFile() {
    const FilePath& dataFolder = LauncherFolders::setup().userFolder();
    // Never a name relative to wherever the program was started.
    if (dataFolder.IsEmpty()) return FilePath();
    return FilePath::Combine(dataFolder, SteamStatsFileName);
}

os::SteamApi& HostSteam() {
    // Never destroyed: registrations of a bridge may outlive static
    // destruction order.
    static os::SteamApi* const steam = [] {
        os::SteamStandInSettings settings = GetSteamSettings();
        if (settings.statsFilePath.empty()) {
            settings.statsFilePath = std::string(DefaultSteamStatsFile().View());
        }
        return new os::SteamStandIn(std::move(settings));
    }();
    return *steam;
}

}  // namespace mrth
