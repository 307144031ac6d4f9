// The title frame over the recording toolkit on a set clock: the opening
// animation, the password's stars, the caret's blink and the stored link
// rectangles.
#include "LoginScreenTestSupport.h"

#include <algorithm>
#include <cmath>

#include "cachebuilder/FontWriter.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/FontGlyphs.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::tarnwick::logintest {
namespace {

using test::RecordingPixToolkit;
using test::ToolkitOp;

// Every character 7 pixels wide with empty glyphs: only widths matter.
std::shared_ptr<Font> MeasuringFont() {
    std::array<std::uint8_t, 256> advances{};
    advances.fill(7);
    // Makes the 200 pixel limit for the password a round number of stars, 20.
    advances['*'] = 10;
    return Font::make(test::EncodeShortFontMetrics(advances, 12),
                      std::make_shared<const FontGlyphs>());
}

// Draws on a 765 x 503 recording canvas, with one measuring font in all three font roles so that
// expected positions can be computed from the same widths.
class LoginScreenDraw : public LoginScreenFixture {
protected:
    LoginScreenDraw() : toolkit(765, 503), font(MeasuringFont()) {
        // The backdrop is one half image and its mirrored copy. Two halves of 383 cover 765
        // columns with one column shared in the middle.
        auto background = std::make_shared<Sprite>(383, 503);
        screen.images().background = background;
        screen.images().mirroredBackground = background->mirroredCopy();
        screen.images().button = BlankSprite(147, 41);
        fonts.bold12 = font.get();
        fonts.plain11 = font.get();
        fonts.plain12 = font.get();
    }

    void Draw() {
        // Drops the previous frame's calls, so the checks after a Draw() see that frame alone.
        toolkit.clearCalls();
        screen.draw(toolkit, fonts, 0, "");
    }
    bool BackgroundDrawn() const { return !toolkit.callsOf(ToolkitOp::DrawSprite).empty(); }

