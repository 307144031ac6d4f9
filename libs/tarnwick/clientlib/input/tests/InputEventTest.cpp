// Input events and the queue that replays them by priority.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarnwick/clientlib/input/InputEventQueue.h"
#include "tarnwick/clientlib/input/tests/RecordingListener.h"

namespace mrth::tarnwick::input {
namespace {

using Calls = std::vector<std::string>;
using test::RecordingListener;

TEST(InputEventQueue, EveryOperationIsReplayedAsItsKind) {
    InputEventQueue queue;
    RecordingListener consumer;
    queue.AddListener(&consumer, 1);
    queue.keyPressed(33, 1);
    queue.keyRepeated(33, 2);  // reaches consumers as a press
    queue.keyReleased(33, 3);
    queue.keyTyped(0x20AC, 4);
    queue.pointerPressed(0, 4, 10, -12, 5);
    queue.pointerReleased(2, 1, 11, 13, 6);
    queue.pointerDragged(1, 14, 15, 7);
    queue.mouseMoved(16, 17, 8);
    queue.pointerLost(18, 19, 9);
    queue.auxiliaryEvent(-5, 10);
    queue.textEntryMode(2, 11);
    queue.textCommand(TextCommand::Paste, 12);
    queue.reset();  // not recorded
    queue.globalMouseButton(20, 21, 0x0201, 7);
    EXPECT_TRUE(queue.dispatchPending());
    EXPECT_EQ(
        consumer.calls,
        (Calls{"keyPressed 33", "keyPressed 33", "keyReleased 33", "keyTyped 8364",
               "pointerPressed 0,4,10,-12", "pointerReleased 2,1,11,13", "pointerDragged 1,14,15",
               "mouseMoved 16,17", "pointerLost 18,19", "auxiliaryEvent -5", "textEntryMode 2",
               "textCommand 2", "globalMouseButton 20,21,513,7"}));
    EXPECT_EQ(consumer.times,
              (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0}));
}

TEST(InputEventQueue, FirstConsumerThatTakesAnEventEndsItsOffer) {
    InputEventQueue queue;
    RecordingListener console(false);
    RecordingListener interfaces(false);
    RecordingListener gestures;
    queue.AddListener(&gestures, 3);
    queue.AddListener(&console, 0);
    queue.AddListener(&interfaces, 1);
    queue.AddListener(nullptr, 2);  // an empty entry is skipped
    queue.keyPressed(1, 0);
    interfaces.answer = true;
    ASSERT_TRUE(queue.dispatchPending());
    EXPECT_EQ(console.calls, (Calls{"keyPressed 1"}));
    EXPECT_EQ(interfaces.calls, (Calls{"keyPressed 1"}));
    EXPECT_TRUE(gestures.calls.empty());

    // A second listener under a priority replaces the first; removing a
    // priority lets events through to the next.
    RecordingListener title;
    RecordingListener otherTitle;
    queue.AddListener(&title, 2);
    queue.AddListener(&otherTitle, 2);
    queue.RemoveListener(1);
    queue.keyReleased(1, 0);
    ASSERT_TRUE(queue.dispatchPending());
    EXPECT_TRUE(title.calls.empty());
    EXPECT_EQ(otherTitle.calls, (Calls{"keyReleased 1"}));
    EXPECT_TRUE(gestures.calls.empty());
}

// Removes its own priority on the first event it sees, as the title screen's
// input does when it is left.
class LeavingListener : public RecordingListener {
public:
    explicit LeavingListener(InputEventQueue& queue) : RecordingListener(false), m_queue(queue) {}
    bool keyPressed(std::int32_t code, std::uint64_t t) override {
        m_queue.RemoveListener(2);
        return RecordingListener::keyPressed(code, t);
    }

private:
    InputEventQueue& m_queue;
};

TEST(InputEventQueue, ConsumersMayChangeTheListDuringAReplay) {
    InputEventQueue queue;
    LeavingListener title(queue);
    RecordingListener gestures;
    queue.AddListener(&title, 2);
    queue.AddListener(&gestures, 3);
    queue.keyPressed(5, 0);
    queue.keyPressed(6, 0);
    ASSERT_TRUE(queue.dispatchPending());
    EXPECT_EQ(title.calls, (Calls{"keyPressed 5"}));
    EXPECT_EQ(gestures.calls, (Calls{"keyPressed 5", "keyPressed 6"}));
}

// Records a release into the queue while an event is being replayed.
class RecordingDuringReplay : public RecordingListener {
public:
    explicit RecordingDuringReplay(InputEventQueue& queue) : m_queue(queue) {}
    bool keyPressed(std::int32_t code, std::uint64_t t) override {
        m_queue.keyReleased(code, t);
        return RecordingListener::keyPressed(code, t);
    }

private:
    InputEventQueue& m_queue;
};

TEST(InputEventQueue, EventsRecordedDuringAReplayComeNextTick) {
    InputEventQueue queue;
    RecordingDuringReplay consumer(queue);
    queue.AddListener(&consumer, 3);
    // Nothing recorded: false, and no consumer is called.
    EXPECT_FALSE(queue.dispatchPending());
    EXPECT_TRUE(consumer.calls.empty());

    queue.keyPressed(9, 0);
    EXPECT_TRUE(queue.dispatchPending());
    EXPECT_EQ(consumer.calls, (Calls{"keyPressed 9"}));
    EXPECT_TRUE(queue.dispatchPending());
    EXPECT_EQ(consumer.calls, (Calls{"keyPressed 9", "keyReleased 9"}));
    EXPECT_FALSE(queue.dispatchPending());
}

TEST(InputEventQueue, AStallLosesNoPressOrRelease) {
    InputEventQueue queue;
    RecordingListener consumer;
    queue.AddListener(&consumer, 3);
    // 150 events before one tick: moves, a drag with its press and release,
    // and key presses and releases after the bank's first 100.
    Calls expected;
    for (int i = 0; i < 98; ++i) {
        queue.mouseMoved(i, i, 0);
        expected.push_back("mouseMoved " + std::to_string(i) + "," + std::to_string(i));
    }
    queue.pointerPressed(0, 1, 5, 5, 0);
    queue.pointerDragged(0, 6, 6, 0);
    expected.push_back("pointerPressed 0,1,5,5");
    for (int i = 0; i < 20; ++i) queue.pointerDragged(0, 7 + i, 7, 0);
    // A run of drags past the 100th event keeps its newest position.
    expected.push_back("pointerDragged 0,26,7");
    queue.pointerDragged(1, 3, 3, 0);  // another pointer: kept apart
    expected.push_back("pointerDragged 1,3,3");
    queue.pointerReleased(0, 1, 26, 7, 0);
    expected.push_back("pointerReleased 0,1,26,7");
    for (int i = 0; i < 14; ++i) {
        queue.keyPressed(i + 1, 0);
        queue.keyReleased(i + 1, 0);
        expected.push_back("keyPressed " + std::to_string(i + 1));
        expected.push_back("keyReleased " + std::to_string(i + 1));
    }
    queue.mouseMoved(1, 1, 0);
    queue.mouseMoved(2, 2, 0);
    expected.push_back("mouseMoved 2,2");
    ASSERT_TRUE(queue.dispatchPending());
    EXPECT_EQ(consumer.calls, expected);
}

}  // namespace
}  // namespace mrth::tarnwick::input
