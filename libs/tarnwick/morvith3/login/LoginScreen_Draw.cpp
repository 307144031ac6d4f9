// The title frame: backdrop, the login box of the current state, flames,
// the sound controls and the bottom bar, with the hit rectangles the next
// tick tests.
#include <algorithm>

#include "core/TextRoutines.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/login/LoginTexts.h"
#include "tarnwick/morvith3/login/TitleFlame.h"
#include "tarnwick/morvith3/login/WorldSelectView.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {
namespace {

// Paints one title frame in layers and records the clickable areas along the way. draw fixes the
// left edge and the reveal timing, then either hands the frame to an open world select view or
// paints backdrop, loading frame, login box, flames and bottom bar in that order. drawBox picks
// its contents from state, and drawBottomBar adds the sound, world and link controls. Both store
// hit rectangles in members, using the coordinates of the text and buttons they paint, so a moved
// caption needs its rectangle moved too.
constexpr std::uint32_t Yellow = 0xFFFF00;
constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t LoadingRed = 0x8C1111;
constexpr std::uint32_t LinkBlue = 0x0000FF;
constexpr std::int32_t Shadow = 0;
// The reveal waits 300 ms after the backdrop is first ready and ends at 900 ms. RevealSpanMs has
// to stay equal to the difference of the two, or the opening would not run from 0 to 1.
constexpr std::int64_t RevealDelayMs = 300;
constexpr std::int64_t RevealEndMs = 900;
constexpr std::int64_t RevealSpanMs = 600;
constexpr std::int32_t FieldWidth = 200;
constexpr std::int32_t RecoveryFieldWidth = 174;
// Counted in client cycles: the caret shows for the first 20 of every 40 and is hidden for the
// other 20.
constexpr std::int32_t CaretCycle = 40;
constexpr std::int32_t LinkHeight = 11;

// A null font skips the text, so callers pass whatever LoginFonts holds without testing it first.
void DrawCentredText(const Font* font, std::string_view text, std::int32_t x, std::int32_t y,
             std::uint32_t colour, PixToolkit& toolkit) {
    if (font != nullptr) font->drawCentered(text, x, y, colour, Shadow, toolkit);
}

void DrawLeftText(const Font* font, std::string_view text, std::int32_t x, std::int32_t y,
          std::uint32_t colour, PixToolkit& toolkit) {
    if (font != nullptr) font->drawLeft(text, x, y, colour, Shadow, toolkit);
}

std::int32_t WidthOf(const Font* font, std::string_view text) {
    return font != nullptr ? font->stringWidth(text) : 0;
}

// Gives 0 for a missing sprite, so centring sums such as x - FullWidth(s) / 2 still work and fall
// back to the plain centre.
std::int32_t FullWidth(const IndexedSprite* sprite) {
    return sprite != nullptr ? sprite->m_fullWidth : 0;
}

// The box of a marked word inside a centred text.
Rect WordRect(const Font* font, std::string_view text, std::string_view word, std::int32_t centreX,
              std::int32_t baselineY) {
    // Finds the first occurrence only. A word that is absent, or a null font, gives a default Rect
    // instead of an error, so a reworded text silently loses its link area.
    const auto at = text.find(word);
    if (font == nullptr || at == std::string_view::npos) return {};
    return font->centredSubstringRect(static_cast<std::int32_t>(at),
                                      static_cast<std::int32_t>(word.size()), text, centreX,
                                      baselineY);
}

// Drops bytes from the front (keepEnd) or the back until the text fits.
std::string FitTo(const Font* font, std::string text, std::int32_t maxWidth, bool keepEnd) {
    // Without a font nothing can be measured, so the text comes back uncut.
    if (font == nullptr) return text;
    // Measures the quoted form, since quoting can change the width, but cuts the raw text. The
    // result is therefore still unquoted, and a caller that draws user input has to quote it
    // afterwards. The empty test ends the loop even when maxWidth is too small for a single
    // character.
    while (!text.empty() && font->stringWidth(Font::quoteMarkup(text)) > maxWidth) {
        if (keepEnd) {
            text.erase(text.begin());
        } else {
            text.pop_back();
        }
    }
    return text;
}

}  // namespace

bool LoginScreen::drawsWithTime() const {
    // The world select view is redrawn continuously while open, whatever the reveal is doing.
    if (m_worldSelect != nullptr && m_worldSelect->isOpen()) return true;
    // A negative revealStart means the reveal has not been scheduled yet, so frames must keep
    // coming until draw can set it. Testing it first also keeps revealEnd from being consulted
    // before draw has given it a value.
    return revealStart < 0 || m_host.nowMs() < revealEnd;
}

