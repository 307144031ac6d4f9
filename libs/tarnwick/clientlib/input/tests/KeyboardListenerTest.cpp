// The keyboard adapter: key map, held keys, the character filter.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/WindowInput.h"
#include "platform/WindowInputRouter.h"
#include "tarnwick/clientlib/input/ClientKeyboardListener.h"
#include "tarnwick/clientlib/input/InputEventQueue.h"
#include "tarnwick/clientlib/input/tests/RecordingListener.h"
#include "testsupport/FakeClock.h"

namespace mrth::tarnwick::input {
namespace {

using Calls = std::vector<std::string>;
using test::RecordingListener;

// The game key codes by virtual key, as the game defines them.
std::vector<std::pair<std::int32_t, std::int32_t>> ExpectedKeys() {
    // Runs of neighbouring codes are built by loops and the rest comes from a table: 12 + 1 + 9 +
    // 1 keys, 26 letters and 36 others make 85.
    std::vector<std::pair<std::int32_t, std::int32_t>> keys;
    for (int i = 0; i < 12; ++i) keys.emplace_back(0x70 + i, 1 + i);  // F1-F12
    keys.emplace_back(0x1B, 13);
    // The digits 1 to 9 give 16 to 24, and 0 follows 9 with 25, as on the keyboard's top row.
    for (int i = 0; i < 9; ++i) keys.emplace_back('1' + i, 16 + i);
    keys.emplace_back('0', 25);
    const std::string rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const int rowStart[] = {32, 48, 64};
    for (int r = 0; r < 3; ++r) {
        // A letter's code is the start of its row plus its place in it: W is 32 + 1 = 33, A is 48
        // and C is 64 + 2 = 66.
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
            keys.emplace_back(rows[r][i], rowStart[r] + static_cast<int>(i));
        }
    }
    // clang-format off
    const std::pair<std::int32_t, std::int32_t> others[] = {
        {0xBD, 26}, {0xBB, 27}, {0xDB, 42}, {0xDD, 43}, {0xBA, 57}, {0xC0, 58}, {0xBC, 71},
        {0xBE, 72}, {0xBF, 73}, {0x09, 80}, {0x10, 81}, {0x11, 82}, {0x20, 83}, {0x0D, 84},
        {0x08, 85}, {0x12, 86}, {0xDE, 59}, {0xDC, 74}, {0x6B, 87}, {0x6D, 88}, {0x6A, 89},
        {0x6F, 90}, {0x65, 91}, {0x25, 96}, {0x27, 97}, {0x26, 98}, {0x28, 99}, {0x2D, 100},
        {0x2E, 101}, {0x24, 102}, {0x23, 103}, {0x21, 104}, {0x22, 105}, {ConsoleKeyCode, 106},
        {0x5B, 107}, {0x5C, 107},
    };
    // clang-format on
    keys.insert(keys.end(), std::begin(others), std::end(others));
    return keys;
}

// Drives the adapter without a window by firing the listener lists of a bare WindowInput. Down and
// Up return what the list answers, which is true when a listener took the key.
class KeyboardListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        keyboard.attach(input);
        keyboard.setTarget(target);
    }

    bool Down(std::int32_t key) { return input.KeyDownListeners().Fire(key); }
    bool Up(std::int32_t key) { return input.KeyUpListeners().Fire(key); }

    // Five billion nanoseconds are 5000 ms, the time the recorded calls must carry. The clock is
    // declared before useClock, which refers to it, and so outlives it.
    mrth::test::FakeClock clock{5'000'000'000};
    ScopedProcessClock useClock{clock};
    WindowInput input;
    ClientKeyboardListener keyboard;
    RecordingListener target;
};

TEST_F(KeyboardListenerTest, EveryMappedKeyPressesAndReleasesItsCode) {
    const auto keys = ExpectedKeys();
    // 85 distinct keys; Shift, Control and Alt are listed twice by the game.
    ASSERT_EQ(keys.size(), 85u);
    // The map is not one to one: 0x5B and 0x5C both give 107. Each key is released before the next
    // goes down, so the shared code causes no mix-up here.
    for (const auto& [virtualKey, code] : keys) {
        SCOPED_TRACE(virtualKey);
        EXPECT_EQ(ClientKeyboardListener::gameKeyCode(virtualKey), code);
        target.calls.clear();
        EXPECT_TRUE(Down(virtualKey));
        EXPECT_TRUE(Up(virtualKey));
        EXPECT_EQ(target.calls, (Calls{"keyPressed " + std::to_string(code),
                                       "keyReleased " + std::to_string(code)}));
    }
    // Only calls is cleared in the loop, so the front of times still belongs to the very first key
    // press.
    EXPECT_EQ(target.times.front(), 5000u);
}

