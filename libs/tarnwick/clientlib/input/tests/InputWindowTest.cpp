// SDL events pushed into a real window (run under xvfb-run) travel through
// the window input, the client's adapters and the queue to a recording
// consumer on a logic tick of another thread.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/AppWindow.h"
#include "platform/Window.h"
#include "platform/os/OsEvents.h"
#include "platform/tests/SdlTestEvents.h"
#include "tarnwick/clientlib/input/ClientKeyboardListener.h"
#include "tarnwick/clientlib/input/ClientMouseListener.h"
#include "tarnwick/clientlib/input/InputEventQueue.h"
#include "tarnwick/clientlib/input/tests/RecordingListener.h"

namespace mrth::tarnwick::input {
namespace {

using Calls = std::vector<std::string>;

using mrth::test::ButtonEvent;
using mrth::test::KeyEvent;
using mrth::test::MotionEvent;
using mrth::test::Pump;
using mrth::test::PumpFor;
using mrth::test::Push;
using mrth::test::RepeatedKeyDown;
using mrth::test::TestApplication;
using mrth::test::TextEvent;
using mrth::test::WheelEvent;
using mrth::test::WindowChange;

// Wires the chain the tests run through: a real window feeds app.input, the two adapters listen
// there and send to the queue, and the queue replays to consumer. A test pushes and pumps SDL
// events on its own thread, then calls LogicTick before it looks at what the consumer got.
class InputWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A failed assertion ends SetUp at once, and googletest then skips the test body but still
        // runs TearDown, which is why TearDown checks window before using it.
        ASSERT_TRUE(os::StartEvents(error)) << error;
        WindowParams params;
        params.clientWidth = 640;
        params.clientHeight = 480;
        window = std::make_unique<AppWindow>(app, params);
        ASSERT_TRUE(window->IsCreated()) << window->CreationError();
        window->SetView(Window::Create(*window, app.GetInput()));
        SettleFocus();
        // The pushed events carry this id to name the window they are meant for.
        id = window->NativeId();

        // As the game client's initialisation does it.
        keyboard.attach(app.input);
        // The mouse adapter is given the keyboard adapter because a held Alt changes the mask of a
        // right press.
        mouse.attach(app.input, keyboard);
        keyboard.setTarget(queue);
        mouse.setTarget(queue);
        queue.AddListener(&consumer, 3);
    }

    void TearDown() override {
        // The adapters leave app.input before the window and the event system are torn down.
        mouse.detach();
        keyboard.detach();
        if (window) window->SetView(nullptr);
        window.reset();
        os::StopEvents();
    }

    // Lets the desktop's own focus events arrive before the test pushes any.
    void SettleFocus() {
        SDL_SetWindowInputFocus(window->NativeHandle());
        PumpFor(std::chrono::milliseconds(150));
    }

    // One logic tick on a thread of its own: the wheel first, then the
    // replay.
    bool LogicTick() {
        bool replayed = false;
        std::thread logic([this, &replayed] {
            // Wheel steps do not travel through the queue. They are taken as a sum, so the tests
            // check wheelSteps instead of a line in consumer.calls.
            wheelSteps = mouse.takeWheelSteps();
            replayed = queue.dispatchPending();
        });
        // The join makes it sound to read replayed, wheelSteps and consumer.calls afterwards
        // without a lock, and keeps the captured local alive while the thread uses it.
        logic.join();
        return replayed;
    }

    TestApplication app;
    std::unique_ptr<AppWindow> window;
    Uint32 id = 0;
    ClientKeyboardListener keyboard;
    ClientMouseListener mouse;
    InputEventQueue queue;
    test::RecordingListener consumer;
    std::int32_t wheelSteps = 0;
};

