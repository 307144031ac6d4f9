#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "platform/FileLocations.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FakeClock.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TempDir.h"
#include "web/ClientPreferences.h"
#include "web/GamePreferences.h"
#include "web/PreferencesFile.h"
#include "web/SavedWindowPlacement.h"
#include "web/WindowPlacementHandOver.h"
#include "web/tests/RecordingPreferenceHost.h"

namespace mrth::tarnwick {
namespace {

using Access = ClientPreferences::Access;
using Calls = std::vector<std::string>;

using test::ReadFileText;
using test::WriteFileText;

ClientPreferences::Options DesktopOptions() {
    ClientPreferences::Options options;
    options.variantWord = "tarnwick";
    options.picturesFolder = "/home/player/Pictures";
    options.maxSampleCount = 8;
    return options;
}

class ClientPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            SetFileLocations(FilePath(m_temp / "Morvith"), FilePath(m_temp / "random.dat")));
    }
    std::string File() const { return ClientPreferences::defaultPath().CStr(); }

    mrth::test::TempDir m_temp;
};

// The defaults, typed from the item table in name order.
const char* const FreshFile =
    "AntiAliasingSampleLevel 0\r\n"
    "Brightness 55\r\n"
    "CachedUserName \r\n"
    "DefaultWorldId -1\r\n"
    "DisplayBuildInfo 0\r\n"
    "DisplayFps 0\r\n"
    "DrawDistance 40\r\n"
    "FpsLimit 0\r\n"
    "Fullscreen 0\r\n"
    "HapticFeedbackStrength 0\r\n"
    "HideUserName 0\r\n"
    "LastWorldId 0\r\n"
    "MasterVolume 100\r\n"
    "MuteTitleScreen 0\r\n"
    "ScreenshotPath /home/player/Pictures\r\n"
    "SideBarsWidth 0\r\n"
    "TermsAndPrivacy -1\r\n"
    "TitleVolume 25\r\n"
    "UIQuality 2\r\n"
    "WindowHeight 600\r\n"
    "WindowMode 2\r\n"
    "WindowSavedPosition \r\n"
    "WindowTopmost 0\r\n"
    "WindowWidth 800\r\n";

// The client's start (restricted set), init (full sets, bound) and first
// tick on a fresh folder; then a hand edit and a restart.
TEST_F(ClientPreferencesTest, FreshStartWritesTheDefaultsAndARestartReadsEdits) {
    RecordingPreferenceHost host;
    {
        ClientPreferences start(Access::Restricted, DesktopOptions());
        EXPECT_EQ(ReadFileText(File()), "WindowSavedPosition \r\n");
        ClientPreferences client(Access::Full, DesktopOptions());
        client.bindCallbacks(host);
        GamePreferences game(false);
        game.bindCallbacks(host);
        client.update();
        game.update();
        EXPECT_EQ(ReadFileText(File()), FreshFile);
    }
    std::string edited = FreshFile;
    edited.replace(edited.find("Brightness 55"), 13, "Brightness 300");
    WriteFileText(File(), edited);
    ClientPreferences restarted(Access::Full, DesktopOptions());
    EXPECT_EQ(restarted.brightness().value(), 100);
    restarted.update();
    EXPECT_NE(ReadFileText(File()).find("\r\nBrightness 100\r\n"), std::string::npos);
}