TEST_F(KeyboardListenerTest, KeysWithoutACodeAreSwallowed) {
    // F13, the numpad digits other than 5, Caps Lock, the bare console key.
    const std::int32_t unknown[] = {0x7C, 0x60, 0x61, 0x64, 0x66, 0x69, 0x14, 223, 0, -1};
    // Swallowed means that the list answers true although the target hears nothing, so an unmapped
    // key does not look unhandled to the caller.
    for (const std::int32_t key : unknown) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ClientKeyboardListener::gameKeyCode(key), -1);
        EXPECT_TRUE(Down(key));
        EXPECT_TRUE(Up(key));
    }
    EXPECT_TRUE(target.calls.empty());
}

// The adapter remembers which keys are down. The first key down is a press, later ones are repeats
// until the key goes up, and a key up without a held key is taken but not reported.
TEST_F(KeyboardListenerTest, HeldKeyRepeatsAndReleasesOnce) {
    EXPECT_TRUE(Down('W'));
    EXPECT_TRUE(Down('W'));
    EXPECT_TRUE(Down('W'));
    EXPECT_TRUE(Up('W'));
    EXPECT_TRUE(Up('W'));  // a second key up gives nothing
    EXPECT_EQ(target.calls,
              (Calls{"keyPressed 33", "keyRepeated 33", "keyRepeated 33", "keyReleased 33"}));

    // Through the queue, every repeat is a press.
    InputEventQueue queue;
    RecordingListener consumer;
    queue.AddListener(&consumer, 3);
    // W is up again at this point, so the next Down('W') counts as a fresh press for the new
    // target.
    keyboard.setTarget(queue);
    Down('W');
    Down('W');
    Down(0x12);
    // The Alt state follows the key event at once and does not wait for the queue to be
    // dispatched.
    EXPECT_TRUE(keyboard.isAltHeld());
    Up('W');
    Up('W');
    Up(0x12);
    EXPECT_FALSE(keyboard.isAltHeld());
    ASSERT_TRUE(queue.dispatchPending());
    // The adapter sent the second W as a repeat and the queue turned it into a press. The extra
    // key up left no line.
    EXPECT_EQ(consumer.calls, (Calls{"keyPressed 33", "keyPressed 33", "keyPressed 86",
                                     "keyReleased 33", "keyReleased 86"}));
}

TEST_F(KeyboardListenerTest, CharactersCodePage1252CannotHoldAreLeftToOthers) {
    // A refused unit is offered to the list's other registrants; the list
    // answers true only when the adapter took it.
    std::vector<std::int32_t> offered;
    // The list is given the address of this callback, so it must stay alive until the Remove at
    // the end of the test.
    const WindowInput::KeyList::Callback other = [&offered](std::int32_t unit) {
        offered.push_back(unit);
        return false;
    };
    input.CharacterListeners().Add(&other);
    struct Case {
        std::int32_t unit;
        bool accepted;
    };
    // The cases sit on the edges: 0 is refused while 1 and 127 pass, 0x0081 has no character in
    // the code page, and 0x20AC and 0x2122 have one although they lie above 255. 0x10000 and -5 do
    // not even fit the 16-bit character that keyTyped takes.
    const Case cases[] = {
        {0x20AC, true},  {0x00A0, true},  {0x0100, false},  {0, false},      {1, true},
        {127, true},     {160, true},     {255, true},      {0x0081, false}, {0x2122, true},
        {0x3042, false}, {0xFFFF, false}, {0x10000, false}, {-5, false},     {'?', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        target.calls.clear();
        offered.clear();
        EXPECT_EQ(input.CharacterListeners().Fire(c.unit), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(target.calls, (Calls{"keyTyped " + std::to_string(c.unit)}));
        } else {
            EXPECT_TRUE(target.calls.empty());
            EXPECT_EQ(offered, (std::vector<std::int32_t>{c.unit}));
        }
    }
    input.CharacterListeners().Remove(&other);
}

TEST_F(KeyboardListenerTest, TextCommandsPassAndDetachUnregisters) {
    EXPECT_TRUE(input.TextCommandListeners().Fire(TextCommand::SelectAll));
    // The recorder writes the command as its number, and SelectAll is 4.
    EXPECT_EQ(target.calls, (Calls{"textCommand 4"}));
    keyboard.detach();
    keyboard.detach();  // a second detach does nothing
    EXPECT_EQ(input.KeyDownListeners().Size(), 0u);
    EXPECT_EQ(input.KeyUpListeners().Size(), 0u);
    EXPECT_EQ(input.CharacterListeners().Size(), 0u);
    EXPECT_EQ(input.TextCommandListeners().Size(), 0u);

    // Attaching again forgets what was held.
    keyboard.attach(input);
    // A is still held when the adapter detaches. Had the held state survived, the Up('A') after
    // the new attach would be reported as "keyReleased 48".
    Down('A');
    keyboard.detach();
    keyboard.attach(input);
    // Drops the line of the press, so that only a stray release could fill calls again.
    target.calls.clear();
    Up('A');
    EXPECT_TRUE(target.calls.empty());
}

}  // namespace
}  // namespace mrth::tarnwick::input