TEST_F(InputWindowTest, KeysButtonsWheelAndTextReachTheConsumerInOrder) {
    Push(WindowChange(id, SDL_WINDOWEVENT_FOCUS_GAINED));
    Push(KeyEvent(SDL_KEYDOWN, id, SDL_SCANCODE_W));
    // The queue hands a repeat on as a press, hence the second "keyPressed 33" below.
    Push(RepeatedKeyDown(id, SDL_SCANCODE_W));
    Push(KeyEvent(SDL_KEYUP, id, SDL_SCANCODE_W));
    // One key gives two codes, 106 and then 58, on the way down and again on the way up.
    Push(KeyEvent(SDL_KEYDOWN, id, SDL_SCANCODE_GRAVE));  // the console key
    Push(KeyEvent(SDL_KEYUP, id, SDL_SCANCODE_GRAVE));
    // The text makes two lines, 97 for the a and 8364 (0x20AC) for the euro. The third character
    // leaves no line.
    Push(TextEvent(id, "a\xE2\x82\xAC\xC4\x81"));  // a, euro, a-macron (not in 1252)
    Push(MotionEvent(id, 100, 100));
    Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, id, SDL_BUTTON_LEFT, 100, 100));
    Push(MotionEvent(id, 110, 101));
    Push(ButtonEvent(SDL_MOUSEBUTTONUP, id, SDL_BUTTON_LEFT, 110, 101));
    Push(KeyEvent(SDL_KEYDOWN, id, SDL_SCANCODE_LALT));
    Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, id, SDL_BUTTON_RIGHT, 110, 101));
    // Alt goes up before the right button does, yet the release must still report 4, the mask its
    // press had.
    Push(KeyEvent(SDL_KEYUP, id, SDL_SCANCODE_LALT));
    Push(ButtonEvent(SDL_MOUSEBUTTONUP, id, SDL_BUTTON_RIGHT, 110, 101));
    // Steps count positive toward the user, so -3 notches come out as 3.
    Push(WheelEvent(id, -3));  // toward the user
    Pump();

    EXPECT_TRUE(consumer.calls.empty());  // nothing before the tick
    EXPECT_TRUE(LogicTick());
    EXPECT_EQ(wheelSteps, 3);
    EXPECT_EQ(
        consumer.calls,
        (Calls{"keyPressed 33", "keyPressed 33", "keyReleased 33", "keyPressed 106",
               "keyPressed 58", "keyReleased 106", "keyReleased 58", "keyTyped 97", "keyTyped 8364",
               "mouseMoved 100,100", "globalMouseButton 100,100,513,0",
               "pointerPressed 0,1,100,100", "pointerDragged 0,110,101",
               "pointerReleased 0,1,110,101", "keyPressed 86", "globalMouseButton 110,101,516,0",
               "pointerPressed 0,4,110,101", "keyReleased 86", "pointerReleased 0,4,110,101"}));
    // The first tick emptied the queue, so a second one has nothing to replay and answers false.
    EXPECT_FALSE(LogicTick());
}

TEST_F(InputWindowTest, NoReleaseIsLostAfterAStall) {
    // 200 events while the logic thread does not tick.
    Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, id, SDL_BUTTON_LEFT, 10, 10));
    // One press, 196 drags, two key events and one release make the 200. The drags run from x = 11
    // to x = 206.
    constexpr int Drags = 196;
    for (int i = 1; i <= Drags; ++i) Push(MotionEvent(id, 10 + i, 10));
    Push(KeyEvent(SDL_KEYDOWN, id, SDL_SCANCODE_A));
    Push(KeyEvent(SDL_KEYUP, id, SDL_SCANCODE_A));
    Push(ButtonEvent(SDL_MOUSEBUTTONUP, id, SDL_BUTTON_LEFT, 10 + Drags, 10));
    Pump();
    ASSERT_TRUE(LogicTick());

    Calls others;
    std::vector<int> dragX;
    for (const std::string& call : consumer.calls) {
        // rfind with position 0 matches only at the start of the line. The prefix is 17 characters
        // long, so substr(17) begins at x, and stoi stops at the comma: "206,10" gives 206.
        if (call.rfind("pointerDragged 0,", 0) == 0) {
            dragX.push_back(std::stoi(call.substr(17)));
        } else {
            others.push_back(call);
        }
    }
    // Nothing but drags may be merged: each press, key event and release must come through once
    // and in the order pushed.
    EXPECT_EQ(others, (Calls{"globalMouseButton 10,10,513,0", "pointerPressed 0,1,10,10",
                             "keyPressed 48", "keyReleased 48", "pointerReleased 0,1,206,10"}));
    // Drags may merge, but in order and ending where the pointer went.
    ASSERT_FALSE(dragX.empty());
    // Strictly rising values rule out both a swapped and a doubled drag.
    for (std::size_t i = 1; i < dragX.size(); ++i) EXPECT_LT(dragX[i - 1], dragX[i]);
    EXPECT_EQ(dragX.back(), 10 + Drags);
}

}  // namespace
}  // namespace mrth::tarnwick::input
