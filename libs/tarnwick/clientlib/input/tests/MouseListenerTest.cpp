// The mouse adapter: button masks, drags, the wheel, touches, the hook.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/WindowInput.h"
#include "tarnwick/clientlib/input/ClientKeyboardListener.h"
#include "tarnwick/clientlib/input/ClientMouseListener.h"
#include "tarnwick/clientlib/input/tests/RecordingListener.h"
#include "web/GamePreferencePair.h"

namespace mrth::tarnwick::input {
namespace {

using Calls = std::vector<std::string>;
using test::RecordingListener;

// The virtual key whose state the mouse adapter asks the keyboard adapter for when the right
// button goes down.
constexpr std::int32_t Alt = 0x12;

// Both adapters share one WindowInput but report to separate recorders, so the Alt presses land in
// keys and do not clutter the mouse lines in target.
class MouseListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        keyboard.attach(input);
        mouse.attach(input, keyboard);
        keyboard.setTarget(keys);
        mouse.setTarget(target);
    }

    WindowInput input;
    ClientKeyboardListener keyboard;
    ClientMouseListener mouse;
    RecordingListener keys;
    RecordingListener target;
};

TEST_F(MouseListenerTest, ButtonMasksAndTheirReleases) {
    // Alt + right gives 4, and its release reports 4 after Alt went up.
    input.KeyDownListeners().Fire(Alt);
    // Positions lose their fraction: 10.9 and 20.2 are reported as 10 and 20.
    EXPECT_TRUE(input.RightDownListeners().Fire(10.9f, 20.2f));
    input.KeyUpListeners().Fire(Alt);
    EXPECT_TRUE(input.RightUpListeners().Fire(11.0f, 21.0f));
    // A middle press is 4 too; with 4 held a right press with Alt adds nothing.
    input.MiddleDownListeners().Fire(1.0f, 1.0f);
    input.KeyDownListeners().Fire(Alt);
    // The middle button already holds mask 4, so this press is not reported a second time.
    input.RightDownListeners().Fire(2.0f, 2.0f);
    input.KeyUpListeners().Fire(Alt);
    // Reporting a release here would tell the target that 4 went up while the middle button is
    // still down.
    input.RightUpListeners().Fire(2.0f, 2.0f);  // its press was not reported
    input.MiddleUpListeners().Fire(3.0f, 3.0f);
    // Right alone is 2; left twice without a release reports once.
    input.RightDownListeners().Fire(4.0f, 4.0f);
    // Truncation is toward zero, so -5.5 becomes -5 and not -6.
    input.LeftDownListeners().Fire(-5.5f, 6.0f);
    input.LeftDownListeners().Fire(7.0f, 8.0f);
    input.LeftUpListeners().Fire(7.0f, 8.0f);
    // The mask was cleared by the release before, so this one finds nothing to report.
    input.LeftUpListeners().Fire(7.0f, 8.0f);
    input.RightUpListeners().Fire(4.0f, 4.0f);
    EXPECT_EQ(target.calls, (Calls{"pointerPressed 0,4,10,20", "pointerReleased 0,4,11,21",
                                   "pointerPressed 0,4,1,1", "pointerReleased 0,4,3,3",
                                   "pointerPressed 0,2,4,4", "pointerPressed 0,1,-5,6",
                                   "pointerReleased 0,1,7,8", "pointerReleased 0,2,4,4"}));
}

// The held masks decide what a movement is: with 1 or 4 held it is a drag of pointer 0, and
// otherwise a plain move, even with 2 held.
TEST_F(MouseListenerTest, OnlyLeftAndMiddleDrag) {
    input.MouseMoveListeners().Fire(1.0f, 2.0f);
    input.RightDownListeners().Fire(1.0f, 2.0f);
    input.MouseMoveListeners().Fire(3.0f, 4.0f);  // right only: a move
    input.LeftDownListeners().Fire(3.0f, 4.0f);
    // The right button is still down too, but the left one is enough to make this a drag.
    input.MouseMoveListeners().Fire(5.0f, 6.0f);
    input.LeftUpListeners().Fire(5.0f, 6.0f);
    input.MiddleDownListeners().Fire(5.0f, 6.0f);
    input.MouseMoveListeners().Fire(7.0f, 8.0f);
    EXPECT_EQ(target.calls,
              (Calls{"mouseMoved 1,2", "pointerPressed 0,2,1,2", "mouseMoved 3,4",
                     "pointerPressed 0,1,3,4", "pointerDragged 0,5,6", "pointerReleased 0,1,5,6",
                     "pointerPressed 0,4,5,6", "pointerDragged 0,7,8"}));
}

