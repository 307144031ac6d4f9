// The game states: their entry actions, what a tick runs in each (with and
// without a window that can show frames), the drawing by state, and the
// client's life cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StateTestSupport.h"
#include "core/Clock.h"
#include "platform/WindowInput.h"
#include "tarnwick/clientlib/input/ClientKeyboardListener.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "testsupport/FakeClock.h"
#include "web/GamePreferences.h"

namespace mrth::tarnwick {
namespace {

using worldtest::CallLog;
using worldtest::StateTest;

using ClientStates = StateTest;

// The log is compared as a whole, so an extra action fails a row just as a missing or misplaced
// one does.
TEST_F(ClientStates, EnteringAStateRunsItsEntryActions) {
    struct Case {
        std::int32_t from;
        std::int32_t to;
        CallLog expected;
        bool stamped;  // the state timer and a login phase begun
    };
    // The entry actions depend mostly on the new state, but not entirely: 20 loads part 4 when
    // coming from 11 and part 0 when coming from 10. States 10 and 30 also tell the console. The
    // timer and login phase are stamped on entering 20, 40 and 45, while 50 reached from 45 leaves
    // both as they were.
    const Case cases[] = {
        {2, 0, {"load full 0"}, false},
        {0, 2, {"load full 0"}, false},
        {2, 5, {"load full 0"}, false},
        {5, 10, {"load full 0", "console 10"}, false},
        {0, 1000, {"load full 0"}, false},
        {10, 11, {"load part 4"}, false},
        {11, 20, {"load part 4"}, true},
        {10, 20, {"load part 0"}, true},
        {20, 25, {"unload"}, false},
        {25, 30, {"unload", "console 30"}, false},
        {30, 40, {"unload"}, true},
        {30, 45, {"world hop"}, true},
        {45, 50, {}, false},
        {10, 10, {}, false},  // the current state: nothing at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        enter(c.from);
        // Read after enter, which may itself pass through states that stamp these values, and
        // before the transition under test.
        const std::int64_t timerBefore = client.stateTimerMs();
        const std::int32_t phaseBefore = client.loginTiming().phaseState();
        client.setGameState(c.to);
        EXPECT_EQ(client.gameState(), c.to);
        EXPECT_EQ(log, c.expected);
        if (c.stamped) {
            EXPECT_EQ(client.loginTiming().phaseState(), c.to);
            // The timer may lie up to one millisecond before the phase start. That slack would let
            // two unset values through, as 0 >= -1 holds, so the next check also demands a timer
            // above zero.
            EXPECT_GE(client.stateTimerMs(), client.loginTiming().phaseStartMs() - 1);
            EXPECT_GT(client.stateTimerMs(), 0);
        } else {
            // Compared with the earlier values and not with zero, because the rows share one
            // client and a previous row may have stamped it.
            EXPECT_EQ(client.loginTiming().phaseState(), phaseBefore);
            EXPECT_EQ(client.stateTimerMs(), timerBefore);
        }
    }
}

TEST_F(ClientStates, EnteringRegionLoadingResetsItsCounters) {
    enter(30);
    // Starts from phase 2 with both counters unfinished, 5 of 9 and 4 of 7, so progress carried
    // over would show up as a percentage in the message.
    client.setRegionLoadingProgress(2, 5, 9, 4, 7);
    client.setGameState(25);
    EXPECT_EQ(client.regionLoadingPhase(), 0);
    client.draw(false, 0.0f);
    EXPECT_EQ(client.messageBoxText(), "Loading - please wait.");
}

TEST_F(ClientStates, TickRunsTheStateWork) {
    struct Case {
        std::int32_t state;
        CallLog work;  // what the seams hear, the console tick left out
        bool providerUpdated;
        bool inputReplayed;
    };
    // State 1000 is the one row that does not update the provider, and state 40 the one that
    // leaves the queued key alone. The console tick is expected in each row and is checked
    // separately below.
    const Case cases[] = {
        {2, {}, true, true},
        {5, {"title update"}, true, true},
        {10, {"title update"}, true, true},
        {11, {"title update"}, true, true},
        {20, {"title update"}, true, true},
        // No region named: it builds at once, with its keep-alives and
        // the window-mode value, and enters the game, whose cycle then
        // takes the input.
        {25,
         {"packet 36:", "packet 36:", "packet 36:", "packet 36:", "packet 36:",
          "packet 93: 0 0 0 0", "unload", "console 30", "packet 15:"},
         true,
         true},
        {30, {}, true, true},
        {40, {}, true, false},
        {45, {"title update"}, true, true},
        {50, {"title update"}, true, true},
        {1000, {}, false, true},
    };
    constexpr std::int32_t Key = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        enter(c.state);
        const int updatesBefore = provider.updates;
        // Queued before the tick, so finding the key held afterwards proves that the tick itself
        // dispatched the input.
        client.inputQueue().keyPressed(Key, 1);
        client.tick();
        CallLog work;
        std::copy_if(log.begin(), log.end(), std::back_inserter(work),
                     [](const std::string& entry) {
                         // In game the key goes to the server too (the
                         // dispatch tests check those bytes).
                         return entry != "console tick" && entry.rfind("packet 55:", 0) != 0;
                     });
        EXPECT_EQ(work, c.work);
        EXPECT_TRUE(logged("console tick"));
        // The provider's count keeps growing from row to row, so only an increase over the value
        // taken before the tick says anything about this state.
        EXPECT_EQ(provider.updates > updatesBefore, c.providerUpdated);
        EXPECT_EQ(client.gestureHandler().isKeyHeld(Key), c.inputReplayed);
        // The login states begin a login; it ends before the next case.
        if (c.state == 20 || c.state == 40 || c.state == 50) {
            EXPECT_EQ(client.serverConnection().getState(), ServerConnection::LoggingIn);
            client.disconnect();
        }
        // Whatever was queued is gone before the next case.
        client.dispatchInput();
        // The release goes in after the press has been drained, and is dispatched by itself.
        // Without it the key would still be held in the next row, and state 40, which follows 30,
        // expects it not to be.
        client.inputQueue().keyReleased(Key, 2);
        client.dispatchInput();
    }
}

TEST_F(ClientStates, StateZeroFetchesTheConfigurationOnly) {
    // A local start applies the built-in configuration at once.
    enter(0);
    client.inputQueue().keyPressed(40, 1);
    client.tick();
    // None of the work shared by the other states happens in this tick: no provider update, no
    // input, no console tick. The same tick still moves the client on and makes its cache client.
    EXPECT_EQ(provider.updates, 0);
    EXPECT_FALSE(client.gestureHandler().isKeyHeld(40));
    EXPECT_FALSE(logged("console tick"));
    EXPECT_EQ(client.gameState(), Client::GameStateOpenArchives);
    EXPECT_NE(client.dornClient(), nullptr);
}

TEST_F(ClientStates, WhileSuspendedOnlyTheConnectionKeepsRunning) {
    surface.SetSuspended(true);
    // The rows share one client and one suspended surface, so whatever a state starts has to be
    // ended before the next one is entered.
    for (const std::int32_t state : {2, 5, 10, 20, 25, 30, 40, 45, 50}) {
        SCOPED_TRACE(state);
        enter(state);
        client.inputQueue().keyPressed(41, 1);
        client.tick();
        EXPECT_TRUE(client.renderSuspended());
        CallLog expected;
        // The expected log is empty for each state, so not even the console tick, which runs in
        // these states when frames can be shown, is allowed.
        EXPECT_EQ(log, expected);
        // Reconnecting goes on without a visible window: state 40 still begins its login. It is
        // disconnected here so that the next state does not inherit it.
        if (state == 40) {
            EXPECT_EQ(client.serverConnection().getState(), ServerConnection::LoggingIn);
            client.disconnect();
        }
        EXPECT_FALSE(client.gestureHandler().isKeyHeld(41));
    }
}

// The count is cleared when suspension ends, not when it begins: 7 survives an ordinary tick and
// the suspended one, and the first tick that finds the surface usable again sets it to 0. Ticks
// that piled up in the meantime are then not run in a burst.
TEST_F(ClientStates, LeavingSuspensionCancelsTheCatchUpTicks) {
    enter(10);
    client.setTicksThisPass(7);
    client.tick();
    EXPECT_EQ(client.ticksThisPass(), 7);
    surface.SetSuspended(true);
    client.tick();
    EXPECT_EQ(client.ticksThisPass(), 7);
    surface.SetSuspended(false);
    client.tick();
    EXPECT_EQ(client.ticksThisPass(), 0);
}

TEST_F(ClientStates, RegionLoadingShowsItsPercent) {
    struct Case {
        std::int32_t phase;
        std::int32_t remaining;
        std::int32_t maximum;
        const char* text;
    };
    // Each phase covers half of the scale. Phase 1 with 3 of 4 left has done a quarter of its
    // half, 50 * 1 / 4 = 12 after rounding down; phase 2 starts at 50 and reaches 100 with nothing
    // left. If more remains than the maximum, the maximum becomes that number: 6 of 4 counts as 6
    // of 6, nothing done, hence 0% or 50%. Phase 0 shows no percentage.
    const Case cases[] = {
        {1, 3, 4, "Loading - please wait.<br> (12%)"},
        {2, 0, 4, "Loading - please wait.<br> (100%)"},
        {1, 6, 4, "Loading - please wait.<br> (0%)"},  // the maximum is raised first
        {2, 6, 4, "Loading - please wait.<br> (50%)"},
        {0, 3, 4, "Loading - please wait."},
    };
    enter(25);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.phase == 2) {
            // The call takes one pair of remaining and maximum for each phase. The pair not under
            // test is set to 0 of 1, a finished one.
            client.setRegionLoadingProgress(2, 0, 1, c.remaining, c.maximum);
        } else {
            client.setRegionLoadingProgress(c.phase, c.remaining, c.maximum, 0, 1);
        }
        client.draw(false, 0.5f);
        EXPECT_EQ(client.messageBoxText(), c.text);
    }
}