std::string LoginScreen::caretText() const {
    // The caret carries its own colour tag, so it must be appended after the user's text has been
    // quoted; quoting the joined string would treat the tag as typed text.
    return m_host.clientCycle() % CaretCycle < CaretCycle / 2 ? "<col=ffff00>|" : "";
}

std::string LoginScreen::passwordStars(const Font* font) const {
    // Cuts from the back and leaves room for no caret: the login form appends that after the 200
    // pixel limit has been applied.
    return FitTo(font, MaskText(password), FieldWidth, false);
}

std::string LoginScreen::shownName(const Font* font, std::int32_t maxWidth, bool keepEnd) const {
    // Masking comes before fitting, so the width test sees the characters that will really appear.
    // Quoting comes last, so that a cut cannot split an escape sequence in half.
    const bool hidden = m_host.preference(LoginPreference::HideUserName) != 0;
    const std::string name = hidden ? MaskText(userName) : userName;
    return Font::quoteMarkup(FitTo(font, name, maxWidth, keepEnd));
}

void LoginScreen::drawButton(PixToolkit& toolkit, const Font* font, std::int32_t x, std::int32_t y,
                             std::string_view caption) {
    // The caption is drawn even when the button image is missing. Its centre, 73 pixels in, is the
    // middle of the 147 pixel width that the SteamWarningState rectangles give the same button.
    if (m_images.button) toolkit.DrawIndexedSprite(*m_images.button, x, y);
    DrawCentredText(font, caption, x + 73, y + 25, White, toolkit);
}

void LoginScreen::drawCheckBox(PixToolkit& toolkit, std::int32_t x, std::int32_t y, bool ticked,
                               bool pressed) {
    // The index adds 1 for ticked and 2 for pressed, so a ticked box held down uses image 3 and an
    // unticked one at rest uses image 0.
    const std::size_t index = (ticked ? 1u : 0u) + (pressed ? 2u : 0u);
    const IndexedSprite* sprite = m_images.radio[index].get();
    // The pressed images are optional: without one the box falls back to its unpressed look with
    // the same tick, so the shown setting stays right.
    if (sprite == nullptr) sprite = m_images.radio[ticked ? 1 : 0].get();
    if (sprite != nullptr) toolkit.DrawIndexedSprite(*sprite, x, y);
}