    RecordingPixToolkit toolkit;
    std::shared_ptr<Font> font;
    LoginFonts fonts;
};

TEST_F(LoginScreenDraw, OpensFromTheCentreLine) {
    // The opening is scaled by the host's width, not the canvas's, so late in the animation the
    // clip passes the 765 pixel canvas and has to be clamped to it.
    host.width = 1000;
    screen.state = LoginScreen::LoginFormState;
    Draw();  // the first frame with a background starts the clock
    EXPECT_FALSE(BackgroundDrawn());
    host.now += 299;
    Draw();
    EXPECT_FALSE(BackgroundDrawn());
    // At exactly 300 the opening has width zero, yet the backdrop must already be drawn, clipped
    // to nothing.
    for (const std::int64_t at : {300, 450, 600, 899}) {
        SCOPED_TRACE(at);
        host.now = 1000 + at;
        Draw();
        ASSERT_TRUE(BackgroundDrawn());
        const double opened = 1.0 - static_cast<double>(900 - at) / 600.0;
        const auto q = static_cast<std::int32_t>(opened * opened * opened * 1000 / 2);
        const auto call = toolkit.callsOf(ToolkitOp::DrawSprite).front();
        EXPECT_EQ(call.clip.left, std::max(0, CX - q));
        EXPECT_EQ(call.clip.right, std::min(765, CX + q));
    }
    host.now = 1900;
    Draw();
    const auto call = toolkit.callsOf(ToolkitOp::DrawSprite).front();
    EXPECT_EQ(call.clip.left, 0);
    EXPECT_EQ(call.clip.right, 765);
}

// At 10 pixels a star, 25 characters would need 250 and are cut to 20. Exactly 20 characters fill
// the 200 pixels and stay whole, so the limit itself is allowed.
TEST_F(LoginScreenDraw, StarsAreCutTo200Pixels) {
    screen.password = std::string(25, 'x');
    EXPECT_EQ(screen.passwordStars(font.get()), std::string(20, '*'));
    screen.password = std::string(20, 'x');
    EXPECT_EQ(screen.passwordStars(font.get()), std::string(20, '*'));
    screen.password = "xyz";
    EXPECT_EQ(screen.passwordStars(font.get()), "***");
}

// The caret shows in cycles 0 to 19 and is empty from 20 to 39; cycles 19 and 20 pin the switch.
TEST_F(LoginScreenDraw, CaretBlinksTwentyOfFortyCycles) {
    std::int32_t shown = 0;
    for (std::int32_t cycle = 0; cycle < 40; ++cycle) {
        host.cycle = cycle;
        if (!screen.caretText().empty()) ++shown;
    }
    EXPECT_EQ(shown, 20);
    host.cycle = 19;
    EXPECT_EQ(screen.caretText(), "<col=ffff00>|");
    host.cycle = 20;
    EXPECT_EQ(screen.caretText(), "");
}

TEST_F(LoginScreenDraw, LinkRectanglesFollowTheDrawnWidths) {
    host.unconfiguredPages.insert(LoginPage::Licence);  // the short form
    // Both reveal times lie before the test clock, so the opening animation is over and a single
    // Draw() gives a full frame.
    screen.revealStart = screen.revealEnd = 0;
    Draw();
    const std::string before = "Use of this game is subject to our <col=ffd200>";
    const std::string line = before + "Terms and Conditions</col> and <col=ffd200>Privacy Policy</col>.";
    EXPECT_EQ(screen.linkLine(), line);
    // The short line has no third link, so its rectangle must stay empty.
    EXPECT_EQ(screen.licenceLinkRect.width, 0);
    // The line is centred, so its left edge is the centre less half its width, and each link
    // starts where the text before it ends.
    const std::int32_t lineLeft = CX - font->stringWidth(line) / 2;
    EXPECT_EQ(screen.linkRects[0].x, lineLeft + font->stringWidth(before));
    EXPECT_EQ(screen.linkRects[0].width, font->stringWidth("Terms and Conditions"));
    EXPECT_EQ(screen.linkRects[0].y, 503 - 26);
    EXPECT_EQ(screen.linkRects[1].width, font->stringWidth("Privacy Policy"));
    EXPECT_GT(screen.linkRects[1].x, screen.linkRects[0].x + screen.linkRects[0].width);

    // And a click on them opens the pages.
    Click(screen.linkRects[1].x + 1, 503 - 20);
    EXPECT_EQ(host.opened.back(), "https://pages.test/4");
}

// With a licence page the link line takes its long form, whose third link
// word opens that page.
TEST_F(LoginScreenDraw, TheLongLinkLineNamesTheLicence) {
    screen.revealStart = screen.revealEnd = 0;
    Draw();
    // Each string extends the one before and stops right in front of a link, so its measured width
    // is that link's offset in the line.
    const std::string before = "Use of this game is subject to our <col=ffd200>";
    const std::string terms = before + "Terms and Conditions</col>, <col=ffd200>";
    const std::string privacy = terms + "Privacy Policy</col> and <col=ffd200>";
    const std::string line = privacy + "Software Licence</col>.";
    EXPECT_EQ(screen.linkLine(), line);
    const std::int32_t lineLeft = CX - font->stringWidth(line) / 2;
    EXPECT_EQ(screen.linkRects[0].x, lineLeft + font->stringWidth(before));
    EXPECT_EQ(screen.linkRects[1].x, lineLeft + font->stringWidth(terms));
    EXPECT_EQ(screen.licenceLinkRect.x, lineLeft + font->stringWidth(privacy));
    EXPECT_EQ(screen.licenceLinkRect.width, font->stringWidth("Software Licence"));
    EXPECT_EQ(screen.licenceLinkRect.y, 503 - 26);

    Click(screen.licenceLinkRect.x + 1, 503 - 20);
    ASSERT_FALSE(host.opened.empty());
    EXPECT_EQ(host.opened.back(), "https://pages.test/5");
}

// The login form's support link with no support page to open sends the
// player to it in words, on the message screen with Back.
TEST_F(LoginScreenDraw, WithoutASupportPageTheLinkSaysWhereToGo) {
    host.unconfiguredPages.insert(LoginPage::Support);
    screen.showLoginForm(true);
    screen.troubleLinkMode = 2;
    screen.revealStart = screen.revealEnd = 0;
    Draw();  // measures the link
    // Checked first because the click below uses this rectangle; an unmeasured link would make the
    // click miss and hide the real cause.
    ASSERT_GT(screen.troubleRects[0].width, 0);
    Click(screen.troubleRects[0].x + 1, screen.troubleRects[0].y);
    EXPECT_TRUE(host.opened.empty());
    EXPECT_EQ(screen.state, LoginScreen::MessageBackState);
    EXPECT_EQ(screen.messageLines[1], "Please visit the support page for assistance.");
    // Has no check after it: it only runs the drawing of the message state.
    Draw();
}

// In a window larger than the title area the frame is drawn from the top,
// centred across; the bottom bar sits on the lower of the canvas's and the
// backdrop's bottom, so a backdrop as tall as the window leaves no empty
// rows below the title.
TEST_F(LoginScreenDraw, TheBottomBarSitsOnTheLowerOfTheCanvasAndTheBackdrop) {
    struct Case {
        std::int32_t canvasHeight, backdropHeight, bottom;
    };
    // The expected bottom is the smaller of the two heights: equal to the backdrop in the first
    // case and to the canvas in the other two.
    for (const Case c : {Case{600, 503, 503}, Case{600, 1080, 600}, Case{503, 1080, 503}}) {
        SCOPED_TRACE(testing::Message() << c.canvasHeight << " " << c.backdropHeight);
        host.width = 800;
        host.height = c.canvasHeight;
        // Gives 17, so the first notch is expected at x 633 and the mirrored half at 399.
        host.left = (800 - 765) / 2;
        auto background = std::make_shared<Sprite>(383, c.backdropHeight);
        screen.images().background = background;
        screen.images().mirroredBackground = background->mirroredCopy();
        // Emptied so that the check for a first rectangle proves this pass's draw stored it, not
        // the previous one's.
        screen.sliderRects.clear();
        screen.images().slider = {BlankSprite(10, 12), BlankSprite(10, 12), BlankSprite(10, 12)};
        screen.images().sliderLoaded = true;
        screen.revealStart = screen.revealEnd = 0;
        // Each case needs a canvas of its own size, so the fixture's 765 x 503 one is not used.
        RecordingPixToolkit window(800, c.canvasHeight);
        screen.draw(window, fonts, 0, "");

        const std::vector<test::ToolkitCall> sprites = window.callsOf(ToolkitOp::DrawSprite);
        ASSERT_GE(sprites.size(), 2u);
        EXPECT_EQ(sprites[0].values[0], host.left) << sprites[0].toString();
        EXPECT_EQ(sprites[0].values[1], 0);
        // One less than the half's width of 383, because the two halves share the middle column.
        EXPECT_EQ(sprites[1].values[0], host.left + 382);
        EXPECT_EQ(sprites[1].values[1], 0);
        EXPECT_EQ(screen.linkRects[0].y, c.bottom - 26);
        ASSERT_FALSE(screen.sliderRects.empty());
        EXPECT_EQ(screen.sliderRects[0].x, host.left + 616);
        EXPECT_EQ(screen.sliderRects[0].y, c.bottom - 82);
    }
}

// Checks plain and indexed sprites both, so neither the backdrop nor other pictures of the title
// may appear while the background is missing.
TEST_F(LoginScreenDraw, NothingButTheLoadingScreenWithoutABackground) {
    screen.images().background.reset();
    Draw();
    EXPECT_FALSE(BackgroundDrawn());
    EXPECT_TRUE(toolkit.callsOf(ToolkitOp::DrawIndexedSprite).empty());
}

// Clicks are tested against rectangles stored by the last draw, so they must follow the state. The
// warning has two buttons 162 apart and 147 wide, which leaves a gap of 15; the welcome state
// moves the second rectangle and widens it to 286.
TEST_F(LoginScreenDraw, SteamRectanglesAreStored) {
    screen.revealStart = screen.revealEnd = 0;
    screen.state = LoginScreen::SteamWarningState;
    Draw();
    EXPECT_EQ(screen.steamRects[0].x, X0 + 29);
    EXPECT_EQ(screen.steamRects[1].x, X0 + 191);
    EXPECT_EQ(screen.steamRects[1].width, 147);
    screen.state = LoginScreen::SteamWelcomeState;
    Draw();
    EXPECT_EQ(screen.steamRects[1].y, Y0 + 105);
    EXPECT_EQ(screen.steamRects[1].width, 286);
}

}  // namespace
}  // namespace mrth::tarnwick::logintest
