/*
 * Translates window keyboard events into game input. attach registers four member callbacks on the
 * window's lists; key events pass through the KeyPairs map, and m_held tells a first press from a
 * repeat. Characters are filtered by what code page 1252 can hold, while text commands pass
 * straight through. The results go to the current target, stamped with the input time.
 */
#include "tarnwick/clientlib/input/ClientKeyboardListener.h"

#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "core/Cp1252.h"
#include "core/ProfileScope.h"
#include "platform/WindowInputRouter.h"
#include "tarnwick/clientlib/input/NullInputListener.h"

namespace mrth::tarnwick::input {
namespace {

const ProfileScope s_keyboardScope("Input", "Keyboard");

// Virtual key to game key code, in insertion order: a key already present
// keeps its first code.
// clang-format off
constexpr std::pair<std::int32_t, std::int32_t> KeyPairs[] = {
    {0x70, 1}, {0x71, 2}, {0x72, 3}, {0x73, 4}, {0x74, 5}, {0x75, 6},  // F1-F12
    {0x76, 7}, {0x77, 8}, {0x78, 9}, {0x79, 10}, {0x7A, 11}, {0x7B, 12},
    {0x1B, 13},  // Esc
    {'1', 16}, {'2', 17}, {'3', 18}, {'4', 19}, {'5', 20}, {'6', 21}, {'7', 22}, {'8', 23},
    {'9', 24}, {'0', 25}, {0xBD, 26}, {0xBB, 27},
    {'Q', 32}, {'W', 33}, {'E', 34}, {'R', 35}, {'T', 36}, {'Y', 37}, {'U', 38}, {'I', 39},
    {'O', 40}, {'P', 41}, {0xDB, 42}, {0xDD, 43},
    {'A', 48}, {'S', 49}, {'D', 50}, {'F', 51}, {'G', 52}, {'H', 53}, {'J', 54}, {'K', 55},
    {'L', 56}, {0xBA, 57}, {0xC0, 58},
    {'Z', 64}, {'X', 65}, {'C', 66}, {'V', 67}, {'B', 68}, {'N', 69}, {'M', 70},
    {0xBC, 71}, {0xBE, 72}, {0xBF, 73},
    {0x09, 80},               // Tab
    {0x10, 81}, {0x10, 81},   // Shift
    {0x11, 82}, {0x11, 82},   // Control
    {0x20, 83}, {0x0D, 84}, {0x08, 85},  // Space, Return, Backspace
    {0x12, 86}, {0x12, 86},   // Alt
    {0xDE, 59}, {0xDC, 74},
    {0x6B, 87}, {0x6D, 88}, {0x6A, 89}, {0x6F, 90}, {0x65, 91},  // numpad + - * / 5
    {0x25, 96}, {0x27, 97}, {0x26, 98}, {0x28, 99},  // left, right, up, down
    {0x2D, 100}, {0x2E, 101}, {0x24, 102}, {0x23, 103}, {0x21, 104}, {0x22, 105},
    {ConsoleKeyCode, 106},
    {0x5B, 107}, {0x5C, 107},  // the two Windows keys
};
// clang-format on
static_assert(std::size(KeyPairs) == 88);

// One map per process, built on first use (thread-safe), never changed.
const std::unordered_map<std::int32_t, std::int32_t>& KeyMap() {
    static const std::unordered_map<std::int32_t, std::int32_t> map = [] {
        std::unordered_map<std::int32_t, std::int32_t> built;
        // emplace ignores a key that is already present, so the doubled Shift, Control and Alt
        // rows are harmless.
        for (const auto& [virtualKey, code] : KeyPairs) built.emplace(virtualKey, code);
        return built;
    }();
    return map;
}

bool InRange(std::int32_t code) {
    return code >= 0 && code < ClientKeyboardListener::GameKeyCodes;
}

}  // namespace

// Starting with the null listener means target() can be dereferenced before setTarget is called.
ClientKeyboardListener::ClientKeyboardListener() : m_target(&NullInputListener::instance()) {}

ClientKeyboardListener::~ClientKeyboardListener() {
    // The lists were given the addresses of members, so these must be taken off before the object
    // goes away.
    detach();
}

std::int32_t ClientKeyboardListener::gameKeyCode(std::int32_t virtualKey) {
    const auto& map = KeyMap();
    const auto found = map.find(virtualKey);
    return found != map.end() ? found->second : -1;
}

// The callbacks are assigned before they are registered, since a list may fire as soon as it has
// one. Only the latest input is remembered, so detach before attaching to another.
void ClientKeyboardListener::attach(WindowInput& input) {
    m_input = &input;
    // Forgets keys held during an earlier attachment, whose releases may have gone unseen.
    std::memset(m_held, 0, sizeof(m_held));
    m_keyDown = [this](std::int32_t key) { return onKeyDown(key); };
    m_keyUp = [this](std::int32_t key) { return onKeyUp(key); };
    m_character = [this](std::int32_t unit) { return onCharacter(unit); };
    m_textCommand = [this](TextCommand command) { return onTextCommand(command); };
    input.KeyDownListeners().Add(&m_keyDown);
    input.KeyUpListeners().Add(&m_keyUp);
    input.CharacterListeners().Add(&m_character);
    input.TextCommandListeners().Add(&m_textCommand);
    // Builds the map now instead of during the first key event.
    static_cast<void>(KeyMap());
}

void ClientKeyboardListener::detach() {
    if (m_input == nullptr) return;
    m_input->KeyDownListeners().Remove(&m_keyDown);
    m_input->KeyUpListeners().Remove(&m_keyUp);
    m_input->CharacterListeners().Remove(&m_character);
    m_input->TextCommandListeners().Remove(&m_textCommand);
    // Makes a second detach, or the destructor after an explicit one, do nothing.
    m_input = nullptr;
}

// Holding 'A' sends keyPressed with code 48 for the first event and keyRepeated for later ones,
// until onKeyUp clears the held flag. Keys without a game code are dropped but still reported as
// handled.
bool ClientKeyboardListener::onKeyDown(std::int32_t virtualKey) {
    const std::int32_t code = gameKeyCode(virtualKey);
    if (!InRange(code)) return true;
    const std::uint64_t now = InputTimeMs();
    if (m_held[code] != 0) {
        target().keyRepeated(code, now);
    } else {
        m_held[code] = 1;
        target().keyPressed(code, now);
    }
    return true;
}

bool ClientKeyboardListener::onKeyUp(std::int32_t virtualKey) {
    const std::int32_t code = gameKeyCode(virtualKey);
    // A release is passed on only if its press was seen. The range test comes before the array
    // access because an unmapped key gives -1.
    if (code > 0 && InRange(code) && m_held[code] != 0) {
        m_held[code] = 0;
        target().keyReleased(code, InputTimeMs());
    }
    return true;
}

bool ClientKeyboardListener::onCharacter(std::int32_t unit) {
    bool accepted = false;
    // In these two ranges code page 1252 and Unicode agree, so no lookup is needed. '?' itself is
    // 63 and is accepted here, which leaves a '?' from the lookup below to mean "cannot be held".
    if ((unit >= 1 && unit <= 127) || (unit >= 160 && unit <= 255)) {
        accepted = true;
    } else if (unit > 0 && unit <= 0xFFFF) {
        // The euro sign, 0x20AC, passes because the code page has it. Units 128 to 159 are also
        // decided here.
        accepted = UnicodeToCp1252(static_cast<std::uint16_t>(unit)) != '?';
    }
    // A refused unit is left to the list's next registrant.
    if (!accepted) return false;
    // The target gets the original UTF-16 unit, not its code page 1252 byte.
    target().keyTyped(static_cast<std::uint16_t>(unit), InputTimeMs());
    return true;
}

bool ClientKeyboardListener::onTextCommand(TextCommand command) {
    target().textCommand(command, InputTimeMs());
    return true;
}

}  // namespace mrth::tarnwick::input
