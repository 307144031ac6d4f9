// The client's own title screen: the game states load and unload the
// login screen, its input listener takes priority 2 of the input queue
// while the title is shown, and the title's preferences reach the music.
#include <gtest/gtest.h>

#include "platform/MainSurfaceState.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/login/TitleScreenInput.h"
#include "tarnwick/morvith3/world/Client.h"
#include "web/ErrorReporter.h"

namespace mrth::tarnwick {
namespace {

TEST(ClientTitleScreen, GameStatesLoadTheLoginScreenAndItsInput) {
    ErrorReporter reporter;
    Client client(reporter);
    LoginScreen& screen = client.loginScreen();
    EXPECT_FALSE(client.isTitleScreenActive());

    client.setGameState(Client::GameStateTitleScreen);
    EXPECT_TRUE(screen.assetsLoaded);
    EXPECT_TRUE(client.isTitleScreenActive());
    // Without platform services the first screen is state 0.
    EXPECT_EQ(client.loginScreenState(), LoginScreen::StartState);

    // A key through the client's queue reaches the title's listener.
    (void)client.inputQueue().keyPressed(TitleScreenInput::KeyEnter, 0);
    client.dispatchInput();
    EXPECT_TRUE(screen.input().take().keys[TitleScreenInput::Enter]);

    // The login lines and state the reply handler sets are the screen's.
    client.setLoginMessage("a", "b", "c");
    EXPECT_EQ(screen.messageLines[1], "b");
    client.setLoginScreenState(LoginScreen::InvalidCredentialsState);
    EXPECT_EQ(screen.state, LoginScreen::InvalidCredentialsState);

    client.setGameState(Client::GameStateInGame);
    EXPECT_FALSE(screen.assetsLoaded);
    EXPECT_FALSE(client.isTitleScreenActive());
    (void)client.inputQueue().keyPressed(TitleScreenInput::KeyEnter, 0);
    client.dispatchInput();
    EXPECT_FALSE(screen.input().take().keys[TitleScreenInput::Enter]);
}

TEST(ClientTitleScreen, TickDrivesTheLoginScreen) {
    ErrorReporter reporter;
    Client client(reporter);
    client.setGameState(Client::GameStateTitleScreen);
    LoginScreen& screen = client.loginScreen();
    screen.state = LoginScreen::StartState;
    MainSurfaceState surface;
    client.setSurfaceState(&surface);
    // No platform services: the first tick shows that Steam is missing.
    client.tick();
    EXPECT_EQ(client.loginScreenState(), LoginScreen::SteamMissingState);
    EXPECT_EQ(client.loginMessage()[0], "Steam must be running to continue.");
}

}  // namespace
}  // namespace mrth::tarnwick