// A preferences file larger than its bound (16 MiB of lines held the title
// back by 5 s) is refused before anything of it is read: the damaged-file
// path, logged, and the defaults replace it. Up to the bound it is read.
TEST_F(ClientPreferencesTest, AFileLargerThanItsBoundIsTakenAsDamaged) {
    const std::string line = "Brightness 60\r\n";
    struct Case {
        std::uint64_t bytes;
        std::int32_t brightness;
        std::size_t logged;
    };
    const Case cases[] = {
        {PreferencesFile::MaxSmallFileBytes + 1, 55, 1},
        {16 * 1024 * 1024, 55, 1},
        {PreferencesFile::MaxSmallFileBytes, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string text;
        while (text.size() + line.size() <= c.bytes) text += line;
        text.append(c.bytes - text.size(), ' ');
        std::filesystem::create_directories(std::filesystem::path(File()).parent_path());
        WriteFileText(File(), text);
        const auto log = mrth::test::CapturedLog::Attach();
        ClientPreferences client(Access::Full, DesktopOptions());
        mrth::test::CapturedLog::Detach(log);
        EXPECT_EQ(client.brightness().value(), c.brightness);
        EXPECT_EQ(
            log->Count("preferences_client.dat is larger than 65536 bytes: treated as damaged"),
            c.logged);
        if (c.logged != 0) {
            EXPECT_EQ(ReadFileText(File()).size(), std::string(FreshFile).size());
        }
    }
}

// A save killed between its write and its rename left
// "preferences_client.dat.XXXXXX" behind: the next start removes it, and
// only it.
TEST_F(ClientPreferencesTest, AStartRemovesWhatAKilledSaveLeft) {
    std::filesystem::create_directories(std::filesystem::path(File()).parent_path());
    WriteFileText(File(), FreshFile);
    const std::string left = File() + ".k1LLed";
    const std::string young = File() + ".n0wNow";
    const std::string other = File() + ".other";
    for (const std::string& path : {left, young, other}) WriteFileText(path, "Brightness 9\r\n");
    // A minute and more ago; the young one is another client's save under way.
    std::filesystem::last_write_time(
        left, std::filesystem::last_write_time(left) - std::chrono::hours(1));
    ClientPreferences client(Access::Full, DesktopOptions());
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(young));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(client.brightness().value(), 55);
}

TEST_F(ClientPreferencesTest, ScriptIdsReachTheirItems) {
    ClientPreferences client(Access::Full, DesktopOptions());
    GamePreferences game(false);
    const std::pair<std::int32_t, Preference*> clientIds[] = {
        {2, &client.hideUserName()},
        {3, &client.muteTitleScreen()},
        {4, &client.displayFps()},
        {5, &client.fpsLimit()},
        {6, &client.brightness()},
        {10, &client.windowWidth()},
        {11, &client.windowHeight()},
        {12, &client.windowTopmost()},
        {13, &client.defaultWorldId()},
        {14, &client.drawDistance()},
        {15, &client.uiQuality()},
        {16, &client.displayBuildInfo()},
        {17, &client.fullscreen()},
        {19, &client.masterVolume()},
        {20, &client.antiAliasingSampleLevel()},
    };
    for (const auto& [id, item] : clientIds) {
        SCOPED_TRACE(item->name());
        PreferenceBinding* binding = FindPreferenceBinding(client, game, id);
        ASSERT_NE(binding, nullptr);
        const std::int32_t before = binding->getInt();
        binding->setInt(before == 1 ? 0 : 1);
        EXPECT_NE(binding->getInt(), before) << "the binding moves its own item";
    }
    // Ids 10 to 12 are the game set's too, but the client set answers first.
    EXPECT_EQ(FindPreferenceBinding(client, game, 10), client.findBinding(10));
    game.findBinding(10)->setInt(2);
    EXPECT_EQ(game.chatTimestampMode().value(), 2);
    EXPECT_EQ(client.windowWidth().value(), 765);  // the 1 set above, clamped
    EXPECT_EQ(FindPreferenceBinding(client, game, 7), game.findBinding(7));
    EXPECT_EQ(FindPreferenceBinding(client, game, 18), nullptr);
    EXPECT_EQ(client.findBinding(1), nullptr);

    std::int32_t min = 0;
    std::int32_t max = 0;
    EXPECT_FALSE(client.findBinding(13)->getRange(min, max));
    EXPECT_EQ(min, -1);
    ASSERT_TRUE(client.findBinding(5)->getRange(min, max));
    EXPECT_EQ(max, 2147483647);
}

TEST_F(ClientPreferencesTest, AntiAliasingRangeFollowsTheDeviceSamples) {
    const struct {
        std::int32_t samples;
        std::int32_t max;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 2}, {8, 3}, {16, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        ClientPreferences::Options options = DesktopOptions();
        options.maxSampleCount = c.samples;
        ClientPreferences client(Access::Full, options, FilePath());
        std::int32_t min = -1;
        std::int32_t max = -1;
        ASSERT_TRUE(client.findBinding(20)->getRange(min, max));
        EXPECT_EQ(min, 0);
        EXPECT_EQ(max, c.max);
        client.findBinding(20)->setInt(9);
        EXPECT_EQ(client.antiAliasingSampleLevel().value(), c.max);
    }
}

