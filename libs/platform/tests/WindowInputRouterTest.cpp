/*
 * Drives the input router with hand-made window events and checks which listener calls come out,
 * in what order, and what the router reports as handled. Events go in through onMessage and on to
 * the overrides and the linked WindowInput, where a RecordingInput turns the calls into strings
 * such as keyDown 87. The router keeps state between events (held keys and buttons, the last mouse
 * position, finger ids), so the order of events in a test matters. Separate cases cover the
 * scancode mapping, a router not yet linked, and a list holding an empty callback.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/WindowInputRouter.h"
#include "platform/os/OsKeyboard.h"
#include "platform/tests/RecordingInput.h"

namespace mrth {
namespace {

using os::WindowEvent;
using os::WindowEventKind;
using Calls = std::vector<std::string>;

constexpr std::int32_t KeyW = 'W';
constexpr std::int32_t KeyGrave = 192;

WindowEvent Key(WindowEventKind kind, std::int32_t key, bool alt = false) {
    WindowEvent event;
    event.kind = kind;
    event.virtualKey = key;
    event.altHeld = alt;
    return event;
}

WindowEvent Mouse(WindowEventKind kind, os::MouseButton button, int x, int y) {
    WindowEvent event;
    event.kind = kind;
    event.button = button;
    event.x = x;
    event.y = y;
    return event;
}

WindowEvent Finger(WindowEventKind kind, std::int64_t finger, float x, float y) {
    WindowEvent event;
    event.kind = kind;
    event.touchDevice = 1;
    event.fingerId = finger;
    event.touchX = x;
    event.touchY = y;
    return event;
}

WindowEvent Simple(WindowEventKind kind) {
    WindowEvent event;
    event.kind = kind;
    return event;
}

// Links the router to input and collects its capture requests in a list instead of acting on a
// window. Since input is declared first, it is destroyed after the router and the recorder that
// use it.
class RouterTest : public ::testing::Test {
protected:
    RouterTest() {
        router.SetCaptureSeam([this](bool on) { captures.push_back(on); });
        router.Link(input);
    }

    WindowInput input;
    WindowInputRouter router;
    test::RecordingInput recorder{input};
    std::vector<bool> captures;
};

TEST(Scancodes, MapToUsPositions) {
    // SDL scancodes are the USB usage numbers.
    struct Case {
        int scancode;
        bool numLock;
        int virtualKey;
    };
    // Scancode 89 shows the effect of num lock: 0x61 with it, 0x23 without. Left and right shift
    // share the code 0x10, and unknown, negative or too large scancodes give 0.
    const Case cases[] = {
        {4, true, 'A'},     // A
        {26, true, 'W'},    // W
        {39, true, '0'},    // 0
        {53, true, 192},    // the key left of 1
        {58, true, 0x70},   // F1
        {61, true, 0x73},   // F4
        {104, true, 0x7C},  // F13
        {225, true, 0x10},  // left shift, generic code
        {229, true, 0x10},  // right shift
        {230, true, 0x12},  // right alt
        {89, true, 0x61},   // keypad 1 with num lock
        {89, false, 0x23},  // keypad 1 without: End
        {99, false, 0x2E},  // keypad point without: Delete
        {88, true, 0x0D},   // keypad enter
        {0, true, 0},       // unknown
        {-1, true, 0},     {300, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scancode);
        EXPECT_EQ(os::VirtualKeyForScancode(c.scancode, c.numLock), c.virtualKey);
    }
}

TEST_F(RouterTest, ConsoleKeyFollowsFocus) {
    // Before the first focus gain the console key is the initial one.
    router.onMessage(Key(WindowEventKind::KeyDown, KeyGrave));
    EXPECT_EQ(recorder.calls, (Calls{"keyDown 192"}));
    recorder.calls.clear();

    // The gain is reported as not handled, yet it switches the console key: from here one press of
    // the key left of 1 goes out twice, as 7331 and then as 192, and so does its release.
    EXPECT_FALSE(router.onMessage(Simple(WindowEventKind::FocusGained)));
    EXPECT_EQ(router.ConsoleKey(), PositionalConsoleKey);
    EXPECT_TRUE(router.onMessage(Key(WindowEventKind::KeyDown, KeyGrave)));
    EXPECT_TRUE(router.onMessage(Key(WindowEventKind::KeyUp, KeyGrave)));
    EXPECT_EQ(recorder.calls, (Calls{"keyDown 7331", "keyDown 192", "keyUp 7331", "keyUp 192"}));
}

TEST_F(RouterTest, AltF4IsLeftToTheWindow) {
    // A result of false leaves the event to the window, and no listener hears of it. It takes both
    // keys: F4 alone goes out as 115 (0x73), and Alt with X as 88.
    EXPECT_FALSE(router.onMessage(Key(WindowEventKind::KeyDown, VirtualKeyF4, true)));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(router.onMessage(Key(WindowEventKind::KeyDown, VirtualKeyF4)));
    EXPECT_TRUE(router.onMessage(Key(WindowEventKind::KeyDown, 'X', true)));
    EXPECT_EQ(recorder.calls, (Calls{"keyDown 115", "keyDown 88"}));
}

TEST_F(RouterTest, OverridesComeFirstAndConsumedKeysAreNotHeld) {
    WindowInput first;
    WindowInput second;
    test::RecordingInput firstRecorder(first, {"keyDown"});
    test::RecordingInput secondRecorder(second, {"keyDown", "character"});
    // Added as 2 and then 1, yet 1 gets the key first: the number decides, not the order of
    // adding.
    router.SetOverride(2, &second);
    router.SetOverride(1, &first);

    router.onMessage(Key(WindowEventKind::KeyDown, KeyW));
    EXPECT_EQ(firstRecorder.calls, (Calls{"keyDown 87"}));
    EXPECT_TRUE(secondRecorder.calls.empty());
    EXPECT_TRUE(recorder.calls.empty());
    // The linked input never saw the press, so holding the key would later send it a release
    // without one.
    EXPECT_FALSE(router.IsKeyHeld(KeyW));

    // The overrides point to locals that are destroyed before the router, so they must be removed
    // before the test ends. With them gone the key reaches the linked input and counts as held.
    router.RemoveOverride(1);
    router.RemoveOverride(2);
    router.onMessage(Key(WindowEventKind::KeyDown, KeyW));
    EXPECT_TRUE(router.IsKeyHeld(KeyW));
    EXPECT_EQ(recorder.calls, (Calls{"keyDown 87"}));
}

TEST_F(RouterTest, FocusLossReleasesHeldThingsOnce) {
    router.onMessage(Key(WindowEventKind::KeyDown, KeyW));
    router.onMessage(Mouse(WindowEventKind::MouseMove, os::MouseButton::None, 10, 20));
    router.onMessage(Mouse(WindowEventKind::MouseDown, os::MouseButton::Left, 10, 20));
    // Moves away from the press at 10,20 so that the release below shows which position is used:
    // the last one, 30,40.
    router.onMessage(Mouse(WindowEventKind::MouseMove, os::MouseButton::None, 30, 40));
    // Fingers 100..103 take ids 0..3; ids 4..11 fill with other fingers so
    // that the next takes 12.
    for (int finger = 0; finger < 13; ++finger) {
        router.onMessage(Finger(WindowEventKind::FingerDown, 100 + finger, 1.0f + finger, 2.0f));
    }
    for (int finger = 0; finger < 13; ++finger) {
        // Leaves ids 3 and 12 down, one that focus loss releases and one that it does not.
        if (finger != 3 && finger != 12) {
            router.onMessage(Finger(WindowEventKind::FingerUp, 100 + finger, 0.0f, 0.0f));
        }
    }
    recorder.calls.clear();
    captures.clear();

    EXPECT_FALSE(router.onMessage(Simple(WindowEventKind::FocusLost)));
    // Finger 103 went down at x 1 + 3 = 4 and y 2, hence touchUp 3,4,2. The key is released first,
    // then the button, then the touch.
    EXPECT_EQ(recorder.calls, (Calls{"keyUp 87", "leftUp 30,40", "touchUp 3,4,2"}));
    EXPECT_EQ(captures, (std::vector<bool>{false}));
    EXPECT_EQ(input.Touches().ActiveCount(), 1);  // touch 12 stays down
    EXPECT_EQ(input.Touches().PointAt(12).id, 12);

    recorder.calls.clear();
    router.onMessage(Simple(WindowEventKind::FocusLost));
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(RouterTest, CaptureIsKeptWhileAnotherButtonIsDown) {
    router.onMessage(Mouse(WindowEventKind::MouseDown, os::MouseButton::Right, 1, 1));
    router.onMessage(Mouse(WindowEventKind::MouseDown, os::MouseButton::Left, 2, 2));
    router.onMessage(Mouse(WindowEventKind::MouseUp, os::MouseButton::Left, 3, 3));
    // Both presses ask for the capture, but releasing the left button asks for nothing while the
    // right one is still down; the last release lets go.
    EXPECT_EQ(captures, (std::vector<bool>{true, true}));
    router.onMessage(Mouse(WindowEventKind::MouseUp, os::MouseButton::Right, 4, 4));
    EXPECT_EQ(captures, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(recorder.calls,
              (Calls{"rightDown 1,1", "leftDown 2,2", "leftUp 3,3", "rightUp 4,4"}));
    // Buttons beyond the three are not the router's.
    EXPECT_FALSE(router.onMessage(Mouse(WindowEventKind::MouseDown, os::MouseButton::Other, 5, 5)));
}

TEST_F(RouterTest, WheelUsesTheLastMovePosition) {
    router.onMessage(Mouse(WindowEventKind::MouseMove, os::MouseButton::None, 7, 9));
    // The event's own 500,600 must not show up; the recorded 7,9 comes from the move before it.
    WindowEvent wheel = Mouse(WindowEventKind::Wheel, os::MouseButton::None, 500, 600);
    wheel.wheel = 1.0f;
    EXPECT_TRUE(router.onMessage(wheel));
    EXPECT_EQ(recorder.calls, (Calls{"move 7,9", "wheel 7,9,0,1"}));
}

TEST_F(RouterTest, TypedTextArrivesAsUtf16Units) {
    WindowEvent text = Simple(WindowEventKind::Text);
    std::strcpy(text.text, "a\xE2\x82\xAC\xF0\x9F\x98\x80");  // a, euro sign, U+1F600
    EXPECT_TRUE(router.onMessage(text));
    // The euro sign fits in one unit, 0x20AC = 8364. U+1F600 needs two: less 0x10000 it is 0xF600,
    // whose upper ten bits 0x3D give 0xD800 + 0x3D = 55357 and lower ten bits 0x200 give 0xDC00 +
    // 0x200 = 56832.
    EXPECT_EQ(recorder.calls,
              (Calls{"character 97", "character 8364", "character 55357", "character 56832"}));
}

TEST_F(RouterTest, FingersTakeTheLowestFreeId) {
    router.onMessage(Finger(WindowEventKind::FingerDown, 500, 1, 1));
    router.onMessage(Finger(WindowEventKind::FingerDown, 600, 2, 2));
    router.onMessage(Finger(WindowEventKind::FingerUp, 500, 3, 3));
    // Finger 500 had id 0 and has gone, while 600 still holds 1, so 700 gets 0 and not 2.
    router.onMessage(Finger(WindowEventKind::FingerDown, 700, 4, 4));
    router.onMessage(Finger(WindowEventKind::FingerMove, 700, 5, 5));
    // A move or up of a finger whose down was never seen is dropped.
    router.onMessage(Finger(WindowEventKind::FingerMove, 800, 6, 6));
    router.onMessage(Finger(WindowEventKind::FingerUp, 800, 6, 6));
    EXPECT_EQ(recorder.calls, (Calls{"touchDown 0,1,1", "touchDown 1,2,2", "touchUp 0,3,3",
                                     "touchDown 0,4,4", "touchMove 0,5,5"}));
    EXPECT_EQ(input.Touches().ActiveCount(), 2);
}

TEST_F(RouterTest, PadArrivalPollsAllPads) {
    EXPECT_TRUE(router.onMessage(Simple(WindowEventKind::PadAdded)));
    EXPECT_TRUE(router.PollAllPads());
    EXPECT_EQ(recorder.calls, (Calls{"deviceArrival"}));
}

TEST(RouterUnlinked, KeepsHeldStateButReachesNoList) {
    WindowInputRouter router;
    router.SetCaptureSeam([](bool) {});
    WindowInput input;
    test::RecordingInput recorder(input);
    // Pressed before Link: the router notes the key as held though the recorder hears nothing.
    // Once linked, releaseAll sends a key up for it, so a listener can get a release without
    // having seen the press.
    router.onMessage(Key(WindowEventKind::KeyDown, KeyW));
    EXPECT_TRUE(router.IsKeyHeld(KeyW));
    router.Link(input);
    EXPECT_EQ(input.Owner(), &router);
    router.releaseAll();
    EXPECT_EQ(recorder.calls, (Calls{"keyUp 87"}));
}

TEST(CallbackListDeath, EmptyCallableIsFatal) {
    WindowInput input;
    const WindowInput::KeyList::Callback empty;
    input.KeyDownListeners().Add(&empty);
    // EXPECT_DEATH runs Fire in a child process, so the test program itself carries on.
    EXPECT_DEATH(input.KeyDownListeners().Fire(1), "");
}

}  // namespace
}  // namespace mrth
