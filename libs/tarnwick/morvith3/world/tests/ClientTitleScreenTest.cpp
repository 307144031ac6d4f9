// The client's own title screen: the game states load and unload the
// login screen, its input listener takes priority 2 of the input queue
// while the title is shown, and the title's preferences reach the music.
#include <gtest/gtest.h>

#include <algorithm>

#include "WorldTestSupport.h"
#include "platform/MainSurfaceState.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/login/TitleLoadingScreen.h"
#include "tarnwick/morvith3/login/TitleScreenInput.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameServiceSettings.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "web/ClientPreferences.h"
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

TEST(ClientTitleScreen, AMiddleClickCountsUnlessMask4DragsPan) {
    ErrorReporter reporter;
    Client client(reporter);
    client.setGameState(Client::GameStateTitleScreen);
    TitleScreenInput& input = client.loginScreen().input();
    const auto clicked = [&](std::int32_t mask) {
        (void)input.take();
        (void)input.pointerPressed(0, mask, 10, 10, 0);
        (void)input.pointerReleased(0, mask, 10, 10, 0);
        return input.take().clicked;
    };
    EXPECT_TRUE(clicked(4));
    EXPECT_FALSE(clicked(2));
    client.gestureFields().dragWithMask4 = true;
    EXPECT_FALSE(clicked(4));
    EXPECT_FALSE(clicked(2));
    EXPECT_TRUE(clicked(1));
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

// Below game state 5 the title shows its loading screen: made on
// entering, drawn by the client's frame, dropped once the title proper
// loads.
TEST(ClientTitleScreen, StartUpStatesDrawTheLoadingScreen) {
    ErrorReporter reporter;
    Client client(reporter);
    FramePresenter presenter;
    presenter.shutdown();
    client.setFramePresenter(presenter);
    client.setWindowSize(765, 503);
    client.setFrameSize();
    (void)client.renderContext();
    TitleLoadingScreen& loading = client.loginScreen().loadingScreen();

    client.setGameState(Client::GameStateFetchConfig);
    ASSERT_NE(loading.screen(), nullptr);
    // What the frame of a start-up state draws, read before the frame is
    // handed on.
    client.loadingSubsystems().titleScreen->draw();
    const PixToolkit& toolkit = client.renderContext().GetPixToolkit();
    const auto& raster = toolkit.Raster();
    const std::size_t pixels = static_cast<std::size_t>(toolkit.Width()) * toolkit.Height();
    EXPECT_TRUE(std::any_of(raster.begin(), raster.begin() + static_cast<std::ptrdiff_t>(pixels),
                            [](std::uint32_t p) { return (p & 0xFFFFFF) != 0; }))
        << "the frame stayed black";

    client.setGameState(Client::GameStateTitleScreen);
    EXPECT_EQ(loading.screen(), nullptr);
}

// The recovery request runs the account web sign-in; a client that cannot
// encipher for it (no login key) shows the request-failed lines, not a
// server error.
TEST(ClientTitleScreen, RecoveryWithoutALoginKeyShowsTheRequestFailedLines) {
    SetGameServiceSettings(GameServiceSettings());
    ErrorReporter reporter;
    Client client(reporter);
    client.setGameState(Client::GameStateTitleScreen);
    LoginScreen& screen = client.loginScreen();
    screen.state = LoginScreen::RecoveryState;
    screen.userName = " \tplayer one ";
    (void)client.inputQueue().keyPressed(TitleScreenInput::KeyEnter, 0);
    client.dispatchInput();
    screen.update();
    EXPECT_EQ(screen.userName, "player one");
    EXPECT_EQ(client.loginMessage()[0], "Sorry, there was an error trying to");
    EXPECT_EQ(client.loginScreenState(), LoginScreen::RecoveryState);
}

// Entering the title closes the side panels a session opened and puts the
// frame back at 765 x 503 with zoom 1.
TEST(ClientTitleScreen, TheTitleFixesItsFrameAndClosesTheSidePanels) {
    ErrorReporter reporter;
    Client client(reporter);
    ASSERT_TRUE(client.parseStartupArguments(worldtest::StartList({})));
    client.queueSidePanelOpen(std::uint64_t{200} << 32 | 3);
    client.checkFrameSize();
    client.setUiZoom(2.0f);
    ASSERT_EQ(client.sidePanels().size(), 1u);
    ASSERT_EQ(client.frameWidth(), Client::DefaultFrameWidth + 200);
    ASSERT_EQ(client.clientPreferences()->sideBarsWidth().value(), 200);

    client.setGameState(Client::GameStateTitleScreen);
    EXPECT_TRUE(client.sidePanels().empty());
    EXPECT_EQ(client.clientPreferences()->sideBarsWidth().value(), 0);
    EXPECT_EQ(client.frameWidth(), Client::DefaultFrameWidth);
    EXPECT_EQ(client.frameHeight(), Client::DefaultFrameHeight);
    EXPECT_EQ(client.uiZoom(), 1.0f);
    EXPECT_TRUE(client.frameSizeDirty());
}

// The focus the main thread publishes holds the title in state 31 until
// the window has it again.
TEST(ClientTitleScreen, WaitingForTheWindowEndsWhenTheFocusReturns) {
    ErrorReporter reporter;
    Client client(reporter);
    MainSurfaceState surface;
    client.setSurfaceState(&surface);
    client.setGameState(Client::GameStateTitleScreen);
    client.setLoginScreenState(LoginScreen::WaitingForWindowState);
    surface.SetFocused(false);
    client.tick();
    EXPECT_EQ(client.loginScreenState(), LoginScreen::WaitingForWindowState);
    surface.SetFocused(true);
    client.tick();
    EXPECT_NE(client.loginScreenState(), LoginScreen::WaitingForWindowState);
}

}  // namespace
}  // namespace mrth::tarnwick
