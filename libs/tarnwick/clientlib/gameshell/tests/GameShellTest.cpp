// The shell's loop on the fake millisecond clock: the draw advances the
// clock as the frame barrier would, and each test stops the loop itself.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/Clock.h"
#include "core/MonotonicTime.h"
#include "platform/WindowInput.h"
#include "tarnwick/clientlib/gameshell/GameShell.h"
#include "tarnwick/clientlib/gameshell/RingAverage.h"
#include "testsupport/FakeClock.h"

namespace mrth::tarnwick {
namespace {

class ScriptedShell final : public GameShell {
public:
    explicit ScriptedShell(test::FakeClock& clock) : m_clock(clock) {}

    void init(WindowInput& input) override {
        initInput = &input;
        calls.push_back('i');
    }
    void tick() override {
        ++ticks;
        calls.push_back('t');
        if (onTick) onTick(ticks);
    }
    void draw(bool, float fraction) override {
        calls.push_back('d');
        fractions.push_back(fraction);
        ticksAtDraw.push_back(ticks);
        fpsAtDraw.push_back(fps());
        const std::size_t draw = fractions.size();
        m_clock.AdvanceMilliseconds(draw <= drawMs.size() ? drawMs[draw - 1] : defaultDrawMs);
        if (draw >= drawsToRun && stopTimeMs() == 0) requestStop();
    }
    void stop() override { calls.push_back('s'); }
    void attach() override {}
    void checkFrameSize() override { calls.push_back('c'); }
    void onResize(std::int32_t) override {}
    void setFrameSize() override {}

    // Per draw, how far the clock moves while the frame is shown.
    std::vector<std::uint64_t> drawMs;
    std::uint64_t defaultDrawMs = TickMs;
    std::size_t drawsToRun = 1;
    std::function<void(int)> onTick;