TEST_F(ClientPreferencesTest, BindingRunsEveryCallbackOnceInNameOrder) {
    ClientPreferences client(Access::Full, DesktopOptions());
    GamePreferences game(false);
    RecordingPreferenceHost host;
    host.fullscreenNow = true;  // so the windowed default asks for a change
    client.bindCallbacks(host);
    EXPECT_EQ(host.take(), (Calls{
                               "requestAntiAliasingLevel 0",  // AntiAliasingSampleLevel
                               "applyBrightness",             // Brightness
                               "applyDrawDistance",           // DrawDistance
                               "setFrameRateLimits 0 0",      // FpsLimit
                               "requestFullscreen 0",         // Fullscreen
                               "onMusicVolumeChanged",           // MasterVolume
                               "setMusicVolume 25",           // MuteTitleScreen
                               "setMusicVolume 25",           // TitleVolume
                               "applyUiQuality",              // UIQuality
                               "updateWindowMode",            // WindowHeight
                               "updateWindowMode",            // WindowMode
                               "requestTopmost 0",            // WindowTopmost
                               "updateWindowMode",            // WindowWidth
                           }));
    game.bindCallbacks(host);
    EXPECT_EQ(host.take(), (Calls{"setMenuStyle 1", "onMusicVolumeChanged"}));
}

