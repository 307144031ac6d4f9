// The title's bottom bar (world button, check boxes, sound, links) and the
// automatic re-login of a world switch.
#include "LoginScreenTestSupport.h"

#include "tarnwick/morvith3/login/WorldSelectView.h"

namespace mrth::tarnwick::logintest {
namespace {

// The bottom edge the bar is measured from; the tests give each y on the bar as an offset from it.
constexpr std::int32_t B = 503;

// Stands in for the world-select screen: it counts the openings and keeps each tick's input.
// isOpen() has to follow open() and close(), because the title hands its ticks over only while the
// screen reports itself open.
class RecordingWorldSelect final : public WorldSelectView {
public:
    bool isOpen() const override { return open_; }
    void open() override {
        open_ = true;
        ++opens;
    }
    void close() override { open_ = false; }
    void tick(const WorldSelectInput& input) override { ticks.push_back(input); }
    void draw(const WorldSelectFrame&) override {}
    void releaseImages() override {}

    bool open_ = false;
    std::int32_t opens = 0;
    std::vector<WorldSelectInput> ticks;
};

// These tests click without drawing a frame first, so the notch rectangles that a draw would store
// are filled in by hand.
class LoginBottomBar : public LoginScreenFixture {
protected:
    LoginBottomBar() {
        // Five notches, 10 x 12, from L + 616 every 26.
        for (std::int32_t j = 0; j < 5; ++j) screen.sliderRects.push_back(Rect(616 + 26 * j, B - 82, 10, 12));
        screen.state = LoginScreen::LoginFormState;
    }
};

// Ticking the box stores the current world, 3, over the 7 that was there. Unticking writes -1 only
// if the stored default is still the current world.
TEST_F(LoginBottomBar, DefaultWorldBoxKeepsAnotherWorldsDefault) {
    host.world = 3;
    host.preferences[LoginPreference::DefaultWorldId] = 7;
    Click(CX - 270, B - 82);
    EXPECT_TRUE(screen.defaultWorldChecked);
    EXPECT_TRUE(screen.defaultWorldPressed);
    EXPECT_EQ(host.preference(LoginPreference::DefaultWorldId), 3);
    // Puts another world's id back while the box is ticked, so the untick that follows must leave
    // the 7 alone.
    host.preferences[LoginPreference::DefaultWorldId] = 7;
    // An offset of 14 on both axes is the last pixel inside the box; 15, tried further down,
    // already misses it.
    Click(CX - 270 + 14, B - 82 + 14);
    EXPECT_FALSE(screen.defaultWorldChecked);
    EXPECT_EQ(host.preference(LoginPreference::DefaultWorldId), 7);
    // Ticks and unticks with no change in between: 3 is stored and then cleared to -1.
    Click(CX - 270, B - 82);
    Click(CX - 270, B - 82);
    EXPECT_EQ(host.preference(LoginPreference::DefaultWorldId), -1);
    // The box's right edge is outside it.
    Click(CX - 270 + 15, B - 82);
    EXPECT_FALSE(screen.defaultWorldChecked);

    Click(CX - 270, B - 107);
    EXPECT_TRUE(screen.fullscreenChecked);
    EXPECT_EQ(host.preference(LoginPreference::Fullscreen), 1);
}

// Notch i sets the volume to 25 * i and lifts the mute, so notch 2 gives 50. The loop starts at 1
// because notch 0 mutes instead, which is checked after it.
TEST_F(LoginBottomBar, NotchesSetTheVolume) {
    host.preferences[LoginPreference::MuteTitleScreen] = 1;
    for (std::int32_t i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Notches are 10 wide and 26 apart, so an inclusive far edge still cannot reach the next
        // notch.
        Click(616 + 26 * i + 10, B - 82 + 12);  // far corner, edges included
        EXPECT_EQ(host.preference(LoginPreference::TitleVolume), 25 * i);
        EXPECT_EQ(host.preference(LoginPreference::MuteTitleScreen), 0);
    }
    Click(616, B - 82);
    EXPECT_EQ(host.preference(LoginPreference::MuteTitleScreen), 1);
    // The button toggles: the mute left by notch 0 is taken off again.
    Click(710, B - 20);  // the mute button
    EXPECT_EQ(host.preference(LoginPreference::MuteTitleScreen), 0);
}

TEST_F(LoginBottomBar, WhileLoadingOnlyTheSoundAnswers) {
    host.currentGameState = LoginScreen::GameStateLoading;
    Click(CX - 270, B - 82);
    EXPECT_FALSE(screen.defaultWorldChecked);
    // This point is on the world button, as the test of that button shows, so zero polls means the
    // click was ignored.
    Click(20, B - 55);
    EXPECT_EQ(host.worldListPolls, 0);
    Click(616 + 26 * 2, B - 82);
    EXPECT_EQ(host.preference(LoginPreference::TitleVolume), 50);
    // Another corner of the mute button. The notch click just before lifted the mute, so the
    // toggle turns it on.
    Click(745, B - 55);
    EXPECT_EQ(host.preference(LoginPreference::MuteTitleScreen), 1);
}

// The clickable area reaches 30 pixels above and below the top of a link's rectangle: B - 56 and B
// + 4 hit, B - 57 misses. Across, both edges count, so 480 (420 + 60) hits while 381, one past 300
// + 80, does not.
TEST_F(LoginBottomBar, LinksOpenTheConfiguredPages) {
    screen.linkRects[0] = Rect(300, B - 26, 80, 11);
    screen.linkRects[1] = Rect(420, B - 26, 60, 11);
    Click(300, B - 56);
    Click(480, B + 4);
    Click(381, B - 26);  // between the words
    Click(300, B - 57);  // beyond the row's reach
    ASSERT_EQ(host.opened.size(), 2u);
    EXPECT_EQ(host.opened[0], "https://pages.test/3");
    EXPECT_EQ(host.opened[1], "https://pages.test/4");
    // Not in other languages.
    host.english = false;
    Click(300, B - 26);
    EXPECT_EQ(host.opened.size(), 2u);
}

// The click polls the list at once and each later tick polls again until it is ready. After that
// the polling stops, whether or not there is a screen to open.
TEST_F(LoginBottomBar, WorldButtonLoadsTheListAndOpensTheScreen) {
    RecordingWorldSelect select;
    Click(120, B - 20);
    EXPECT_EQ(host.worldListPolls, 1);
    Tick();
    EXPECT_EQ(host.worldListPolls, 2);
    // Without a screen the list only loads.
    host.worldListReady = true;
    Tick();
    // The third poll finds the list ready; the next tick must not add a fourth.
    EXPECT_EQ(host.worldListPolls, 3);
    Tick();
    EXPECT_EQ(host.worldListPolls, 3);

    // The second round has a screen attached: the click starts the loading and the tick that finds
    // the list ready opens the screen.
    screen.setWorldSelect(&select);
    host.worldListReady = false;
    Click(20, B - 55);
    host.worldListReady = true;
    Tick();
    EXPECT_EQ(select.opens, 1);
    // The open screen takes the ticks, with the click and the keys.
    (void)screen.input().keyPressed(TitleScreenInput::KeyEscape, 0);
    // Click runs a tick of its own, so exactly one input is recorded; the tick that opened the
    // screen was not passed on to it.
    Click(5, 6);
    ASSERT_EQ(select.ticks.size(), 1u);
    ASSERT_TRUE(select.ticks[0].click.has_value());
    EXPECT_EQ(select.ticks[0].click->x, 5);
    EXPECT_TRUE(select.ticks[0].escape);
    EXPECT_EQ(select.ticks[0].height, 503);
}

class AutoRelogin : public LoginScreenFixture {};

// Follows a password login through the hop: the account check, then the login form, then the
// transfer with the stored password. The second half repeats the hop for a Steam login, which must
// go to the connecting state.
TEST_F(AutoRelogin, ReplaysTheLastMethod) {
    host.currentGameState = LoginScreen::GameStateWorldHop;
    screen.loginMethod = LoginScreen::MethodPassword;
    screen.userName = "ann";
    screen.password = "pw";
    screen.enterWorldHop();
    EXPECT_TRUE(screen.autoRelogin);
    EXPECT_EQ(screen.state, LoginScreen::CheckingSteamState);
    host.services->signInState = 20;
    Tick();  // the account check passes
    // This tick still moves on to the login form, but the click must not change the path; the next
    // tick submits the password.
    Click(X0 + 80, Y0 + 58);  // clicks are not seen
    EXPECT_EQ(screen.state, LoginScreen::LoginFormState);
    Tick();
    EXPECT_EQ(host.currentGameState, LoginScreen::GameStateWorldTransfer);
    EXPECT_EQ(host.credentialKind, 0);
    EXPECT_EQ(host.credentialSecret, "pw");

    host.currentGameState = LoginScreen::GameStateWorldHop;
    screen.loginMethod = LoginScreen::MethodSteam;
    screen.state = LoginScreen::StartState;
    Tick();
    EXPECT_EQ(screen.state, LoginScreen::ConnectingSteamState);
    EXPECT_EQ(host.services->begun.back(), std::make_pair(0, 10));
}

// An automatic login cannot answer these states, so one tick must drop the flag and return the
// game to the title, keeping the state and its message for the player to read.
TEST_F(AutoRelogin, StatesThatNeedTheUserGoBackToTheTitle) {
    for (const std::int32_t state : {LoginScreen::TermsMessageState, LoginScreen::TryAgainState,
                                     LoginScreen::SteamWelcomeState, LoginScreen::SteamMissingState}) {
        SCOPED_TRACE(state);
        host.currentGameState = LoginScreen::GameStateWorldHop;
        // Set directly, since enterWorldHop() would replace the state under test with the Steam
        // check.
        screen.autoRelogin = true;
        screen.state = state;
        screen.setMessage("one", "two", "three");
        if (state == LoginScreen::SteamMissingState) screen.setMessage("Steam must be running to continue.", "Please make sure Steam is running and", "then restart Vethra Valdrenn.");
        // Copied before the tick, so the comparison below shows that the message survived it.
        const auto lines = screen.messageLines;
        Tick();
        EXPECT_EQ(host.currentGameState, LoginScreen::GameStateTitle);
        EXPECT_FALSE(screen.autoRelogin);
        EXPECT_EQ(screen.state, state);
        EXPECT_EQ(screen.messageLines, lines);
    }
}

}  // namespace
}  // namespace mrth::tarnwick::logintest