    WindowInput* initInput = nullptr;
    int ticks = 0;
    std::vector<char> calls;
    std::vector<float> fractions;
    std::vector<int> ticksAtDraw;
    std::vector<std::int32_t> fpsAtDraw;

private:
    test::FakeClock& m_clock;
};

class GameShellTest : public ::testing::Test {
protected:
    test::FakeClock clock{1'000'000'000'000};
    ScopedProcessClock scoped{clock};
    ScriptedShell shell{clock};
    WindowInput input;
};

TEST_F(GameShellTest, FirstPassRunsTenTicksThenDrawsOnce) {
    shell.run(input);
    EXPECT_EQ(shell.initInput, &input);
    const std::vector<char> expected = {'i', 't', 't', 't', 't', 't', 't', 't', 't', 't', 't',
                                        'c', 'd', 's'};
    EXPECT_EQ(shell.calls, expected);
}

TEST_F(GameShellTest, StallRunsTenTicksAndTheBacklogIsDropped) {
    // Draw 2 stalls for a second; the others take one tick's time.
    shell.drawMs = {20, 1000, 20, 20};
    shell.drawsToRun = 5;
    shell.run(input);
    ASSERT_EQ(shell.ticksAtDraw.size(), 5u);
    // 10 at once, 1, 10 after the stall (50 were due), then 1 a pass again.
    const std::vector<int> expected = {10, 11, 21, 22, 23};
    EXPECT_EQ(shell.ticksAtDraw, expected);
    // 1060 ms after the first pass, 53 periods passed but 13 ticks ran: 40
    // behind, and it stays so.
}

TEST_F(GameShellTest, TickSettingTicksThisPassToZeroEndsThePassRun) {
    shell.onTick = [this](int tick) {
        if (tick == 3) shell.setTicksThisPass(0);
    };
    shell.drawsToRun = 2;
    shell.run(input);
    // Ticks 1..3 in the first pass, then the next pass runs its one tick.
    const std::vector<int> expected = {3, 4};
    EXPECT_EQ(shell.ticksAtDraw, expected);
}

TEST_F(GameShellTest, FpsOverThirtyTwoDraws) {
    shell.drawsToRun = 40;
    shell.run(input);
    ASSERT_EQ(shell.fpsAtDraw.size(), 40u);
    // The fps a draw sees was computed just before it: the 33rd draw is the
    // first with 32 earlier stamps.
    for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(shell.fpsAtDraw[i], 0) << "draw " << i + 1;
    for (std::size_t i = 32; i < 40; ++i) EXPECT_EQ(shell.fpsAtDraw[i], 50) << "draw " << i + 1;
}

TEST(GameShellFps, RoundsToTheNearestInteger) {
    struct Case {
        std::uint32_t elapsedMs;
        std::int32_t fps;
    };
    const Case cases[] = {{640, 50}, {533, 60}, {1000, 32}, {1, 32000}, {0, 0}, {65000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsedMs);
        EXPECT_EQ(GameShell::FramesPerSecond(c.elapsedMs), c.fps);
    }
}

TEST_F(GameShellTest, StopSetDuringAPassCompletesItsDraw) {
    shell.drawsToRun = 100;
    shell.onTick = [this](int tick) {
        if (tick == 11) shell.requestStop();  // the second pass's tick
    };
    shell.run(input);
    EXPECT_EQ(shell.fractions.size(), 2u);
    ASSERT_GE(shell.calls.size(), 3u);
    EXPECT_EQ(shell.calls[shell.calls.size() - 2], 'd');
    EXPECT_EQ(shell.calls.back(), 's');
}

TEST_F(GameShellTest, StopRequestedBeforeTheLoopStartsEndsItAtOnce) {
    shell.requestStop();
    shell.run(input);
    const std::vector<char> expected = {'i', 's'};
    EXPECT_EQ(shell.calls, expected);
}

TEST_F(GameShellTest, FractionStaysInRangeAndFollowsTheClock) {
    shell.defaultDrawMs = 7;
    shell.drawsToRun = 60;
    shell.run(input);
    ASSERT_EQ(shell.fractions.size(), 60u);
    for (std::size_t i = 0; i < shell.fractions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(shell.fractions[i], 0.0f);
        EXPECT_LT(shell.fractions[i], 1.0f);
        if (i > 0) {
            // 7 ms later: 0.35 of a tick further, modulo one tick.
            const float step = std::fmod(shell.fractions[i] - shell.fractions[i - 1] + 1.0f, 1.0f);
            EXPECT_NEAR(step, 0.35f, 1e-4f);
        }
    }
}

TEST_F(GameShellTest, TimingRingsAndStampsAreKept) {
    shell.drawMs = {20, 20, 20};
    shell.drawsToRun = 3;
    shell.run(input);
    // The fake clock moves only inside draw: draw times are 20 ms, tick runs 0.
    EXPECT_EQ(shell.drawTimes().Count(), 3u);
    EXPECT_EQ(shell.drawTimes().Average(), 20'000'000);
    EXPECT_EQ(shell.tickTimes().Average(), 0);
    EXPECT_NE(shell.tickStamps()[0], 0u);
    EXPECT_NE(shell.frameStamps()[2], 0u);
    shell.clearStamps();
    EXPECT_EQ(shell.tickStamps()[0], 0u);
    EXPECT_EQ(shell.frameStamps()[2], 0u);
}

TEST(RingAverage, AveragesTheLastCapacitySamples) {
    RingAverage ring(15);
    EXPECT_EQ(ring.Average(), 0);
    ring.Add(4);
    ring.Add(8);
    EXPECT_EQ(ring.Average(), 6);  // fewer than 15: divides by the count
    RingAverage full(15);
    for (int v = 1; v <= 20; ++v) full.Add(v);
    EXPECT_EQ(full.Count(), 15u);
    EXPECT_EQ(full.Sum(), 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16 + 17 + 18 + 19 + 20);
    EXPECT_EQ(full.Average(), full.Sum() / 15);
}

}  // namespace
}  // namespace mrth::tarnwick
