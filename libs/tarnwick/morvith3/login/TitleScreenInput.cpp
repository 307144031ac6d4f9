/*
 * Gathers input events between ticks into a small state that take hands over and partly clears.
 * Pointer positions pass through the optional canvas mapper before they are stored. Typed
 * characters and Backspace skip that state and go to the login screen at once. A pending click
 * blocks later clicks and pointer moves until it is taken.
 */
#include "tarnwick/morvith3/login/TitleScreenInput.h"

#include "tarnwick/morvith3/login/LoginScreen.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t LeftButtonMask = 1;
constexpr std::int32_t MiddleButtonMask = 4;

}  // namespace

TitleScreenInput::TitleScreenInput(LoginScreen& screen, CanvasMapper toCanvas)
    : m_screen(screen), m_toCanvas(std::move(toCanvas)) {}

std::int32_t TitleScreenInput::keyIndex(std::int32_t code) {
    switch (code) {
        case KeyEnter:
            return Enter;
        case KeyBackspace:
            return Backspace;
        case KeyEscape:
            return Escape;
        case KeyTab:
            return Tab;
        case KeyLeft:
            return Left;
        case KeyRight:
            return Right;
        default:
            return -1;
    }
}

bool TitleScreenInput::keyPressed(std::int32_t code, std::uint64_t timeMs) {
    const std::int32_t index = keyIndex(code);
    if (index >= 0) {
        m_keys[index] = true;
        m_keysSeen[index] = true;
    }
    // The first press also runs the repeat path, so Backspace deletes at once and again on each
    // repeat.
    return keyRepeated(code, timeMs);
}

bool TitleScreenInput::keyRepeated(std::int32_t code, std::uint64_t) {
    if (code == KeyBackspace) m_screen.onBackspace();
    return true;
}

bool TitleScreenInput::keyReleased(std::int32_t code, std::uint64_t) {
    const std::int32_t index = keyIndex(code);
    if (index >= 0) m_keys[index] = false;
    return true;
}

bool TitleScreenInput::keyTyped(std::uint16_t character, std::uint64_t) {
    // Only the latest digit is kept until the next take; the character still goes to the screen.
    if (character >= '0' && character <= '9') m_digit = character - '0';
    m_screen.onKeyTyped(character);
    return true;
}

bool TitleScreenInput::pointerPressed(std::int32_t pointer, std::int32_t buttons, std::int32_t x,
                                      std::int32_t y, std::uint64_t) {
    if (m_toCanvas) m_toCanvas(x, y);
    // In press mode pointer 0 clicks on the press. Otherwise the press only notes the pointer,
    // plus one so that 0 can mean none, and the release makes the click at its own position.
    if (m_pressMode) {
        if (pointer == 0) recordClick(buttons, x, y);
    } else {
        m_pressedPointer = pointer + 1;
    }
    return true;
}

bool TitleScreenInput::pointerReleased(std::int32_t, std::int32_t buttons, std::int32_t x,
                                       std::int32_t y, std::uint64_t) {
    if (m_toCanvas) m_toCanvas(x, y);
    if (!m_pressMode && m_pressedPointer == 1) recordClick(buttons, x, y);
    return true;
}

bool TitleScreenInput::mouseMoved(std::int32_t x, std::int32_t y, std::uint64_t) {
    if (m_toCanvas) m_toCanvas(x, y);
    // A pending click keeps its position, so moving the pointer before the tick cannot shift it.
    if (!m_clicked) {
        m_x = x;
        m_y = y;
    }
    return true;
}

bool TitleScreenInput::textEntryMode(std::int32_t value, std::uint64_t) {
    if (m_screen.state == LoginScreen::LoginFormState) m_textMode = value;
    return true;
}

// Held keys, a pending click and the last digit stay as they are.
void TitleScreenInput::reset() {
    m_pressMode = false;
    m_pressedPointer = 0;
}

void TitleScreenInput::recordClick(std::int32_t buttons, std::int32_t x, std::int32_t y) {
    if (m_clicked) return;
    // The value is compared whole, not bit by bit: 0 and 1 pass, 4 passes if the host allows
    // middle clicks, and 2 or 5 is dropped.
    if (buttons > LeftButtonMask &&
        !(buttons == MiddleButtonMask && m_screen.host().middleButtonClicks())) {
        return;
    }
    m_clicked = true;
    m_x = x;
    m_y = y;
}

TitleScreenInput::Taken TitleScreenInput::take() {
    Taken taken;
    taken.clicked = m_clicked;
    taken.x = m_x;
    taken.y = m_y;
    for (std::size_t i = 0; i < KeyCount; ++i) {
        // Reports presses since the last take; repeats do not set this flag, so a key held down is
        // reported once. The held state in m_keys is left for keyHeld.
        taken.keys[i] = m_keysSeen[i];
        m_keysSeen[i] = false;
    }
    taken.digit = m_digit;
    m_digit = NoDigit;
    // Lets the next click and pointer moves in again; the position itself is kept for pointerX and
    // pointerY.
    m_clicked = false;
    return taken;
}

}  // namespace mrth::tarnwick
