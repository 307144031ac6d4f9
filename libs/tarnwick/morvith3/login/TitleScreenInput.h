#pragma once
// The title screen's input listener: between ticks it keeps the first
// qualifying click with its canvas position, the held state of six game
// keys and the last digit typed, and passes typed characters and
// Backspace to the login screen. The client's input queue gives it
// priority 2 while the title is shown.
//
// Logic thread (the queue replays events there).

#include <cstdint>
#include <functional>

#include "tarnwick/clientlib/input/InputListener.h"

namespace mrth::tarnwick {

class LoginScreen;

class TitleScreenInput final : public input::InputListener {
public:
    // Game key codes the title watches.
    static constexpr std::int32_t KeyEscape = 13;
    static constexpr std::int32_t KeyTab = 80;
    static constexpr std::int32_t KeyEnter = 84;
    static constexpr std::int32_t KeyBackspace = 85;
    static constexpr std::int32_t KeyLeft = 96;
    static constexpr std::int32_t KeyRight = 97;
    static constexpr std::int32_t NoDigit = -1;

    enum Key : std::size_t { Enter, Backspace, Escape, Tab, Left, Right, KeyCount };

    // Window pixels to canvas pixels, in place.
    using CanvasMapper = std::function<void(std::int32_t& x, std::int32_t& y)>;

    explicit TitleScreenInput(LoginScreen& screen, CanvasMapper toCanvas = {});

    bool keyPressed(std::int32_t code, std::uint64_t timeMs) override;
    bool keyRepeated(std::int32_t code, std::uint64_t timeMs) override;
    bool keyReleased(std::int32_t code, std::uint64_t timeMs) override;
    bool keyTyped(std::uint16_t character, std::uint64_t timeMs) override;
    bool pointerPressed(std::int32_t pointer, std::int32_t buttons, std::int32_t x, std::int32_t y,
                        std::uint64_t timeMs) override;
    bool pointerReleased(std::int32_t pointer, std::int32_t buttons, std::int32_t x,
                         std::int32_t y, std::uint64_t timeMs) override;
    bool pointerDragged(std::int32_t, std::int32_t, std::int32_t, std::uint64_t) override {
        return true;
    }
    bool mouseMoved(std::int32_t x, std::int32_t y, std::uint64_t timeMs) override;
    bool pointerLost(std::int32_t, std::int32_t, std::uint64_t) override { return true; }
    bool auxiliaryEvent(std::int32_t, std::uint64_t) override { return true; }
    bool textEntryMode(std::int32_t value, std::uint64_t timeMs) override;
    bool textCommand(TextCommand, std::uint64_t) override { return false; }
    void reset() override;
    bool globalMouseButton(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return false;
    }

    void setPressMode(bool pressMode) { m_pressMode = pressMode; }
    void setCanvasMapper(CanvasMapper toCanvas) { m_toCanvas = std::move(toCanvas); }

    // What a tick takes: the click, the keys pressed since the last take
    // (or still held) and the last digit; taking clears them.
    struct Taken {
        bool clicked = false;
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool keys[KeyCount] = {};
        std::int32_t digit = NoDigit;
    };
    Taken take();

    // The pointer as the world-select screen sees it: the pending click's
    // position, else the last one.
    std::int32_t pointerX() const { return m_x; }
    std::int32_t pointerY() const { return m_y; }
    bool hasClick() const { return m_clicked; }
    // Held now: pressed and not yet released.
    bool keyHeld(Key key) const { return m_keys[key]; }
    std::int32_t textMode() const { return m_textMode; }

private:
    void recordClick(std::int32_t buttons, std::int32_t x, std::int32_t y);
    static std::int32_t keyIndex(std::int32_t code);

    LoginScreen& m_screen;
    CanvasMapper m_toCanvas;
    bool m_pressMode = false;
    std::int32_t m_pressedPointer = 0;
    bool m_keys[KeyCount] = {};
    // Pressed since the last take, so a tap between two ticks still counts.
    bool m_keysSeen[KeyCount] = {};
    std::int32_t m_digit = NoDigit;
    bool m_clicked = false;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_textMode = 0;
};

}  // namespace mrth::tarnwick
