// The title's input listener: which clicks it keeps, the key flags a tick
// takes, and the canvas mapping.
#include "LoginScreenTestSupport.h"

#include "tarnwick/morvith3/login/TitleScreenInput.h"

namespace mrth::tarnwick::logintest {
namespace {

// Works on the listener owned by the fixture's login screen, so its clicks, keys and modes carry
// over from one call to the next within a test.
class TitleInput : public LoginScreenFixture {
protected:
    TitleScreenInput& input() { return screen.input(); }
};

TEST_F(TitleInput, KeepsTheFirstQualifyingClick) {
    struct Case {
        std::int32_t buttons;
        bool kept;
    };
    const Case cases[] = {{1, true}, {0, true}, {2, false}, {4, true}, {8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        (void)input().pointerPressed(0, c.buttons, 10, 20, 0);
        (void)input().pointerReleased(0, c.buttons, 10, 20, 0);
        // take() hands over the click and clears it, so no row sees the click of the row before.
        EXPECT_EQ(input().take().clicked, c.kept);
    }
    (void)input().pointerPressed(0, 1, 1, 2, 0);
    (void)input().pointerReleased(0, 1, 1, 2, 0);
    (void)input().pointerReleased(0, 1, 3, 4, 0);
    (void)input().mouseMoved(5, 6, 0);  // a move keeps the click's place
    // The second release, at (3, 4), comes while the first click is still untaken and is dropped,
    // so (1, 2) stays.
    const auto taken = input().take();
    EXPECT_TRUE(taken.clicked);
    EXPECT_EQ(taken.x, 1);
    EXPECT_EQ(taken.y, 2);
    EXPECT_FALSE(input().take().clicked);
}

TEST_F(TitleInput, PressModeClicksOnPress) {
    input().setPressMode(true);
    (void)input().pointerPressed(1, 1, 7, 8, 0);  // not pointer 0
    EXPECT_FALSE(input().take().clicked);
    (void)input().pointerPressed(0, 1, 7, 8, 0);
    EXPECT_TRUE(input().take().clicked);
    // No release was sent in this test, so the click above came from the press alone. reset() also
    // ends press mode.
    input().reset();
    (void)input().pointerPressed(0, 1, 7, 8, 0);
    EXPECT_FALSE(input().take().clicked);  // released clicks again
}

TEST_F(TitleInput, MapsWindowPixelsToTheCanvas) {
    // The mapper changes its arguments in place. Moves and clicks both pass through it: 100
    // becomes 50, and (40, 20) becomes (20, 10).
    input().setCanvasMapper([](std::int32_t& x, std::int32_t& y) {
        x /= 2;
        y /= 2;
    });
    (void)input().mouseMoved(100, 60, 0);
    EXPECT_EQ(input().pointerX(), 50);
    (void)input().pointerPressed(0, 1, 40, 20, 0);
    (void)input().pointerReleased(0, 1, 40, 20, 0);
    const auto taken = input().take();
    EXPECT_EQ(taken.x, 20);
    EXPECT_EQ(taken.y, 10);
}

TEST_F(TitleInput, KeysPressedBetweenTicksCount) {
    (void)input().keyPressed(TitleScreenInput::KeyEnter, 0);
    (void)input().keyReleased(TitleScreenInput::KeyEnter, 0);
    (void)input().keyPressed(TitleScreenInput::KeyRight, 0);
    (void)input().keyPressed(50, 0);
    (void)input().keyTyped('7', 0);
    // Enter was already released, yet its flag is still set: a flag lasts until it is taken, so a
    // key tapped between two ticks isn't lost.
    auto taken = input().take();
    EXPECT_TRUE(taken.keys[TitleScreenInput::Enter]);
    EXPECT_TRUE(taken.keys[TitleScreenInput::Right]);
    EXPECT_FALSE(taken.keys[TitleScreenInput::Escape]);
    EXPECT_EQ(taken.digit, 7);
    taken = input().take();
    EXPECT_FALSE(taken.keys[TitleScreenInput::Enter]);
    // Taking clears the digit as well as the flags.
    EXPECT_EQ(taken.digit, TitleScreenInput::NoDigit);
}

TEST_F(TitleInput, TextModeOnlyOnTheLoginForm) {
    (void)input().textEntryMode(3, 0);
    EXPECT_EQ(input().textMode(), 0);
    // The request is judged by the screen's state at the moment of the call; the earlier one was
    // ignored and left the mode at 0.
    screen.state = LoginScreen::LoginFormState;
    (void)input().textEntryMode(3, 0);
    EXPECT_EQ(input().textMode(), 3);
}

}  // namespace
}  // namespace mrth::tarnwick::logintest
