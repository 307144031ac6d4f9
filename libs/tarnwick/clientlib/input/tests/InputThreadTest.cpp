// The main thread records, the logic thread takes: nothing may be lost.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/WindowInput.h"
#include "tarnwick/clientlib/input/ClientKeyboardListener.h"
#include "tarnwick/clientlib/input/ClientMouseListener.h"
#include "tarnwick/clientlib/input/InputEventQueue.h"
#include "tarnwick/clientlib/input/tests/RecordingListener.h"

namespace mrth::tarnwick::input {
namespace {

TEST(InputThreads, WheelTakerLosesNoNotch) {
    WindowInput input;
    ClientKeyboardListener keyboard;
    ClientMouseListener mouse;
    keyboard.attach(input);
    mouse.attach(input, keyboard);
    constexpr int Notches = 20000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < Notches; ++i) input.WheelListeners().Fire(0.0f, 0.0f, 0.0f, -1.0f);
        done = true;
    });
    long long steps = 0;
    while (!done) steps += mouse.takeWheelSteps();
    writer.join();
    steps += mouse.takeWheelSteps();
    EXPECT_EQ(steps, Notches);
}

TEST(InputThreads, KeysRecordedWhileTicksReplayArriveInOrder) {
    WindowInput input;
    ClientKeyboardListener keyboard;
    InputEventQueue queue;
    test::RecordingListener consumer;
    queue.AddListener(&consumer, 3);
    keyboard.attach(input);
    constexpr int Presses = 3000;
    constexpr int PressesBeforeWaiting = 100;
    std::atomic<bool> done{false};
    std::atomic<bool> started{false};
    std::atomic<bool> handedOver{false};
    std::thread writer([&] {
        for (int i = 0; i < Presses; ++i) {
            if (i == 1) started = true;
            // Later presses wait for the hand-over, so that most arrive.
            while (i == PressesBeforeWaiting && !handedOver) std::this_thread::yield();
            input.KeyDownListeners().Fire('W');
            input.KeyDownListeners().Fire('W');
            input.KeyUpListeners().Fire('W');
        }
        done = true;
    });
    // The target is handed over while the main thread already fires: the
    // first keys go to the null listener.
    while (!started) std::this_thread::yield();
    keyboard.setTarget(queue);
    handedOver = true;
    while (!done) static_cast<void>(queue.dispatchPending());
    writer.join();
    static_cast<void>(queue.dispatchPending());
    keyboard.detach();

    // Whole press, repeat, release groups, none torn or lost after the
    // hand-over.
    ASSERT_FALSE(consumer.calls.empty());
    std::size_t i = 0;
    while (i < consumer.calls.size() && consumer.calls[i] != "keyReleased 33") ++i;
    ASSERT_LT(i, consumer.calls.size());
    ++i;
    const std::size_t groups = (consumer.calls.size() - i) / 3;
    EXPECT_GE(groups + 1, static_cast<std::size_t>(Presses - PressesBeforeWaiting));
    EXPECT_EQ((consumer.calls.size() - i) % 3, 0u);
    for (std::size_t g = 0; g < groups; ++g) {
        SCOPED_TRACE(g);
        ASSERT_EQ(consumer.calls[i + 3 * g], "keyPressed 33");
        ASSERT_EQ(consumer.calls[i + 3 * g + 1], "keyPressed 33");
        ASSERT_EQ(consumer.calls[i + 3 * g + 2], "keyReleased 33");
    }
}

}  // namespace
}  // namespace mrth::tarnwick::input