TEST_F(ClientStates, MessageBoxesOfTheWaitingStates) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {40, "Connection lost<br>Please wait - attempting to reestablish"},
        {45, "Please wait..."},
        {50, "Completing world transfer"},
    };
    for (const auto& [state, text] : cases) {
        enter(state);
        client.draw(false, 0.0f);
        EXPECT_EQ(client.messageBoxText(), text);
        EXPECT_FALSE(logged("title draw"));
    }
    // The counterpart to the waiting states: in state 10 the draw goes to the title screen, and
    // nothing else is logged.
    enter(10);
    client.draw(false, 0.0f);
    EXPECT_EQ(log, (CallLog{"title draw"}));
}

TEST_F(ClientStates, SuspendedPassSleepsAndFinishesAnEmptyFrame) {
    // Installed before anything is timed, so the sleep moves the fake clock and its length can be
    // checked exactly.
    test::FakeClock& clock = useFakeClock();
    enter(10);
    surface.SetSuspended(true);
    // The client takes up the surface's suspension in its tick, so one has to run before the draw.
    client.tick();
    client.setFramePacing(7);
    const std::uint64_t frames = client.drawCount();
    const std::uint64_t before = clock.NowNanoseconds();
    client.draw(true, 0.0f);
    // In slices on the main thread, pumping between them.
    ASSERT_FALSE(clock.Sleeps().empty());
    // The recorded sleeps are points in time, not durations. The last slice must therefore end
    // exactly SuspendedSleepMs after the start, converted at 1,000,000 nanoseconds per
    // millisecond.
    EXPECT_EQ(clock.Sleeps().back() - before, Client::SuspendedSleepMs * 1'000'000);
    // The empty frame still counts as drawn, while the frame pacing set above stays untouched.
    EXPECT_EQ(client.drawCount(), frames + 1);
    EXPECT_EQ(client.framePacing(), 7);
    EXPECT_TRUE(log.empty());  // the title screen draws nothing
}