void LoginScreen::draw(PixToolkit& toolkit, const LoginFonts& fonts, std::uint32_t loadingPercent,
                       std::string_view loadingText) {
    // Kept in the member before anything is drawn, because drawBottomBar places its controls from
    // titleLeft rather than asking the host again.
    titleLeft = m_host.titleLeft();
    const std::int32_t left = titleLeft;
    const std::int32_t x0 = boxLeft();
    const std::int32_t y0 = BoxTop;
    const std::int32_t gameState = m_host.gameState();
    const std::int64_t now = m_host.nowMs();
    const bool worldSelect = m_worldSelect != nullptr && m_worldSelect->isOpen();
    // Schedules the reveal once, on the first frame that has the backdrop and no world select
    // view. Opening world select first merely postpones it, as revealStart stays negative until
    // then.
    if (m_images.background && !worldSelect && revealStart < 0) {
        revealStart = now + RevealDelayMs;
        revealEnd = now + RevealEndMs;
    }
    // The backdrop clears the canvas itself.
    const bool backdrop = m_images.background && !worldSelect && now >= revealStart;
    // Every frame that will not reach the backdrop needs this clear: no background yet, world
    // select open, or still inside the 300 ms delay. Otherwise the previous picture would remain.
    if (!backdrop) toolkit.Clear();

    if (m_images.background) {
        // Loading is tried again on each frame until the archive returns a non-empty array, so an
        // archive that is not ready yet does not leave the slider missing for good.
        if (!m_images.sliderLoaded && m_spriteArchive != nullptr) {
            m_images.slider =
                loadIndexedSpriteArrayByName(*m_spriteArchive, "volume_options_bobble_slider");
            m_images.sliderLoaded = !m_images.slider.empty();
        }
        // Sprite 0 is the knob and the rest are notches, so five sprites give four rectangles at
        // left + 616, 642, 668 and 694. They are built only while the list is empty and keep the
        // left edge of that moment until it is emptied again.
        if (sliderRects.empty() && m_images.slider.size() > 1) {
            const IndexedSprite& notch = *m_images.slider[1];
            for (std::size_t j = 0; j + 1 < m_images.slider.size(); ++j) {
                sliderRects.push_back(Rect(left + 616 + 26 * static_cast<std::int32_t>(j),
                                           bottom() - 82, notch.m_fullWidth, notch.m_fullHeight));
            }
        }
        // World select owns the whole canvas. Returning here skips the login box, flames and
        // bottom bar, so their hit rectangles are not refreshed while it is open. No clip has been
        // set yet, so none needs resetting.
        if (worldSelect) {
            WorldSelectFrame frame;
            frame.toolkit = &toolkit;
            frame.bold12 = fonts.bold12;
            frame.plain11 = fonts.plain11;
            frame.plain12 = fonts.plain12;
            frame.pointerX = m_input.pointerX();
            frame.pointerY = m_input.pointerY();
            frame.titleLeft = left;
            frame.width = m_host.canvasWidth();
            frame.height = m_host.canvasHeight();
            m_worldSelect->draw(frame);
            return;
        }
        // During the delay the canvas stays as cleared above, without even the loading frame.
        if (now < revealStart) return;
        if (now < revealEnd) {
            // Runs from 0 at revealStart to 1 at revealEnd. Cubing it makes the opening start
            // slowly and speed up: halfway through on an 800 pixel canvas, 0.5 cubed times 400
            // gives q = 50, a gap 100 pixels wide.
            const double opened = 1.0 - static_cast<double>(revealEnd - now) / RevealSpanMs;
            const auto q = static_cast<std::int32_t>(opened * opened * opened *
                                                     m_host.canvasWidth() / 2);
            // The clip stays set for the rest of the frame, so the box and bottom bar are
            // uncovered together with the backdrop. Later exits from draw have to pass a
            // ResetClip.
            toolkit.SetClip(centreX() - q, 0, centreX() + q, TitleHeight);
        }
        m_backdrop.draw(toolkit, m_images.background, m_images.mirroredBackground, m_images.logo,
                        left);
    }

    m_loadingScreen.drawFrame(toolkit, loadingPercent, loadingText, left);
    // Until the backdrop exists, the loading frame is all there is to show. The box and its
    // controls wait for the images.
    if (!m_images.background) {
        toolkit.ResetClip();
        return;
    }

    if (gameState == 2 || gameState == GameStateLoading) {
        // Clamped because the bar is 3 pixels per percent inside a 300 pixel trough; a larger
        // value would spill over the frame and make the remaining width negative.
        const std::int32_t percent = static_cast<std::int32_t>(std::min<std::uint32_t>(loadingPercent, 100));
        DrawCentredText(fonts.bold12, logintext::GameLoading, x0 + 180, y0 + 54, White, toolkit);
        toolkit.DrawRect(x0 + 28, y0 + 62, 304, 34, LoadingRed);
        toolkit.DrawRect(x0 + 29, y0 + 63, 302, 32, 0);
        // The two fills split the trough exactly: at 40 percent, 120 red pixels are followed by
        // 180 black ones. Painting the rest also covers whatever lay beneath it.
        toolkit.FillRect(x0 + 30, y0 + 64, 3 * percent, 30, LoadingRed);
        toolkit.FillRect(x0 + 30 + 3 * percent, y0 + 64, 300 - 3 * percent, 30, 0);
        DrawCentredText(fonts.bold12, loadingText, x0 + 180, y0 + 85, White, toolkit);
    }
    if (gameState == GameStateLoggingIn || state == SubmittingState) {
        if (m_images.box) {
            // Centres the image on (x0 + 180, y0 + 100) from its own size. The title states
            // instead draw the same image with its corner at the box origin.
            toolkit.DrawIndexedSprite(*m_images.box, x0 + 180 - m_images.box->m_fullWidth / 2,
                                      y0 + 100 - m_images.box->m_fullHeight / 2);
        }
        for (std::size_t i = 0; i < 3; ++i) {
            DrawCentredText(fonts.bold12, messageLines[i], x0 + 180, y0 + 30 + 15 * static_cast<std::int32_t>(i),
                    Yellow, toolkit);
        }
        // Shows the name and password only for states in which they were what the user sent.
        // SubmittingState is in the list as well, so the pair appears only when gameState is
        // GameStateLoggingIn. A new state without a password belongs in this list.
        const bool fields = state != StartState && state != WorldWarningState &&
                            state != AuthenticatorState && state != 10 &&
                            state != PendingTransactionsState && state != AppliedState &&
                            state != SubmittingState && state != MessageOkState;
        if (fields) {
            DrawLeftText(fonts.bold12, std::string(logintext::LoginLabel) + shownName(fonts.bold12, FieldWidth, true),
                 x0 + 70, y0 + 82, White, toolkit);
            DrawLeftText(fonts.bold12,
                 std::string(logintext::PasswordLabel) +
                     passwordStars(fonts.bold12),
                 x0 + 72, y0 + 97, White, toolkit);
        }
    }
    if (gameState == GameStateTitle || gameState == GameStateAuthenticator) {
        if (m_images.box) toolkit.DrawIndexedSprite(*m_images.box, x0, y0);
        drawBox(toolkit, fonts);
    }
    // The flames wait until the reveal is over. revealEnd is certain to be set here, since
    // reaching this line needs a backdrop and a closed world select view.
    if (m_flame && now >= revealEnd) {
        m_flame->draw(left - 22, m_host.clientCycle(), toolkit);
        m_flame->draw(left + 659, m_host.clientCycle(), toolkit);
    }
    drawBottomBar(toolkit, fonts);
    toolkit.ResetClip();
}

