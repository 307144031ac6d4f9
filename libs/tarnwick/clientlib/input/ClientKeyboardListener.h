#pragma once
// The game client's keyboard adapter: takes key, character and text-command
// events from the window input lists, turns virtual keys into game key codes
// (1-107), keeps which game keys are held, refuses characters that code page
// 1252 cannot hold, and passes the rest on to its target with the time.
// Handlers run on the main thread under the mutex of the list that fires
// them.

#include <atomic>
#include <cstdint>

#include "platform/WindowInput.h"
#include "tarnwick/clientlib/input/InputListener.h"

namespace mrth::tarnwick::input {

class ClientKeyboardListener {
public:
    static constexpr std::int32_t GameKeyCodes = 108;
    static constexpr std::int32_t AltKeyCode = 86;

    ClientKeyboardListener();
    ~ClientKeyboardListener();
    ClientKeyboardListener(const ClientKeyboardListener&) = delete;
    ClientKeyboardListener& operator=(const ClientKeyboardListener&) = delete;

    // The game key code of a virtual key, -1 for a key the game has none for.
    static std::int32_t gameKeyCode(std::int32_t virtualKey);

    // Registers on the key down, key up, character and text-command lists
    // of input, which outlives the attachment.
    void attach(WindowInput& input);
    void detach();

    // The null listener until set; the target outlives the adapter's use.
    void setTarget(InputListener& target) { m_target.store(&target); }
    bool isAltHeld() const { return m_held[AltKeyCode] != 0; }

private:
    bool onKeyDown(std::int32_t virtualKey);
    bool onKeyUp(std::int32_t virtualKey);
    bool onCharacter(std::int32_t unit);
    bool onTextCommand(TextCommand command);
    InputListener& target() const { return *m_target.load(); }

    // Set from the logic thread while the main thread may already fire.
    std::atomic<InputListener*> m_target;
    WindowInput::KeyList::Callback m_keyDown;
    WindowInput::KeyList::Callback m_keyUp;
    WindowInput::KeyList::Callback m_character;
    WindowInput::TextCommandList::Callback m_textCommand;
    WindowInput* m_input = nullptr;
    std::uint8_t m_held[GameKeyCodes] = {};
};

}  // namespace mrth::tarnwick::input
