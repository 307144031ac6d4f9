/*
 * Checks how raw gamepad state turns into input calls. A scripted backend supplies connection
 * flags and pad state, the router polls it, and a recorder on the linked input keeps the resulting
 * calls as text. Polling compares each pad with what was stored before, so a test sets the state,
 * polls, and then looks at both the calls and the list of slots read. Window events decide when
 * empty slots are tried again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WindowInputRouter.h"
#include "platform/tests/RecordingInput.h"

namespace mrth {
namespace {

using Calls = std::vector<std::string>;
using os::GamepadAxis;
using os::GamepadButton;

class FakePads final : public os::GamepadBackend {
public:
    // The slot is logged before the connection check, so reads also shows attempts on empty slots.
    // For those, state is left untouched.
    os::GamepadRead Read(int slot, os::RawGamepadState& state) override {
        reads.push_back(slot);
        if (!connected[slot]) return os::GamepadRead::NotConnected;
        state = pads[slot];
        return os::GamepadRead::Connected;
    }

    bool connected[os::GamepadSlots] = {};
    os::RawGamepadState pads[os::GamepadSlots];
    std::vector<int> reads;
};

// The enumerator's value is the bit position in the raw button word.
std::uint32_t Bit(GamepadButton button) {
    return 1u << static_cast<int>(button);
}

void SetAxis(os::RawGamepadState& state, GamepadAxis axis, std::int16_t value) {
    state.axes[static_cast<int>(axis)] = value;
}

TEST(PadMapping, ButtonBitsSignsAndTriggers) {
    struct Case {
        std::uint32_t buttons;
        std::uint16_t bits;
    };
    // Raw button bits on the left, the expected 16-bit layout on the right. Guide has no place in
    // that layout and maps to no bit.
    const Case buttons[] = {
        {Bit(GamepadButton::DpadUp), 1u << 0},
        {Bit(GamepadButton::DpadRight), 1u << 3},
        {Bit(GamepadButton::Start), 1u << 4},
        {Bit(GamepadButton::Back), 1u << 5},
        {Bit(GamepadButton::RightStick), 1u << 7},
        {Bit(GamepadButton::LeftShoulder), 1u << 8},
        {Bit(GamepadButton::A), 1u << 12},
        {Bit(GamepadButton::Y), 1u << 15},
        {Bit(GamepadButton::Guide), 0},
    };
    for (const Case& c : buttons) {
        SCOPED_TRACE(c.buttons);
        os::RawGamepadState raw;
        raw.buttons = c.buttons;
        EXPECT_EQ(MapPadState(raw).buttons, c.bits);
    }

    // Thumbs are ordered left X, left Y, right X, right Y. Only the Y axes change sign: 32767
    // becomes -32767, while -32768 is held at 32767. Triggers shrink to a byte, so 16384 of 32767
    // gives 128, and zero or less gives 0.
    os::RawGamepadState raw;
    SetAxis(raw, GamepadAxis::LeftX, -32768);
    SetAxis(raw, GamepadAxis::LeftY, -32768);
    SetAxis(raw, GamepadAxis::RightX, 100);
    SetAxis(raw, GamepadAxis::RightY, 32767);
    SetAxis(raw, GamepadAxis::TriggerLeft, 32767);
    SetAxis(raw, GamepadAxis::TriggerRight, 16384);
    const PadState state = MapPadState(raw);
    EXPECT_EQ(state.thumbs[0], -32768);
    EXPECT_EQ(state.thumbs[1], 32767);  // up, and -32768 has no positive twin
    EXPECT_EQ(state.thumbs[2], 100);
    EXPECT_EQ(state.thumbs[3], -32767);
    EXPECT_EQ(state.triggers[0], 255);
    EXPECT_EQ(state.triggers[1], 128);
    SetAxis(raw, GamepadAxis::TriggerLeft, 0);
    SetAxis(raw, GamepadAxis::TriggerRight, -5);
    EXPECT_EQ(MapPadState(raw).triggers[0], 0);
    EXPECT_EQ(MapPadState(raw).triggers[1], 0);
}

class PollTest : public ::testing::Test {
protected:
    PollTest() {
        router.SetCaptureSeam([](bool) {});
        // The router is given only a pointer; pads is declared before router and so outlives it.
        router.SetGamepadBackend(&pads);
    }

    // Reports a new pad without naming a slot; the next poll then tries all four.
    void Arrive() {
        os::WindowEvent event;
        event.kind = os::WindowEventKind::PadAdded;
        router.onMessage(event);
    }

    FakePads pads;
    WindowInput input;
    WindowInputRouter router;
    test::RecordingInput recorder{input};
};

TEST_F(PollTest, ChangesReachTheListsHighBitFirst) {
    router.Link(input);
    pads.connected[1] = true;
    pads.pads[1].buttons =
        Bit(GamepadButton::A) | Bit(GamepadButton::Y) | Bit(GamepadButton::DpadUp);
    SetAxis(pads.pads[1], GamepadAxis::LeftY, 1000);
    SetAxis(pads.pads[1], GamepadAxis::TriggerRight, 32767);
    Arrive();
    // Drops anything recorded while linking and arriving, so only the poll's own calls are
    // compared.
    recorder.calls.clear();
    router.PollGamepads();
    EXPECT_EQ(pads.reads, (std::vector<int>{0, 1, 2, 3}));
    // Buttons come first, from bit 15 down to 0, then axes, then triggers. The axis reads -1000
    // because Y is negated.
    EXPECT_EQ(recorder.calls, (Calls{"padButton 1,15,1", "padButton 1,12,1", "padButton 1,0,1",
                                     "padAxis 1,1,-1000", "padTrigger 1,1,255"}));

    // Unchanged state fires nothing; only the connected pad is read again.
    recorder.calls.clear();
    pads.reads.clear();
    router.PollGamepads();
    EXPECT_EQ(pads.reads, (std::vector<int>{1}));
    EXPECT_TRUE(recorder.calls.empty());

    // Y stays held and is not repeated; the other two report their release, again high bit first.
    pads.pads[1].buttons = Bit(GamepadButton::Y);
    router.PollGamepads();
    EXPECT_EQ(recorder.calls, (Calls{"padButton 1,12,0", "padButton 1,0,0"}));
}

TEST_F(PollTest, DisconnectedPadWaitsForArrivalOrFocus) {
    router.Link(input);
    pads.connected[0] = true;
    Arrive();
    router.PollGamepads();
    pads.connected[0] = false;
    pads.reads.clear();
    // This poll reads slot 0 once and drops it, so the next two read nothing.
    router.PollGamepads();  // finds it gone
    router.PollGamepads();
    router.PollGamepads();
    EXPECT_EQ(pads.reads, (std::vector<int>{0}));

    pads.reads.clear();
    os::WindowEvent focus;
    // Gaining focus has the same effect as an arrival: every slot is tried again, including those
    // that were never connected.
    focus.kind = os::WindowEventKind::FocusGained;
    router.onMessage(focus);
    router.PollGamepads();
    EXPECT_EQ(pads.reads, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(PollTest, ButtonsAreNotStoredBeforeTheRouterIsLinked) {
    pads.connected[0] = true;
    pads.pads[0].buttons = Bit(GamepadButton::B);
    SetAxis(pads.pads[0], GamepadAxis::RightX, 5);
    Arrive();
    // With no input linked, this poll stores the axis value 5 but not the button. The second poll
    // therefore sees a change only in B, which is bit 13.
    router.PollGamepads();
    router.Link(input);
    router.PollGamepads();
    // The press is told once linked; the axis was stored before and is not.
    EXPECT_EQ(recorder.calls, (Calls{"padButton 0,13,1"}));
}

TEST_F(PollTest, NoBackendNoPolling) {
    router.SetGamepadBackend(nullptr);
    router.Link(input);
    Arrive();
    router.PollGamepads();
    EXPECT_TRUE(pads.reads.empty());
}

}  // namespace
}  // namespace mrth