void LoginScreen::drawBottomBar(PixToolkit& toolkit, const LoginFonts& fonts) {
    const std::int32_t left = titleLeft;
    const std::int32_t cx = centreX();
    const std::int32_t b = bottom();
    const bool muted = m_host.preference(LoginPreference::MuteTitleScreen) != 0;
    const std::size_t muteIndex = muted ? 1 : 0;
    if (muteIndex < m_images.mute.size() && m_images.mute[muteIndex]) {
        toolkit.DrawIndexedSprite(*m_images.mute[muteIndex], left + 710, b - 55);
    }
    const std::size_t notches = m_images.slider.size();
    // Starts at 1 because sprite 0 is the knob. The first notch lands on left + 616, the same x as
    // the first entry of sliderRects; the two formulas have to change together.
    for (std::size_t j = 1; j < notches; ++j) {
        if (m_images.slider[j]) {
            toolkit.DrawIndexedSprite(*m_images.slider[j],
                                      left + 590 + 26 * static_cast<std::int32_t>(j), b - 82);
        }
    }
    if (notches > 0 && m_images.slider[0]) {
        // Integer division turns the volume into a notch: 60 / 25 is 2, which puts the knob at
        // left + 668. Muting shows the knob on the first notch without changing the stored volume.
        const std::int32_t v =
            muted ? 0 : m_host.preference(LoginPreference::TitleVolume) / 25;
        toolkit.DrawIndexedSprite(*m_images.slider[0], left + 616 + 26 * v, b - 82);
    }

    // The sound controls above appear in every state that gets this far, while the world button,
    // check boxes and links need a later game state and the first language. The link rectangles
    // are refreshed only past this point.
    if (m_host.gameState() < 6 || !m_host.firstLanguage()) return;
    if (!m_images.worldButton && m_spriteArchive != nullptr) {
        m_images.worldButton = loadIndexedSpriteByName(*m_spriteArchive, "sl_button");
    }
    if (m_images.worldButton) toolkit.DrawIndexedSprite(*m_images.worldButton, left + 20, b - 55);
    DrawCentredText(fonts.bold12, std::string(logintext::World) + " " + std::to_string(m_host.worldId()),
            left + 70, b - 40, White, toolkit);
    DrawCentredText(fonts.plain11, worldButtonLine(), left + 70, b - 26, White, toolkit);
    drawCheckBox(toolkit, cx - 270, b - 82, defaultWorldChecked, defaultWorldPressed);
    DrawLeftText(fonts.plain11, logintext::SetAsDefaultWorld, cx - 398 + checkBoxWidth, b - 69, Yellow, toolkit);
    drawCheckBox(toolkit, cx - 270, b - 107, fullscreenChecked, fullscreenPressed);
    DrawLeftText(fonts.plain11, logintext::Fullscreen, cx - 347 + checkBoxWidth, b - 95, Yellow, toolkit);

    const std::string notice = std::string(logintext::NoticeLineStart) +
                               std::to_string(m_host.localYear()) +
                               std::string(logintext::NoticeLineEnd);
    DrawCentredText(fonts.plain11, notice, cx, b - 38, White, toolkit);

    const std::string line = linkLine();
    DrawCentredText(fonts.plain11, line, cx, b - 26, White, toolkit);
    // Cleared on each pass, so that no clickable area remains once the licence address is gone and
    // the word has left the line.
    licenceLinkRect = Rect();
    if (fonts.plain11 != nullptr) {
        const std::int32_t lineLeft = cx - fonts.plain11->stringWidth(line) / 2;
        const std::string_view view(line);
        // The rectangle of a link word: where it starts in the line, its width.
        const auto wordRect = [&](std::string_view word) {
            const std::size_t at = view.find(word);
            return Rect(lineLeft + fonts.plain11->stringWidth(view.substr(0, at)), b - 26,
                        fonts.plain11->stringWidth(word), LinkHeight);
        };
        // linkLine puts both words in whichever form it builds, so these searches cannot miss. The
        // licence word is optional and is tested before it is measured.
        linkRects[0] = wordRect(logintext::TermsLinkWord);
        linkRects[1] = wordRect(logintext::PrivacyLinkWord);
        if (view.find(logintext::LicenceLinkWord) != std::string_view::npos)
            licenceLinkRect = wordRect(logintext::LicenceLinkWord);
    }
}

