// The platform sign-in road as a new user meets it, in process under Xvfb
// against the local world: the title checks the stand-in's account with the
// web server's social-auth endpoint, "Sign in with Steam" and "Accept" are
// clicked as SDL events, the auth code the endpoint trades for the ticket
// goes to the game server as credentials kind 7, and the client stands in
// the game.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gameserver/LoginBlockDecoder.h"
#include "httpserver/SocialAuthRoute.h"
#include "localworld/LocalWorld.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "vethraclient/tests/TitleRoadSupport.h"
#include "web/ErrorReporter.h"

namespace mrth {
namespace {

using namespace std::chrono_literals;

struct RoadObserved {
    std::mutex mutex;
    test::TitleView title;
    // Every login-screen state the title passed through, in order.
    std::vector<std::int32_t> states;
    std::int32_t termsAccepted = 0;
    // The credentials' account value at the last tick.
    std::int32_t accountValue = 0;
};

class RoadClient final : public tarnwick::Client {
public:
    RoadClient(ErrorReporter& reporter, RoadObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void tick() override {
        Client::tick();
        const std::lock_guard lock(m_observed.mutex);
        test::ObserveTitle(*this, m_observed.title);
        const std::int32_t state = loginScreen().state;
        if (m_observed.states.empty() || m_observed.states.back() != state) {
            m_observed.states.push_back(state);
        }
        m_observed.termsAccepted = isConfigValueAcknowledged() ? 1 : 0;
        if (loginCredentials() != nullptr) {
            m_observed.accountValue = loginCredentials()->getLoginNameHash();
        }
    }

private:
    RoadObserved& m_observed;
};

std::atomic<VethraClient*> s_roadApp{nullptr};
ErrorReporter* s_roadReporter = nullptr;
RoadObserved* s_roadObserved = nullptr;

std::unique_ptr<tarnwick::Client> MakeRoadClient() {
    return std::make_unique<RoadClient>(*s_roadReporter, *s_roadObserved);
}

TEST(SignInRoadEndToEnd, SteamSignInThroughTheTitleReachesTheGame) {
    test::ApplicationEnvironment environment;
    std::string error;
    auto world = test::LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;

    ErrorReporter reporter;
    RoadObserved observed;
    s_roadReporter = &reporter;
    s_roadObserved = &observed;
    const auto view = [&] {
        const std::lock_guard lock(observed.mutex);
        return observed.title;
    };
    const test::TitleRoad road([](SDL_Event event) { test::PostWindowEvent(s_roadApp, event); },
                               view);

    std::thread watcher([&] {
        // The account check at the first tick ends on the first screen.
        EXPECT_TRUE(road.WaitForState(tarnwick::LoginScreen::StartState)) << view().lines;
        EXPECT_TRUE(road.SignInWithSteam()) << view().lines;
        EXPECT_TRUE(test::WaitUntil(
            60s, [&] { return view().gameState == tarnwick::Client::GameStateInGame; }))
            << "game state " << view().gameState << ", title " << view().loginState << ": "
            << view().lines;
        test::PostWindowEvent(s_roadApp, test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });

    const int code = test::RunTrialProgram<s_roadApp, MakeRoadClient>(world->SettingsFile());
    watcher.join();
    EXPECT_EQ(code, 0);

    // The title's road: the check, the first screen, the terms, connecting.
    {
        const std::lock_guard lock(observed.mutex);
        const std::vector<std::int32_t> road{
            tarnwick::LoginScreen::CheckingSteamState, tarnwick::LoginScreen::StartState,
            tarnwick::LoginScreen::TermsState, tarnwick::LoginScreen::ConnectingSteamState};
        std::vector<std::int32_t> seen;
        for (const std::int32_t state : observed.states) {
            if (seen.size() < road.size() && state == road[seen.size()]) seen.push_back(state);
        }
        EXPECT_EQ(seen, road) << ::testing::PrintToString(observed.states);
        EXPECT_EQ(observed.termsAccepted, 1);
        EXPECT_EQ(observed.accountValue, tarnwick::LoginScreen::SteamAccountValue);
    }

    // Two social-auth posts (the check and the sign-in), each the stand-in's
    // ticket with the "CHECK" hint.
    std::size_t posts = 0;
    for (const test::RecordedHttpRequest& request : world->WebServer().Requests()) {
        if (request.path != test::LocalWorld::SocialAuthPath) continue;
        ++posts;
        EXPECT_EQ(request.method, "POST");
        EXPECT_NE(request.body.find(test::TicketHex(test::LocalWorld::SteamToken)),
                  std::string::npos);
        EXPECT_NE(request.body.find("\"CHECK\""), std::string::npos);
    }
    EXPECT_EQ(posts, 2u);

    // One login block: credentials kind 7 carrying the auth code.
    const std::vector<test::DecodedLoginBlock> blocks = world->GameServer().blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].credentialKind, test::LocalWorld::ProviderTokenKind);
    ASSERT_TRUE(blocks[0].hasSecret);
    EXPECT_EQ(blocks[0].secret, test::LocalWorld::AuthCode);
}

}  // namespace
}  // namespace mrth