// A touch keeps its own pointer number, here 2, and reports mask 0 for press and release. The
// mouse is pointer 0.
TEST_F(MouseListenerTest, TouchesArePointersWithoutMasks) {
    input.RightDownListeners().Fire(0.0f, 0.0f);
    EXPECT_TRUE(input.TouchDownListeners().Fire(2, 10.5f, 20.5f));
    EXPECT_TRUE(input.TouchMoveListeners().Fire(2, 11.0f, 21.0f));
    EXPECT_TRUE(input.TouchUpListeners().Fire(2, 12.0f, 22.0f));
    // The held mask is untouched: the right button is still down.
    input.RightDownListeners().Fire(0.0f, 0.0f);
    input.RightUpListeners().Fire(1.0f, 1.0f);
    EXPECT_EQ(target.calls,
              (Calls{"pointerPressed 0,2,0,0", "pointerPressed 2,0,10,20", "pointerDragged 2,11,21",
                     "pointerReleased 2,0,12,22", "pointerReleased 0,2,1,1"}));
}

// Taking the steps also empties the sum, so the second take gives 0 and each case below starts
// afresh.
TEST_F(MouseListenerTest, WheelSumsWholeNotchesTowardTheUser) {
    for (int i = 0; i < 3; ++i) input.WheelListeners().Fire(0.0f, 0.0f, 0.0f, -1.0f);
    EXPECT_EQ(mouse.takeWheelSteps(), 3);
    EXPECT_EQ(mouse.takeWheelSteps(), 0);
    struct Case {
        float notches;
        std::int32_t steps;
    };
    // Notches round to the nearest whole step, with halves away from zero, and the sign is turned:
    // -1.6 gives 2, -1.4 gives 1 and 0.5 gives -1. NaN and a value far beyond the integer range
    // add nothing.
    const Case cases[] = {
        {-0.5f, 1}, {0.5f, -1}, {-0.499f, 0},       {0.499f, 0}, {2.0f, -2},
        {-1.6f, 2}, {-1.4f, 1}, {std::nanf(""), 0}, {1e12f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notches);
        // The third argument is 3 in each case and must not show up in the steps, which come from
        // the fourth alone.
        input.WheelListeners().Fire(5.0f, 5.0f, 3.0f, c.notches);
        EXPECT_EQ(mouse.takeWheelSteps(), c.steps);
    }
}

TEST_F(MouseListenerTest, HookButtonsSpareListAndPositions) {
    EXPECT_TRUE(input.HookButtonListeners().Fire(3, 4, 0x0204, 9));
    EXPECT_EQ(target.calls, (Calls{"globalMouseButton 3,4,516,9"}));

    // The spare list makes the shared record, zeroed, and leaves it alone
    // once it exists.
    EXPECT_FALSE(input.FirstSpareListeners().Fire());
    GamePreferencePair* pair = GamePreferencePair::find();
    ASSERT_NE(pair, nullptr);
    // Values other than zero make a second initialisation visible: it would wipe them.
    pair->first = 7;
    pair->second = -2;
    EXPECT_FALSE(input.FirstSpareListeners().Fire());
    EXPECT_EQ(GamePreferencePair::find()->first, 7);
    EXPECT_EQ(GamePreferencePair::find()->second, -2);

    // 3e9 is above the largest 32-bit integer, 2147483647, and converting it directly would be
    // undefined in C++. toPosition gives the smallest integer for values too large, too small or
    // not a number.
    const float big = 3e9f;
    EXPECT_EQ(ClientMouseListener::toPosition(-7.9f), -7);
    EXPECT_EQ(ClientMouseListener::toPosition(7.9f), 7);
    EXPECT_EQ(ClientMouseListener::toPosition(big), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(ClientMouseListener::toPosition(-big), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(ClientMouseListener::toPosition(std::nanf("")),
              std::numeric_limits<std::int32_t>::min());

    // Detaching must take the adapter off mouse, wheel, touch, hook and spare lists alike, and one
    // or more of each kind is checked.
    mouse.detach();
    EXPECT_EQ(input.LeftDownListeners().Size(), 0u);
    EXPECT_EQ(input.WheelListeners().Size(), 0u);
    EXPECT_EQ(input.TouchUpListeners().Size(), 0u);
    EXPECT_EQ(input.HookButtonListeners().Size(), 0u);
    EXPECT_EQ(input.FirstSpareListeners().Size(), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick::input
