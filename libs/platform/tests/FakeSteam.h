#pragma once
// The stand-in with what the platform tests need to see and steer: counted
// starts, an overlay that can be switched on, ticket failures on demand and
// the registrations still held when it was shut down. And a launcher that
// only records.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/OsLauncher.h"
#include "platform/os/OsSteamStandIn.h"

namespace mrth::test {

constexpr std::uint32_t TestSteamAppId = 4711;

// A present stand-in of the tests' app, signing in with the token.
inline os::SteamStandInSettings PresentSteamSettings(std::string token = "tok") {
    os::SteamStandInSettings settings;
    settings.appId = TestSteamAppId;
    settings.token = std::move(token);
    return settings;
}

class FakeSteam final : public os::SteamStandIn {
public:
    using SteamStandIn::SteamStandIn;

    bool Init() override {
        ++initCalls;
        return SteamStandIn::Init();
    }
    void Shutdown() override {
        ++shutdownCalls;
        registrationsAtShutdown = RegisteredCallbackCount();
        SteamStandIn::Shutdown();
    }
    std::uint32_t GetAuthSessionTicket(void* buffer, std::int32_t maxBytes,
                                       std::uint32_t* length) override {
        // Too small a buffer makes the stand-in answer with a failure.
        return SteamStandIn::GetAuthSessionTicket(buffer, failTickets ? -1 : maxBytes, length);
    }
    bool IsOverlayEnabled() override { return overlayEnabled; }
    void ActivateGameOverlayToWebPage(const char* url, std::int32_t mode) override {
        overlayPages.emplace_back(url);
        overlayModes.push_back(mode);
    }
    // The overlay opening or closing, delivered at the next RunCallbacks.
    void PostOverlay(bool shown) {
        os::SteamOverlayActivated param;
        param.active = shown ? 1 : 0;
        Post(os::SteamOverlayActivatedId, param);
    }

    int initCalls = 0;
    int shutdownCalls = 0;
    std::size_t registrationsAtShutdown = 0;
    bool failTickets = false;
    bool overlayEnabled = false;
    std::vector<std::string> overlayPages;
    std::vector<std::int32_t> overlayModes;
};

class RecordingLauncher final : public os::Launcher {
public:
    bool Launch(const std::vector<std::string>& argv) override {
        launches.push_back(argv);
        return answer;
    }
    bool answer = true;
    std::vector<std::vector<std::string>> launches;
};

}  // namespace mrth::test
