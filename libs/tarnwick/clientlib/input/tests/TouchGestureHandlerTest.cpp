// The gesture handler: gesture states over event sequences, spreads, moves,
// the typed queue and the keys of a tick.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/clientlib/input/TouchGestureHandler.h"
#include "tarnwick/clientlib/input/tests/FakeGestureClient.h"
#include "testsupport/FakeClock.h"

namespace mrth::tarnwick::input {
namespace {

constexpr std::uint64_t StartMs = 1000;

// Runs the handler against a fake client and a clock that moves only when a test moves it. The
// client and the clock are declared before the handler, so they outlive it.
class GestureTest : public ::testing::Test {
protected:
    // The touch mode is written first so that init already finds it in the client's fields.
    void Init(bool touchMode) {
        client.fields.touchMode = touchMode;
        handler.init();
    }
    // Events carry milliseconds while the clock counts nanoseconds. Taking both from the same
    // clock keeps the press times comparable with the time updateLongPress sees, since that call
    // takes no time argument.
    std::uint64_t Now() const { return clock.NowNanoseconds() / 1'000'000; }

    mrth::test::FakeClock clock{StartMs * 1'000'000};
    ScopedProcessClock useClock{clock};
    test::FakeGestureClient client;
    TouchGestureHandler handler{client};
};

// The handler calls a table row can make, plus Wait, which touches only the clock.
enum class Op {
    Press,
    Release,
    Drag,
    Move,
    UpdateLongPress,
    BeginTick,
    DragSource,
    Wait,  // advances the clock by a milliseconds
};

// One row of a sequence, filled by position. Fields a step has no use for are written as 0, but
// state is compared after each step, Wait included.
struct Step {
    Op op;
    std::int32_t a = 0;  // pointer, or milliseconds to wait
    std::int32_t buttons = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t state = 0;      // expected after the step
    // -1 can serve as the mark for unchecked because state codes start at 0.
    std::int32_t previous = -1;  // expected previous state; -1 unchecked
};

// The two flags are copied to the client's fields before the steps run, and movedAtEnd is compared
// with moved() after the last one.
struct Sequence {
    const char* name;
    bool touchMode;
    bool dragWithMask4;
    std::vector<Step> steps;
    bool movedAtEnd;
};

// Checks the state after each step, so a failure points at the step that went wrong and not just
// at the end result. Some states change only in updateLongPress or beginTick, which is why those
// calls appear as steps of their own.
TEST_F(GestureTest, EventSequencesGiveTheirStates) {
    // A mouse press goes from 1 to 2 at the first updateLongPress, while a touch needs 600 ms:
    // after 599 it is still 1, and one more makes it 4. The slop reaches 12 pixels from the press
    // at 10,10, so 22,22 is inside and x = 23 is outside. On a drag source the result is 7, and
    // releasing gives 8 until the next tick. Four touches are tracked, and the fifth changes
    // nothing.
    const Sequence sequences[] = {
        {"mouse click on an empty spot",
         false,
         false,
         {{Op::Press, 0, 1, 10, 10, 1},
          {Op::UpdateLongPress, 0, 0, 0, 0, 2},
          {Op::Release, 0, 1, 10, 10, 2}},
         false},
        {"mouse press on a drag source",
         false,
         false,
         {{Op::Press, 0, 1, 10, 10, 1},
          {Op::DragSource, 0, 0, 0, 0, 1},
          {Op::UpdateLongPress, 0, 0, 0, 0, 7},
          {Op::Drag, 0, 0, 60, 10, 7},
          {Op::Release, 0, 1, 60, 10, 8},
          {Op::BeginTick, 0, 0, 0, 0, 0, 17}},
         false},
        {"touch held for the long-press time",
         true,
         false,
         {{Op::Press, 0, 0, 10, 10, 1},
          {Op::Wait, 599, 0, 0, 0, 1},
          {Op::UpdateLongPress, 0, 0, 0, 0, 1},
          {Op::Wait, 1, 0, 0, 0, 1},
          {Op::UpdateLongPress, 0, 0, 0, 0, 4},
          {Op::Release, 0, 0, 10, 10, 5}},
         false},
        {"touch dragged out of the slop square",
         true,
         false,
         {{Op::Press, 0, 0, 10, 10, 1},
          {Op::Drag, 0, 0, 22, 22, 1},  // still inside
          {Op::Drag, 0, 0, 23, 10, 1},  // outside, but the press was this tick
          {Op::UpdateLongPress, 0, 0, 0, 0, 17},
          {Op::Release, 0, 0, 23, 10, 0, 17}},
         false},
        {"touch on a drag source drags at once",
         true,
         false,
         {{Op::Press, 0, 0, 10, 10, 1},
          {Op::BeginTick, 0, 0, 0, 0, 1},
          {Op::DragSource, 0, 0, 0, 0, 1},
          {Op::Drag, 0, 0, 40, 10, 7},
          {Op::Release, 0, 0, 40, 10, 8}},
         true},
        {"right click opens the menu at once",
         false,
         false,
         {{Op::Press, 0, 2, 10, 10, 5, 0},
          {Op::Release, 0, 2, 10, 10, 5},
          {Op::Press, 0, 1, 10, 10, 2}},
         false},
        {"button 4 drags anchored",
         false,
         true,
         {{Op::Press, 0, 4, 30, 40, 12},
          {Op::Drag, 0, 0, 35, 40, 12},
          {Op::Release, 0, 4, 35, 40, 0, 17}},
         false},
        {"a fifth touch is ignored",
         true,
         false,
         {{Op::Press, 0, 0, 10, 10, 1},
          {Op::Press, 1, 0, 50, 10, 13},
          {Op::Press, 2, 0, 90, 10, 13},
          {Op::Press, 3, 0, 130, 10, 13},
          {Op::Press, 4, 0, 170, 10, 13},
          {Op::Release, 4, 0, 170, 10, 13}},
         false},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        clock.Set(StartMs * 1'000'000);
        // The fields are cleared before the flags are set, since clearing them later would wipe
        // the flags. Init comes last so that it sees the finished fields.
        client.fields = {};
        client.fields.dragWithMask4 = sequence.dragWithMask4;
        Init(sequence.touchMode);
        // Opens the tick in which the first press falls. A sequence without a BeginTick step
        // therefore plays out within a single tick.
        handler.beginTick();
        for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
            // Together with the sequence's name, this index tells which row failed.
            SCOPED_TRACE(i);
            const Step& step = sequence.steps[i];
            switch (step.op) {
                case Op::Press:
                    handler.pointerPressed(step.a, step.buttons, step.x, step.y, Now());
                    break;
                case Op::Release:
                    handler.pointerReleased(step.a, step.buttons, step.x, step.y, Now());
                    break;
                case Op::Drag:
                    handler.pointerDragged(step.a, step.x, step.y, Now());
                    break;
                case Op::Move:
                    handler.mouseMoved(step.x, step.y, Now());
                    break;
                case Op::UpdateLongPress:
                    handler.updateLongPress();
                    break;
                case Op::BeginTick:
                    handler.beginTick();
                    break;
                case Op::DragSource:
                    handler.setDragSource(true);
                    break;
                case Op::Wait:
                    clock.AdvanceMilliseconds(static_cast<std::uint64_t>(step.a));
                    break;
            }
            EXPECT_EQ(handler.state(), step.state);
            if (step.previous != -1) {
                EXPECT_EQ(handler.previousState(), step.previous);
            }
        }
        EXPECT_EQ(handler.moved(), sequence.movedAtEnd);
        // The handler is shared by the sequences, some of which end with fingers still down, so it
        // is reset before the next one starts.
        handler.reset();
    }
}

TEST_F(GestureTest, PressesWriteTheClientAndThePressRecord) {
    Init(false);
    client.viewport.SetOrigin(100);
    // The canvas is twice the display size, so a window position maps to (x - 100) * 2 and y * 2:
    // 110,20 becomes 20,40. The origin shifts x only.
    client.viewport.SetDisplaySize(320, 240);  // canvas 640 x 480: doubled
    handler.beginTick();
    // The hook call comes before the press, as the adapters deliver it, and its message and data
    // are then found in the record of that press.
    handler.globalMouseButton(0, 0, 0x0204, 3);
    handler.pointerPressed(0, 2, 110, 20, Now());
    EXPECT_EQ(client.fields.pressX, 20);
    EXPECT_EQ(client.fields.pressY, 40);
    EXPECT_TRUE(client.fields.menuOpenRequested);
    const auto& press = handler.pressRecord();
    EXPECT_EQ(press.x, 20);
    EXPECT_EQ(press.y, 40);
    EXPECT_EQ(press.message, 0x0204);
    EXPECT_EQ(press.data, 3);
    EXPECT_TRUE(press.rightButton);
    EXPECT_EQ(press.timeMs, StartMs);
    EXPECT_EQ(handler.hoverX(), 20);
    // The release is mapped the same way: (111 - 100) * 2 = 22 and 21 * 2 = 42.
    handler.pointerReleased(0, 2, 111, 21, Now());
    EXPECT_EQ(client.fields.releaseX, 22);
    EXPECT_EQ(client.fields.releaseY, 42);
    // The press record lasts for one tick, and the new tick sets it back to -1.
    handler.beginTick();
    EXPECT_EQ(handler.pressRecord().x, -1);
    EXPECT_EQ(handler.pressRecord().message, -1);
}

// The amount falls as the fingers part and rises as they close, by one for each full 5 pixels of
// change in their distance.
TEST_F(GestureTest, TwoTouchesSpreadInStepsOfFive) {
    Init(true);
    client.fields.zoomReference = 512;
    handler.pointerPressed(0, 0, 100, 100, Now());
    handler.pointerPressed(1, 0, 110, 100, Now());
    ASSERT_EQ(handler.state(), 13);
    EXPECT_DOUBLE_EQ(handler.spreadRunningDistance(), 10.0);
    // The distance grows from 10 to 35, and 25 / 5 gives five steps down.
    handler.pointerDragged(1, 135, 100, Now());
    EXPECT_EQ(client.fields.spreadAmount, -5);
    EXPECT_DOUBLE_EQ(handler.spreadRunningDistance(), 35.0);
    // Less than 5 pixels more does not step.
    handler.pointerDragged(1, 139, 100, Now());
    EXPECT_EQ(client.fields.spreadAmount, -5);
    // Closing again raises the amount.
    handler.pointerDragged(1, 120, 100, Now());
    EXPECT_EQ(client.fields.spreadAmount, -2);

    // Lifting one pointer leaves an anchored drag on the other.
    handler.pointerReleased(0, 0, 100, 100, Now());
    // The anchor is put where the remaining pointer is, at x = 120, not where the gesture began.
    EXPECT_EQ(handler.state(), 12);
    EXPECT_EQ(client.fields.dragAnchorX, 120);
    handler.pointerReleased(1, 0, 120, 100, Now());
    EXPECT_EQ(handler.state(), 0);
}

// The component under the pointers decides which amount changes. With the spread type hovered, the
// state is 15 instead of 13 and the client's general spreadAmount must stay 0.
TEST_F(GestureTest, TwoTouchesOnASpreadComponentSpreadIt) {
    Init(true);
    client.hoveredType = GestureClient::SpreadComponentType;
    handler.pointerPressed(0, 0, 100, 100, Now());
    // These touches lie above each other, so the distance comes from y here: 10 at first, then 35
    // after the drag.
    handler.pointerPressed(1, 0, 100, 110, Now());
    ASSERT_EQ(handler.state(), 15);
    handler.pointerDragged(1, 100, 135, Now());
    EXPECT_EQ(client.fields.componentSpreadAmount, -5);
    EXPECT_EQ(client.fields.spreadAmount, 0);
    EXPECT_DOUBLE_EQ(handler.componentSpreadRunningDistance(), 35.0);
    handler.pointerReleased(1, 0, 100, 135, Now());
    // Unlike the plain spread, this one does not carry on as an anchored drag when a finger lifts.
    EXPECT_EQ(handler.state(), 17);
}

TEST_F(GestureTest, AverageMovesIgnoreJitter) {
    Init(false);
    struct Case {
        std::vector<std::int32_t> moves;
        std::int32_t average;
    };
    // Moves of 3 count as jitter and give 0. The average of -5 and -6 is -5.5, which is cut to -5.
    // In the last case an average over all seven moves would be 250 / 7, about 35, so 10 shows
    // that the two old ones are gone.
    const Case cases[] = {{{3, 3, 3}, 0},
                          {{10, 10}, 10},
                          {{-5, -6}, -5},
                          {{}, 0},
                          // Only the last five count.
                          {{100, 100, 10, 10, 10, 10, 10}, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.average);
        handler.pointerPressed(0, 1, 0, 0, Now());
        // The handler is given positions and works out the moves itself, so the deltas are summed
        // here. y gets the negated value to check both axes and both signs at once.
        std::int32_t x = 0;
        for (const std::int32_t move : c.moves) {
            x += move;
            handler.pointerDragged(0, x, -x, Now());
        }
        EXPECT_EQ(handler.takeAverageMoveX(), c.average);
        // Still filled after X was taken, so each axis is emptied on its own.
        EXPECT_EQ(handler.takeAverageMoveY(), -c.average);
        EXPECT_EQ(handler.takeAverageMoveX(), 0);  // emptied
        handler.pointerReleased(0, 1, x, -x, Now());
        handler.reset();
    }
}

TEST_F(GestureTest, TrailKeepsOneSamplePer50Milliseconds) {
    Init(false);
    handler.mouseMoved(1, 1, 1000);
    // The bucket is the time divided by 50: 1000 and 1049 both fall in 20, and 1050 opens 21. The
    // later sample of a bucket wins, with its own time.
    handler.mouseMoved(2, 2, 1049);  // same bucket: replaces
    handler.mouseMoved(3, 3, 1050);
    ASSERT_EQ(handler.trailCount(), 2);
    EXPECT_EQ(handler.trailX(0), 2);
    EXPECT_EQ(handler.trailTimeMs(0), 1049u);
    EXPECT_EQ(handler.trailX(1), 3);
    // Each sample gets a bucket of its own, so none of these replaces another.
    for (int i = 0; i < 600; ++i)
        handler.mouseMoved(i, i, 2000 + 50 * static_cast<std::uint64_t>(i));
    EXPECT_EQ(handler.trailCount(), TouchGestureHandler::TrailSamples);
    // The two earlier samples hold indices 0 and 1, so index 499 is i = 497. A trail that threw
    // out its oldest samples to make room would show a later one here.
    EXPECT_EQ(handler.trailX(499), 497);
    handler.clearTrail();
    EXPECT_EQ(handler.trailCount(), 0);
}

TEST_F(GestureTest, KeysOfATickAndTheTypedQueue) {
    Init(false);
    handler.beginTick();
    handler.keyPressed(33, 0);
    handler.keyPressed(33, 0);  // a repeat: typed again, pressed once
    handler.keyTyped(u'w', 0);
    // Key 48 was not pressed before, but its release is listed for the tick all the same.
    handler.keyReleased(48, 0);
    EXPECT_TRUE(handler.isKeyHeld(33));
    EXPECT_TRUE(handler.wasKeyPressed(33));
    EXPECT_TRUE(handler.wasKeyReleased(48));
    EXPECT_EQ(handler.pressedKeys(), (std::vector<std::int32_t>{33}));
    EXPECT_EQ(handler.releasedKeys(), (std::vector<std::int32_t>{48}));
    // Two key entries for 33 and one character entry. An entry for a character has -1 as its key.
    ASSERT_EQ(handler.typedCount(), 3);
    EXPECT_EQ(handler.typedEntry(1).key, 33);
    EXPECT_EQ(handler.typedEntry(2).key, -1);
    EXPECT_EQ(handler.typedEntry(2).character, u'w');

    // A new tick empties the pressed list and the typed queue, but a key that is still down stays
    // held.
    handler.beginTick();
    EXPECT_TRUE(handler.isKeyHeld(33));
    EXPECT_FALSE(handler.wasKeyPressed(33));
    EXPECT_TRUE(handler.pressedKeys().empty());
    EXPECT_EQ(handler.typedCount(), 0);
    for (int i = 0; i < 128; ++i) handler.keyTyped(u'a', 0);
    handler.keyTyped(u'b', 0);  // the 129th entry of the tick is dropped
    handler.keyPressed(16, 0);  // so is its key entry, but the key is held
    // A full queue drops new entries and keeps the old ones, so the last is still an a. Key state
    // is kept apart from it and is not affected.
    EXPECT_EQ(handler.typedCount(), 128);
    EXPECT_EQ(handler.typedEntry(127).character, u'a');
    EXPECT_TRUE(handler.isKeyHeld(16));
    // Codes outside the table touch no key state.
    EXPECT_TRUE(handler.keyReleased(500, 0));
    // The release of 500 is answered with true, yet both the release and this query must stay
    // clear of the key table.
    EXPECT_FALSE(handler.isKeyHeld(500));
}

// Code 82 is Control and 66 is C. The copy happens on the press of C while Control is held, and
// only with an account level of 2 or more.
TEST_F(GestureTest, ControlCCopiesFromAccountLevelTwo) {
    Init(false);
    struct Case {
        std::int32_t level;
        int copies;
    };
    // Two copies come from the press and its repeat. The C pressed alone at the start adds none.
    const Case cases[] = {{0, 0}, {1, 0}, {2, 2}, {5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        client.fields.accountLevel = c.level;
        client.copies = 0;
        handler.keyPressed(66, 0);  // C alone
        handler.keyReleased(66, 0);
        handler.keyPressed(82, 0);
        handler.keyPressed(66, 0);
        handler.keyPressed(66, 0);  // an auto-repeat copies again
        handler.keyReleased(66, 0);
        // Control must be up before the next case, or its first C would no longer be C alone.
        handler.keyReleased(82, 0);
        EXPECT_EQ(client.copies, c.copies);
    }
}

TEST_F(GestureTest, LostPointerResetsAndTextCommandsPassOn) {
    Init(true);
    handler.pointerPressed(0, 0, 5, 5, Now());
    // Losing the pointer drops the gesture as a whole: the state returns to 0, no pointer counts
    // as down, and the position reads -1.
    EXPECT_TRUE(handler.pointerLost(0, 0, Now()));
    EXPECT_EQ(handler.state(), 0);
    EXPECT_EQ(handler.pointersDown(), 0);
    EXPECT_EQ(handler.currentX(0), -1);
    // False leaves the command for another listener, while the auxiliary event is answered with
    // true.
    EXPECT_FALSE(handler.textCommand(TextCommand::Copy, 0));
    EXPECT_TRUE(handler.auxiliaryEvent(1, 0));
}

// A gesture in progress (dragging a component, scrolling, an anchored drag)
// owns the pointer: the world map's drag reads this.
TEST_F(GestureTest, DraggingInStatesSevenNineAndTwelveOnly) {
    Init(true);
    handler.pointerPressed(0, 0, 5, 5, Now());  // a pointer down: no state goes idle
    // Runs through the codes 0 to 17, so a code that wrongly counts as dragging is caught as well
    // as one that is missed.
    for (std::int32_t code = 0; code <= 17; ++code) {
        handler.setState(code);
        const bool owns = code == 7 || code == 9 || code == 12;
        if (owns) {
            // Makes sure the state really stayed as set, since otherwise isDragging would be
            // answering for a different one.
            EXPECT_EQ(handler.state(), code);
        }
        EXPECT_EQ(handler.isDragging(), owns) << code;
    }
}

}  // namespace
}  // namespace mrth::tarnwick::input
