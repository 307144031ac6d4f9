#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/AppContext.h"
#include "platform/SteamBridge.h"
#include "platform/SteamSettings.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempDir.h"

namespace mrth {
namespace {

// The process's own wiring: settings, the host stand-in and its stats file
// in the data folder. The stand-in and the launcher folders are fixed once
// per process, so this binary holds this one test.
TEST(SteamHost, StandInFromTheSettingsKeepsItsStatsInTheDataFolder) {
    test::TempDir temp;
    test::ScopedEnvironment environment;
    environment.Set("HOME", temp / "home");
    environment.Set("XDG_CACHE_HOME", temp / "cache");
    environment.Set("XDG_DATA_HOME", temp / "data");
    environment.Set("XDG_CONFIG_HOME", temp / "config");
    std::filesystem::create_directories(temp / "home");

    os::SteamStandInSettings settings;
    settings.appId = 31337;
    settings.userId = 5;
    settings.token = "abc";
    SetSteamSettings(settings);
    EXPECT_EQ(GetSteamSettings().appId, 31337u);

    SteamBridgeSlot slot = SteamBridge::CreateForHost();
    ASSERT_TRUE(slot->startSteam());
    EXPECT_EQ(slot->appId(), 31337u);
    AppContext context(slot);
    context.createPlatformServices("a", "b", "c", "d");
    EXPECT_TRUE(context.getPlatformServices()->isPlatformSignIn());

    runSteamCallbacks(slot);  // the stats asked for at the start
    ASSERT_TRUE(slot->statsListener()->statsReceived());
    ASSERT_TRUE(slot->steam().SetAchievement("FIRST"));
    ASSERT_TRUE(slot->steam().StoreStats());
    stopSteam(slot);

    const std::string file = temp / "data/Morvith/steam_stats.txt";
    EXPECT_EQ(std::string(DefaultSteamStatsFile().View()), file);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace mrth