TEST_F(ClientStates, ResizeDeadlineActsOnlyInTitleLoginAndGameStates) {
    test::FakeClock& clock = useFakeClock();
    for (const std::int32_t state : {0, 2, 5, 10, 11, 20, 25, 30, 40, 45, 50, 1000}) {
        SCOPED_TRACE(state);
        enter(state);
        client.onResize(0);
        ASSERT_NE(client.resizeDeadlineMs(), 0u);
        // Probes both sides of the limit: one millisecond short of the delay the deadline must
        // still stand in each state, and the next millisecond makes it due.
        clock.AdvanceMilliseconds(Client::ResizeDelayMs - 1);
        client.draw(false, 0.0f);
        ASSERT_NE(client.resizeDeadlineMs(), 0u);
        clock.AdvanceMilliseconds(1);
        client.draw(false, 0.0f);
        // A deadline of 0 means none is pending. In the remaining states, 11, 25, 40, 45, 50 and
        // 1000, a due deadline is neither acted on nor dropped.
        const bool acts = state <= 10 || state == 20 || state == 30;
        EXPECT_EQ(client.resizeDeadlineMs() == 0, acts);
    }
}

// A client over a shut-down presenter, started as for the local world.
class StartedClient : public ::testing::Test {
protected:
    // The presenter and the start list are handed over before init. A failed assertion here skips
    // the test body, but TearDown still runs.
    void SetUp() override {
        presenter.shutdown();
        client.setFramePresenter(presenter);
        ASSERT_TRUE(client.parseStartupArguments(worldtest::StartList({"1", "local"})));
        client.init(input);
    }
    void TearDown() override { client.shutdown(); }

    // These three are declared before the client so that they are built first and destroyed last;
    // the client takes the reporter in its constructor and is given the other two in SetUp.
    FramePresenter presenter;
    WindowInput input;
    ErrorReporter reporter;
    Client client{reporter};
};

