#pragma once
// What every test of the application sets first: the user's folders in a
// temporary folder (the program makes its folders there) and the Steam
// stand-in present, keeping its stats there.

#include <string>

#include "platform/SteamSettings.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempDir.h"

namespace mrth::test {

class ApplicationEnvironment {
public:
    ApplicationEnvironment() {
        m_environment.Set("HOME", m_home.Path());
        m_environment.Set("XDG_DATA_HOME", m_home / "data");
        m_environment.Set("XDG_CACHE_HOME", m_home / "cache");
        m_environment.Set("XDG_CONFIG_HOME", m_home / "config");
        os::SteamStandInSettings steam;
        steam.present = true;
        steam.statsFilePath = m_home / "steam_stats.txt";
        SetSteamSettings(steam);
    }

    // The temporary home, below which the program keeps all its folders.
    const std::string& Home() const { return m_home.Path(); }

private:
    TempDir m_home;
    ScopedEnvironment m_environment;
};

}  // namespace mrth::test
