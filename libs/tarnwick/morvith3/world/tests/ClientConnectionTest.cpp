// The game client's connection: made with the deployment's settings, closed
// by stop without waiting on the server, gone after shutdown.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tarnwick/morvith3/net/LoginRequest.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameServiceSettings.h"
#include "testsupport/SilentListener.h"
#include "web/ErrorReporter.h"

namespace mrth::tarnwick {
namespace {

TEST(ClientConnection, MadeWithTheSettingsAndClosedByStop) {
    const GameServiceSettings saved = GetGameServiceSettings();
    GameServiceSettings services = saved;
    services.loginSeedOffset = 0x0BADCAFE;
    services.loginTimeoutMilliseconds = 60000;
    services.sessionSilenceMilliseconds = 4321;
    SetGameServiceSettings(services);
    std::string error;
    const auto silent = test::SilentListener::Start(error);
    ASSERT_NE(silent, nullptr) << error;

    ErrorReporter reporter;
    Client client(reporter);
    EXPECT_EQ(client.connectionIfMade(), nullptr) << "made by the first login, not before";
    ServerConnection& connection = client.serverConnection();
    EXPECT_EQ(&client.serverConnection(), &connection) << "one connection for the client's life";
    EXPECT_EQ(connection.settings().seedOffset, 0x0BADCAFEu);
    EXPECT_EQ(connection.settings().loginTimeoutMilliseconds, 60000u);
    EXPECT_EQ(connection.settings().sessionSilenceMilliseconds, 4321u);

    // A login waiting on a server that never answers: stop ends it at once.
    auto request = std::make_unique<LoginRequest>();
    request->serverAddress = silent->HostAndPort();
    ASSERT_TRUE(connection.beginLogin(request));
    client.stop();
    EXPECT_EQ(connection.getState(), ServerConnection::Waiting);
    client.shutdown();
    EXPECT_EQ(client.connectionIfMade(), nullptr);
    SetGameServiceSettings(saved);
}

}  // namespace
}  // namespace mrth::tarnwick