TEST_F(StartedClient, InitTwiceReplacesAndAttachesOnce) {
    client.init(input);
    ASSERT_NE(client.clientPreferences(), nullptr);
    ASSERT_NE(client.gamePreferences(), nullptr);
    EXPECT_EQ(client.gameState(), Client::GameStateFetchConfig);
    // One key down reaches the queue once. The title, shown from game
    // state 0, takes keys before the gesture handler: it steps aside here.
    client.inputQueue().RemoveListener(2);
    const std::int32_t virtualKey = 'A';
    EXPECT_TRUE(input.KeyDownListeners().Fire(virtualKey));
    const std::int32_t code = input::ClientKeyboardListener::gameKeyCode(virtualKey);
    client.dispatchInput();
    EXPECT_TRUE(client.gestureHandler().isKeyHeld(code));
    // A listener attached by both init calls would queue the key down twice; the list must hold
    // the code exactly once.
    EXPECT_EQ(client.gestureHandler().pressedKeys(), (std::vector<std::int32_t>{code}));
    EXPECT_GT(client.lastActivityMs(), 0);
}

// The scene's picking, the open menu's hover row and the scripts read the
// client's pointer: a mouse move reaches it with the tick's input, and it
// stays where the mouse stopped.
TEST_F(StartedClient, ThePointerFollowsTheMouseWithEachTicksInput) {
    // -1 marks a pointer that has no position yet.
    EXPECT_EQ(client.mouseX(), -1);
    client.inputQueue().RemoveListener(2);
    client.inputQueue().mouseMoved(30, 40, 1);
    EXPECT_EQ(client.mouseX(), -1);  // queued until the tick takes it
    client.dispatchInput();
    // The expected position comes from the gesture handler, so the test does not assume that 30,
    // 40 arrives unscaled.
    const std::int32_t x = client.gestureHandler().currentX(0);
    const std::int32_t y = client.gestureHandler().currentY(0);
    // Without this check the comparison below would also pass if neither side had received the
    // move, both still being -1.
    ASSERT_NE(x, -1);
    EXPECT_EQ(client.mouseX(), x);
    EXPECT_EQ(client.mouseY(), y);
    // Nothing is queued for this second dispatch, which must leave the position as it is and not
    // reset it to -1.
    client.dispatchInput();
    EXPECT_EQ(client.mouseX(), x);
    EXPECT_EQ(client.mouseY(), y);
}

TEST(ClientLifeCycle, StopAndShutdownWithNothingMade) {
    ErrorReporter reporter;
    {
        Client client(reporter);
        // Construction alone registers the client as the instance; neither a start list nor init
        // is needed.
        EXPECT_EQ(Client::instance(), &client);
        client.stop();
        client.shutdown();
        EXPECT_EQ(Client::instance(), nullptr);
        // Registers the client again after shutdown, so that the null instance after the closing
        // brace is the destructor's doing.
        client.attach();
        EXPECT_EQ(Client::instance(), &client);
        // With nobody logged in the name equals a default-made one, so callers get an empty name
        // to show.
        EXPECT_TRUE(client.getLocalPlayerName().equals(PlayerName()));
        EXPECT_TRUE(client.getLocalPlayerName().displayText().empty());
    }
    EXPECT_EQ(Client::instance(), nullptr);
}

TEST_F(ClientStates, ShutdownClearsTheClientThenDetachesTheInput) {
    client.stop();
    client.shutdown();
    EXPECT_EQ(Client::instance(), nullptr);
    EXPECT_EQ(client.clientPreferences(), nullptr);
    EXPECT_EQ(client.dornClient(), nullptr);
    // Nothing reaches the queue any more.
    (void)input.KeyDownListeners().Fire('A');
    // False means that no event was waiting, so the key fired just before found no listener
    // leading to this queue.
    EXPECT_FALSE(client.inputQueue().dispatchPending());
}

TEST_F(ClientStates, InputResetReachesTheGestureHandlerOnTheNextTick) {
    enter(10);
    client.inputQueue().pointerPressed(0, 1, 10, 10, 1);
    client.tick();
    EXPECT_EQ(client.gestureHandler().pointersDown(), 1);
    client.requestInputReset();
    // The request is only noted: the pointer stays down until the next tick carries out the reset,
    // so code running between ticks still sees the old state.
    EXPECT_EQ(client.gestureHandler().pointersDown(), 1);
    client.tick();
    EXPECT_EQ(client.gestureHandler().pointersDown(), 0);
}

}  // namespace
}  // namespace mrth::tarnwick
