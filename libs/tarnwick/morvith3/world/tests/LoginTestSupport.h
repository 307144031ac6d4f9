#pragma once
// The login tests' client: the game-state test client with a recording
// session seam, a token provider the test drives, credentials over it, the
// login key of the test pair, and the fake game server's port as game port.

#include <memory>
#include <string>

#include "StateTestSupport.h"
#include "gameserver/FakeGameServer.h"
#include "platform/AppContext.h"
#include "platform/PlatformServices.h"
#include "platform/SteamBridge.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/world/GameServiceSettings.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "web/WebServiceSettings.h"

namespace mrth::tarnwick::logintest {

using worldtest::CallLog;

// A sign-in service whose token the test sets.
class TestProvider final : public PlatformServices {
public:
    explicit TestProvider(AppContext& owner) : PlatformServices(owner, "", "", "", "") {}
    bool isPlatformSignIn() const override { return false; }
    void updateSignIn() override {}
    std::int32_t getSignInState() const override { return SignInStateTokenReady; }
    bool requestSignInToken(std::int32_t) override {
        ++requests;
        return true;
    }
    std::array<std::uint8_t, 2> reserved29() override { return {1, 0}; }
    void setToken(std::string text, std::int32_t code) { m_token = {std::move(text), code}; }

    int requests = 0;
};

class LoginTest : public worldtest::StateTest {
protected:
    void SetUp() override {
        worldtest::StateTest::SetUp();
        GameServiceSettings services;
        services.loginKeyExponent = mrth::test::FakeGameServer::PublicExponentHex();
        services.loginKeyModulus = mrth::test::FakeGameServer::PublicModulusHex();
        services.loginTimeoutMilliseconds = 10000;
        services.windowModeValue = mrth::test::FakeGameServer::WindowModeValue;
        SetGameServiceSettings(services);
        auto credentials = std::make_unique<LoginCredentials>(nullptr);
        credentials_ = credentials.get();
        client.setLoginCredentials(std::move(credentials));
    }
    void TearDown() override {
        worldtest::StateTest::TearDown();
        SetGameServiceSettings(GameServiceSettings());
        SetWebServiceSettings(WebServiceSettings());
    }

    // The game port becomes the server's (world 1 on the test base).
    void useServer(const mrth::test::FakeGameServer& server) { usePort(server.port()); }
    void usePort(std::uint16_t port) {
        WebServiceSettings web;
        web.gamePortBases = {static_cast<std::int32_t>(port) - client.worldId(),
                             static_cast<std::int32_t>(port) - client.worldId()};
        SetWebServiceSettings(web);
        client.selectGamePorts();
    }
    void typeLogin(const std::string& name, const std::string& password) {
        client.loginInput().loginName = name;
        client.loginInput().password = password;
        (void)credentials_->setKind(LoginCredentials::KindPassword, name, password);
    }
    // Ticks until the game state is one of the two, or 20 s pass.
    bool tickUntilState(std::int32_t wanted, std::int32_t other = -100) {
        for (int i = 0; i < 2000; ++i) {
            client.tick();
            if (client.gameState() == wanted || client.gameState() == other) return true;
            if (ServerConnection* connection = client.connectionIfMade()) {
                (void)connection->waitIncoming(10'000'000);
            }
        }
        return false;
    }

    LoginCredentials* credentials_ = nullptr;
};

}  // namespace mrth::tarnwick::logintest