// Builds the line from the same word constants that drawBottomBar searches for, which keeps the
// links findable. Without a licence page the middle piece joins two links; with one, a comma
// follows the first and the middle piece moves before the third.
std::string LoginScreen::linkLine() const {
    std::string line(logintext::LinkLineStart);
    line += logintext::TermsLinkWord;
    if (m_host.pageAddress(LoginPage::Licence).empty()) {
        line += logintext::LinkLineMiddle;
        line += logintext::PrivacyLinkWord;
    } else {
        line += logintext::LinkLineComma;
        line += logintext::PrivacyLinkWord;
        line += logintext::LinkLineMiddle;
        line += logintext::LicenceLinkWord;
    }
    line += logintext::LinkLineEnd;
    return line;
}

// Each case draws one state and returns. Rectangles are written only by the case that draws their
// text or button, so they describe the state last shown and have to be read together with state.
void LoginScreen::drawBox(PixToolkit& toolkit, const LoginFonts& fonts) {
    const Font* b12 = fonts.bold12;
    const Font* p11 = fonts.plain11;
    const Font* p12 = fonts.plain12;
    const std::int32_t x0 = boxLeft();
    const std::int32_t cx = centreX();
    const std::int32_t y0 = BoxTop;
    // Draws the three message lines at a fixed step: first = y0 + 30 and step = 15 give y0 + 30,
    // 45 and 60.
    const auto lines = [&](const Font* font, std::int32_t x, std::int32_t first, std::int32_t step,
                           std::uint32_t colour) {
        for (std::size_t i = 0; i < 3; ++i) {
            DrawCentredText(font, messageLines[i], x, first + step * static_cast<std::int32_t>(i), colour,
                    toolkit);
        }
    };

    switch (state) {
        case StartState: {
            DrawCentredText(b12, logintext::Welcome, x0 + 180, y0 + 44, Yellow, toolkit);
            const IndexedSprite* wide = m_images.wideButton.get();
            const std::int32_t wx = x0 + 180 - FullWidth(wide) / 2;
            if (wide != nullptr) toolkit.DrawIndexedSprite(*wide, wx, y0 + 58);
            const IndexedSprite* icon =
                m_images.loginIcons.size() > 3 ? m_images.loginIcons[3].get() : nullptr;
            if (icon != nullptr) toolkit.DrawIndexedSprite(*icon, wx + 4, y0 + 62);
            // Moves the caption right by half the icon's width plus 3 pixels to make room for the
            // icon at the button's left. Without an icon only the 3 pixels remain.
            DrawCentredText(b12, logintext::SignInWithSteam, cx + FullWidth(icon) / 2 + 3, y0 + 84, White,
                    toolkit);
            return;
        }
        case WorldWarningState:
            DrawCentredText(b12, warningTitle, x0 + 180, y0 + 30, Yellow, toolkit);
            lines(b12, x0 + 180, y0 + 65, 15, White);
            drawButton(toolkit, b12, x0 + 27, y0 + 130, logintext::Continue);
            drawButton(toolkit, b12, x0 + 187, y0 + 130, logintext::Cancel);
            return;
        case LoginFormState: {
            lines(b12, cx, y0 + 30, 15, Yellow);
            DrawLeftText(b12, logintext::LoginLabel, cx - 110, y0 + 82, White, toolkit);
            // Long names lose their front here, which keeps the end next to the caret in view
            // while typing. The caret is added after shownName has done its quoting, so its colour
            // tag still works.
            DrawLeftText(b12, shownName(b12, FieldWidth, true) + (focusedField == 0 ? caretText() : ""), cx - 70,
                 y0 + 82, White, toolkit);
            DrawLeftText(b12,
                 std::string(logintext::PasswordLabel) +
                     passwordStars(b12) +
                     (focusedField == 1 ? caretText() : ""),
                 cx - 108, y0 + 97, White, toolkit);
            drawCheckBox(toolkit, cx - 117, y0 + 106, m_host.rememberUserName(), rememberPressed);
            DrawLeftText(p11, logintext::RememberUsername, cx - 112 + checkBoxWidth, y0 + 119, Yellow, toolkit);
            drawCheckBox(toolkit, cx + 24, y0 + 106,
                         m_host.preference(LoginPreference::HideUserName) != 0, hidePressed);
            DrawLeftText(p11, logintext::HideUsername, cx + 29 + checkBoxWidth, y0 + 119, Yellow, toolkit);
            drawButton(toolkit, b12, cx - 153, y0 + 130, logintext::Login);
            drawButton(toolkit, b12, cx + 7, y0 + 130, logintext::Cancel);
            const std::string_view trouble =
                troubleLinkMode == 2 ? logintext::HavingTrouble : logintext::CantLoginClickHere;
            DrawCentredText(p11, trouble, cx, y0 + 186, White, toolkit);
            if (p11 != nullptr) {
                // Measured once the mode is known, so the link follows its text.
                troubleRects[0] = p11->centredSubstringRect(0, static_cast<std::int32_t>(trouble.size()),
                                                            trouble, cx, y0 + 186);
                // This is the area of the line that RecoveryState draws at the same centre and
                // baseline. That case measures nothing itself, so the rectangle is taken here,
                // once, on the first login form drawn with a font.
                if (!troubleRectsMeasured) {
                    troubleRects[1] = p11->centredSubstringRect(
                        0, static_cast<std::int32_t>(logintext::StillHavingTrouble.size()),
                        logintext::StillHavingTrouble, cx, y0 + 185);
                    troubleRectsMeasured = true;
                }
            }
            return;
        }
        case InvalidCredentialsState:
            DrawCentredText(b12, logintext::InvalidCredentials, x0 + 180, y0 + 30, Yellow, toolkit);
            DrawCentredText(p11, logintext::UseLauncher, x0 + 180, y0 + 50, Yellow, toolkit);
            DrawCentredText(p11, logintext::DownloadItHere, x0 + 180, y0 + 70, Yellow, toolkit);
            if (p11 != nullptr) {
                // Slots 0 and 1 of linkRects belong to the bottom bar; this state uses only slot
                // 2. The literal has to match the wording of the text, or the rectangle comes back
                // empty.
                linkRects[2] = WordRect(p11, logintext::DownloadItHere, "Download it here.",
                                        x0 + 180, y0 + 70);
            }
            drawButton(toolkit, p12, x0 + 107, y0 + 85, logintext::TryAgain);
            drawButton(toolkit, p12, x0 + 107, y0 + 135, logintext::ForgottenPassword);
            return;
        case AuthenticatorState: {
            DrawCentredText(b12, logintext::Authenticator, x0 + 180, y0 + 30, Yellow, toolkit);
            lines(b12, x0 + 180, y0 + 65, 15, White);
            DrawLeftText(b12, std::string(logintext::PinLabel) + authenticatorCode + caretText(), x0 + 72, y0 + 110,
                 White, toolkit);
            DrawLeftText(b12, logintext::TrustThisDevice, x0 + 171, y0 + 102, Yellow, toolkit);
            DrawLeftText(b12, logintext::For30Days, x0 + 171, y0 + 117, Yellow, toolkit);
            const std::int32_t fontHeight = b12 != nullptr ? b12->ascent() : 0;
            // Sits 15 pixels after the end of the second label, which starts at x0 + 171: a label
            // 60 wide puts the box at x0 + 246. Subtracting the ascent from the baseline lines its
            // top up with the top of the text.
            drawCheckBox(toolkit, x0 + 186 + WidthOf(b12, logintext::For30Days), y0 + 117 - fontHeight,
                         trustDevice, false);
            drawButton(toolkit, b12, x0 + 27, y0 + 130, logintext::Continue);
            drawButton(toolkit, b12, x0 + 187, y0 + 130, logintext::Cancel);
            DrawCentredText(p11, logintext::CantLogInLink, x0 + 180, y0 + 186, LinkBlue, toolkit);
            return;
        }
        case RecoveryState:
            DrawCentredText(b12, logintext::ForgottenYourPassword, x0 + 180, y0 + 30, Yellow, toolkit);
            lines(p12, x0 + 180, y0 + 50, 15, Yellow);
            DrawLeftText(b12, logintext::UsernameEmailLabel, x0 + 35, y0 + 109, White, toolkit);
            // Unlike the login form, this field cuts from the back, so a long entry keeps its
            // beginning and the characters being typed at the end may not show.
            DrawLeftText(b12, shownName(b12, RecoveryFieldWidth, false) + caretText(), x0 + 146, y0 + 109, White,
                 toolkit);
            drawButton(toolkit, b12, x0 + 27, y0 + 130, logintext::Recover);
            drawButton(toolkit, b12, x0 + 187, y0 + 130, logintext::Back);
            DrawCentredText(p11, logintext::StillHavingTrouble, cx, y0 + 185, White, toolkit);
            return;
        case MessageBackState:
            lines(b12, x0 + 180, y0 + 30, 15, Yellow);
            drawButton(toolkit, b12, x0 + 107, y0 + 130, logintext::Back);
            return;
        case DateOfBirthState:
            // When entry is not allowed, this state shows the same page as DateOfBirthNotSetState
            // by falling into the next case.
            if (m_host.birthEntryAllowed()) {
                lines(b12, cx, y0 + 30, 15, Yellow);
                std::int32_t bx = cx - 150;
                for (std::size_t i = 0; i < BirthBoxes; ++i) {
                    if (m_images.button) toolkit.DrawIndexedSpriteScaled(*m_images.button, bx, y0 + 70, 30, 40);
                    const bool current = static_cast<std::int32_t>(i) == birthCursor;
                    DrawLeftText(b12, birthDigits[i] + (current ? caretText() : ""), bx + 10, y0 + 97, White, toolkit);
                    if (i == 1 || i == 3) DrawLeftText(b12, "/", bx + 37, y0 + 97, White, toolkit);
                    // A wider step after boxes 1 and 3 leaves room for the slashes and groups the
                    // digits as DD/MM/YYYY. The left edges run cx - 150, -115, -65, -30, +20 and
                    // so on.
                    bx += (i == 1 || i == 3) ? 50 : 35;
                }
                drawButton(toolkit, b12, cx - 153, y0 + 130, logintext::Submit);
                drawButton(toolkit, b12, cx + 7, y0 + 130, logintext::Cancel);
                return;
            }
            [[fallthrough]];
        case DateOfBirthNotSetState:
            DrawCentredText(b12, logintext::DateOfBirthNotSet, x0 + 180, y0 + 45, Yellow, toolkit);
            DrawCentredText(p12, logintext::VerifyAccountStatus, x0 + 180, y0 + 60, Yellow, toolkit);
            DrawCentredText(p12, logintext::SettingDateOfBirth, x0 + 180, y0 + 75, Yellow, toolkit);
            drawButton(toolkit, b12, x0 + 27, y0 + 130, logintext::SetDateOfBirth);
            drawButton(toolkit, b12, x0 + 187, y0 + 130, logintext::Back);
            return;
        case TermsMessageState:
            DrawCentredText(b12, messageLines[0], x0 + 180, y0 + 45, Yellow, toolkit);
            DrawCentredText(p12, messageLines[1], x0 + 180, y0 + 60, Yellow, toolkit);
            DrawCentredText(p12, messageLines[2], x0 + 180, y0 + 75, Yellow, toolkit);
            drawButton(toolkit, b12, x0 + 27, y0 + 130, logintext::TermsAndConditionsButton);
            drawButton(toolkit, b12, x0 + 187, y0 + 130, logintext::Back);
            return;
        case TryAgainState:
            lines(b12, x0 + 180, y0 + 50, 25, Yellow);
            drawButton(toolkit, b12, x0 + 107, y0 + 120, logintext::TryAgain);
            return;
        case TermsState: {
            for (std::size_t i = 0; i < logintext::TermsLines.size(); ++i) {
                DrawCentredText(p12, logintext::TermsLines[i], cx, y0 + 45 + 17 * static_cast<std::int32_t>(i),
                        White, toolkit);
            }
            termsRects[0] = WordRect(p12, logintext::TermsLines[1], "terms of use", cx, y0 + 62);
            termsRects[1] = WordRect(p12, logintext::TermsLines[1], "privacy policy", cx, y0 + 62);
            termsRects[2] = WordRect(p12, logintext::TermsLines[1], "end user licence", cx, y0 + 62);
            drawButton(toolkit, b12, cx - 153, y0 + 120, logintext::Accept);
            drawButton(toolkit, b12, cx + 7, y0 + 120, logintext::Decline);
            return;
        }
        case TermsRefusedState:
            DrawCentredText(p12, logintext::MustAcceptTerms1, x0 + 180, y0 + 60, White, toolkit);
            DrawCentredText(p12, logintext::MustAcceptTerms2, x0 + 180, y0 + 80, White, toolkit);
            drawButton(toolkit, b12, x0 + 107, y0 + 120, logintext::Back);
            return;
        case AccountLockedState:
            lines(b12, x0 + 180, y0 + 30, 20, Yellow);
            drawButton(toolkit, b12, x0 + 107, y0 + 85,
                       recoverKind == 1 ? logintext::RecoverAccount : logintext::ViewAppealOptions);
            drawButton(toolkit, b12, x0 + 107, y0 + 135, logintext::Back);
            return;
        case PendingTransactionsState:
        case RetryTransactionsState: {
            lines(b12, cx, y0 + 30, 15, Yellow);
            const std::string_view first =
                state == PendingTransactionsState ? logintext::Apply : logintext::Retry;
            const std::pair<std::int32_t, std::string_view> buttons[] = {{x0 + 27, first},
                                                                         {x0 + 187, logintext::Later}};
            for (const auto& [bx, caption] : buttons) {
                if (m_images.button) toolkit.DrawIndexedSprite(*m_images.button, bx, y0 + 100);
                // These captions are laid out by drawLines inside the button's area, not placed on
                // one baseline as drawButton does.
                if (b12 != nullptr) b12->drawLines(caption, Rect(bx, y0 + 100, 144, 40), White, Shadow, 1, 1, 0, toolkit);
            }
            return;
        }
        case ApplyingState:
        case AppliedState:
        case CheckingSteamState:
        case ConnectingSteamState:
        case SteamMissingState:
        case WaitingForWindowState:
            lines(b12, x0 + 180, y0 + 30, 15, Yellow);
            return;
        case UpdateRequiredState:
        case MessageOkState:
            DrawCentredText(b12, messageLines[0], x0 + 180, y0 + 50, Yellow, toolkit);
            DrawCentredText(p12, messageLines[1], x0 + 180, y0 + 75, Yellow, toolkit);
            DrawCentredText(p12, messageLines[2], x0 + 180, y0 + 100, Yellow, toolkit);
            // Both states share the text layout and differ in the button alone, whose top is 10
            // pixels higher for the update.
            if (state == UpdateRequiredState) {
                drawButton(toolkit, b12, x0 + 107, y0 + 110, logintext::UpdateApp);
            } else {
                drawButton(toolkit, b12, x0 + 107, y0 + 120, logintext::Ok);
            }
            return;
        case SteamWelcomeState: {
            DrawCentredText(b12, logintext::Welcome, x0 + 180, y0 + 50, Yellow, toolkit);
            // One row per button, with offsets from y0. The buttons cover 60 to 100 and 105 to
            // 145, so their hit areas do not overlap.
            const struct {
                std::int32_t top;
                std::size_t icon;
                std::int32_t iconTop;
                std::string_view caption;
                std::int32_t baseline;
            } rows[] = {{60, 0, 64, logintext::LogInWithExistingAccount, 87},
                        {105, 3, 111, logintext::CreateNewAccountViaSteam, 132}};
            for (std::size_t i = 0; i < 2; ++i) {
                if (m_images.wideButton) toolkit.DrawIndexedSprite(*m_images.wideButton, x0 + 35, y0 + rows[i].top);
                if (rows[i].icon < m_images.loginIcons.size() && m_images.loginIcons[rows[i].icon]) {
                    toolkit.DrawIndexedSprite(*m_images.loginIcons[rows[i].icon], x0 + 42, y0 + rows[i].iconTop);
                }
                DrawCentredText(b12, rows[i].caption, x0 + 183, y0 + rows[i].baseline, White, toolkit);
                // steamRects is shared with SteamWarningState, which stores its own two buttons
                // there. An entry means something only together with the state that was drawn
                // last.
                steamRects[i] = Rect(x0 + 35, y0 + rows[i].top, 286, 40);
            }
            return;
        }
        case SteamWarningState:
            if (p12 != nullptr) {
                p12->drawLines(logintext::SteamAccountWarning, Rect(x0 + 70, y0 + 35, 220, 100), White,
                               Shadow, 1, 0, 16, toolkit);
            }
            drawButton(toolkit, b12, x0 + 29, y0 + 120, logintext::Continue);
            drawButton(toolkit, b12, x0 + 191, y0 + 120, logintext::Cancel);
            steamRects[0] = Rect(x0 + 29, y0 + 120, 147, 41);
            steamRects[1] = Rect(x0 + 191, y0 + 120, 147, 41);
            return;
        default:
            return;
    }
}

}  // namespace mrth::tarnwick