TEST_F(ClientPreferencesTest, CallbacksActOnlyWhenTheirTargetIsThere) {
    ClientPreferences client(Access::Full, DesktopOptions());
    GamePreferences game(false);
    RecordingPreferenceHost host;
    client.bindCallbacks(host);
    game.bindCallbacks(host);
    host.take();

    struct Case {
        const char* name;
        bool RecordingPreferenceHost::*target;  // switched off first, then on
        std::function<void()> change;
        Calls withTarget;
    };
    const Case cases[] = {
        {"FpsLimit needs the software context",
         &RecordingPreferenceHost::softwareRenderContext,
         [&] { ASSERT_TRUE(client.fpsLimit().set(30, Notify::Yes)); },
         {"setFrameRateLimits 30 30"}},
        {"UIQuality needs the software context",
         &RecordingPreferenceHost::softwareRenderContext,
         [&] { ASSERT_TRUE(client.uiQuality().set(1, Notify::Yes)); },
         {"applyUiQuality"}},
        {"MuteTitleScreen on the title screen only",
         &RecordingPreferenceHost::titleScreen,
         [&] { client.findBinding(3)->setInt(1); },
         {"setMusicVolume 0"}},
        {"unmuting gives the title volume",
         &RecordingPreferenceHost::titleScreen,
         [&] { client.findBinding(3)->setInt(0); },
         {"setMusicVolume 25"}},
        {"TitleVolume on the title screen only",
         &RecordingPreferenceHost::titleScreen,
         [&] { ASSERT_TRUE(client.titleVolume().set(70, Notify::Yes)); },
         {"setMusicVolume 70"}},
        {"TitleVolume needs the music player",
         &RecordingPreferenceHost::musicPlayer,
         [&] { ASSERT_TRUE(client.titleVolume().set(60, Notify::Yes)); },
         {"setMusicVolume 60"}},
        {"DrawDistance needs the scene",
         &RecordingPreferenceHost::scene,
         [&] { client.findBinding(14)->setInt(200); },
         {"applyDrawDistance"}},
        {"DrawMinimenuHeader needs the menu",
         &RecordingPreferenceHost::miniMenu,
         [&] { game.findBinding(12)->setInt(0); },
         {"setMenuStyle 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.*c.target = false;
        c.change();
        EXPECT_EQ(host.take(), Calls{});
        host.*c.target = true;
        c.change();
        EXPECT_EQ(host.take(), c.withTarget);
    }
}

TEST_F(ClientPreferencesTest, FullscreenAsksOnlyForAChange) {
    const struct Case {
        const char* name;
        std::optional<bool> pending;
        bool current;
        bool value;
        bool asks;
    } cases[] = {
        {"none pending, windowed, to full screen", std::nullopt, false, true, true},
        {"none pending, already full screen", std::nullopt, true, true, false},
        {"the same request pending", true, false, true, false},
        {"the opposite request pending", false, true, true, true},
        {"pending full screen, back to windowed", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientPreferences client(Access::Full, DesktopOptions(), FilePath());
        RecordingPreferenceHost host;
        client.bindCallbacks(host);
        host.pending = c.pending;
        host.fullscreenNow = c.current;
        host.take();
        ASSERT_TRUE(client.fullscreen().set(c.value, Notify::Yes));
        EXPECT_EQ(host.take(), c.asks
                                   ? Calls{c.value ? "requestFullscreen 1" : "requestFullscreen 0"}
                                   : Calls{});
    }
}

TEST_F(ClientPreferencesTest, ClientOperations) {
    ClientPreferences client(Access::Full, DesktopOptions());
    RecordingPreferenceHost host;
    client.bindCallbacks(host);
    client.update();
    host.take();

    // A resize stores the size (clamped) without the window-mode update.
    client.storeWindowSize(1024, 400);
    EXPECT_EQ(host.take(), Calls{});
    EXPECT_EQ(client.windowWidth().value(), 1024);
    EXPECT_EQ(client.windowHeight().value(), 503);
    // Through its script id the same item runs the update.
    client.findBinding(10)->setInt(900);
    EXPECT_EQ(host.take(), Calls{"updateWindowMode"});

    client.setRememberedName("Ann Smith");
    client.setScreenshotPath("/home/player/shots");
    client.update();
    const std::string saved = ReadFileText(File());
    EXPECT_NE(saved.find("\r\nCachedUserName Ann Smith\r\n"), std::string::npos);
    EXPECT_NE(saved.find("\r\nScreenshotPath /home/player/shots\r\n"), std::string::npos);
    EXPECT_NE(saved.find("\r\nWindowHeight 503\r\n"), std::string::npos);
}

TEST_F(ClientPreferencesTest, BrightnessExponentAndMobileDefaults) {
    const struct Case {
        bool mobile;
        std::int32_t brightness;
        float exponent;
    } cases[] = {
        {false, 55, 0.725f}, {false, 100, 0.5f}, {false, 0, 1.0f},
        {true, 55, 0.675f},  {true, 100, 0.45f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brightness + (c.mobile ? 1000 : 0));
        ClientPreferences::Options options = DesktopOptions();
        options.mobileMode = c.mobile;
        ClientPreferences client(Access::Full, options, FilePath());
        EXPECT_EQ(client.drawDistance().value(), c.mobile ? 25 : 40);
        ASSERT_TRUE(client.brightness().set(c.brightness, Notify::No));
        EXPECT_FLOAT_EQ(client.brightnessExponent(), c.exponent);
    }
}

// The window placement, from the main thread's hand-over to the restricted
// set that the next start reads it from.
TEST_F(ClientPreferencesTest, PlacementIsSavedDeferredAndReadBackAtStart) {
    mrth::test::FakeClock clock;
    const ScopedProcessClock useClock(clock);
    SavedWindowPlacement placement;
    placement.flags = 2;
    placement.showCommand = 1;
    placement.minimisedX = -1;
    placement.minimisedY = -1;
    placement.maximisedX = -8;
    placement.maximisedY = -8;
    placement.left = 100;
    placement.top = 50;
    placement.right = 1380;
    placement.bottom = 770;
    placement.stateFlag = 1;
    const std::vector<std::uint8_t> bytes = placement.toBytes();
    ASSERT_EQ(bytes.size(), 35u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 18, bytes.begin() + 22),
              (std::vector<std::uint8_t>{0, 0, 0, 100}));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 10, bytes.begin() + 14),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xF8}));

    {
        ClientPreferences client(Access::Full, DesktopOptions());
        client.update();
        WindowPlacementHandOver handOver;
        handOver.post(bytes);
        ASSERT_TRUE(handOver.deliver(client.windowSavedPosition()));
        clock.AdvanceMilliseconds(WindowPlacementHandOver::SaveDelayMs - 1);
        client.update();
        EXPECT_NE(ReadFileText(File()).find("WindowSavedPosition \r\n"), std::string::npos);
        clock.AdvanceMilliseconds(1);
        client.update();
        EXPECT_NE(
            ReadFileText(File()).find(
                "\r\nWindowSavedPosition AgH///////////////j////4AAAAZAAAADIAAAVkAAADAgE=\r\n"),
            std::string::npos);
    }

    ClientPreferences start(Access::Restricted, DesktopOptions());
    std::vector<std::uint8_t> readBack = bytes;
    readBack.push_back(0);  // the padding's zero byte
    EXPECT_EQ(start.windowSavedPosition().value(), readBack);
    SavedWindowPlacement decoded;
    ASSERT_TRUE(SavedWindowPlacement::fromBytes(start.windowSavedPosition().value(), decoded));
    EXPECT_EQ(decoded, placement);
    EXPECT_FALSE(SavedWindowPlacement::fromBytes(
        std::span<const std::uint8_t>(bytes.data(), bytes.size() - 1), decoded));
}

}  // namespace
}  // namespace mrth::tarnwick
