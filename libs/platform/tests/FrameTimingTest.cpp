/*
 * Checks frame pacing, frame time, frame statistics and timestamp text against times the tests
 * choose themselves. Only the sleep test and the last part of the timestamp test read real time.
 * The clock test moves a fake clock by hand between ticks, and the statistics tests feed made-up
 * durations in nanoseconds, so their expected rates can be worked out on paper. Many of those
 * figures depend on frames added earlier in the same test, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "platform/FrameClock.h"
#include "platform/FrameStats.h"
#include "platform/TimestampText.h"
#include "platform/os/OsClock.h"
#include "testsupport/FakeClock.h"

namespace mrth {
namespace {

// Nanoseconds in one millisecond; unsigned 64-bit, so products such as 10'000 * Ms do not
// overflow.
constexpr std::uint64_t Ms = 1'000'000;

// The pacing sleep ends at its deadline, not before, and leaves the
// thread's timer slack as it found it; a past deadline returns at once.
TEST(PreciseSleep, EndsAtTheDeadlineAndKeepsTheTimerSlack) {
    // The slack comes back as the return value and belongs to the calling thread, so both reads
    // must happen on the thread that sleeps.
    const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    const std::uint64_t deadline = os::MonotonicNanoseconds() + 2 * Ms;
    os::SleepUntilMonotonicPrecise(deadline);
    EXPECT_GE(os::MonotonicNanoseconds(), deadline);
    EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), slack);
    const std::uint64_t before = os::MonotonicNanoseconds();
    os::SleepUntilMonotonicPrecise(before - Ms);
    // A wide bound: the call should not sleep at all, but the scheduler may still take the thread
    // away for a while.
    EXPECT_LT(os::MonotonicNanoseconds() - before, 50 * Ms);
}

TEST(FrameClock, TicksFromTheProcessClock) {
    // Starts far from zero, so a NowMs() of 0 can only mean that no tick has happened yet.
    test::FakeClock fake(10'000 * Ms);
    ScopedProcessClock scoped(fake);
    FrameClock clock;
    EXPECT_EQ(clock.NowMs(), 0u);

    clock.Tick();  // first tick: the base, no usable delta
    EXPECT_EQ(clock.NowNs(), 10'000 * Ms);
    EXPECT_EQ(clock.NowMs(), 10'000u);
    EXPECT_EQ(clock.BaseNs(), static_cast<std::int64_t>(10'000 * Ms));
    EXPECT_DOUBLE_EQ(clock.DeltaSeconds(), FrameClock::MinimumDeltaSeconds);
    EXPECT_DOUBLE_EQ(clock.SinceBaseSeconds(), 0.0);

    fake.Advance(5 * Ms);
    clock.Tick();
    EXPECT_EQ(clock.DeltaNs(), static_cast<std::int64_t>(5 * Ms));
    EXPECT_DOUBLE_EQ(clock.DeltaSeconds(), 0.005);
    EXPECT_DOUBLE_EQ(clock.SinceBaseSeconds(), 0.005);

    // The raw delta may be 0, but the one in seconds is held at the minimum.
    clock.Tick();  // same time again
    EXPECT_EQ(clock.DeltaNs(), 0);
    EXPECT_DOUBLE_EQ(clock.DeltaSeconds(), FrameClock::MinimumDeltaSeconds);

    // This tick leaves a 7 ms delta, which DeltaNs() still reports after the step back, while
    // DeltaSeconds() falls to the minimum.
    fake.Advance(7 * Ms);
    clock.Tick();
    fake.Set(9'000 * Ms);  // backwards: a new base, the last delta kept
    clock.Tick();
    EXPECT_EQ(clock.BaseNs(), static_cast<std::int64_t>(9'000 * Ms));
    EXPECT_EQ(clock.DeltaNs(), static_cast<std::int64_t>(7 * Ms));
    EXPECT_DOUBLE_EQ(clock.DeltaSeconds(), FrameClock::MinimumDeltaSeconds);
    EXPECT_DOUBLE_EQ(clock.SinceBaseSeconds(), 0.0);
    EXPECT_EQ(clock.NowMs(), 9'000u);
}

TEST(FrameStats, AveragesDivideByTheWholeRing) {
    FrameStats stats;
    // The arguments are interval, draw and idle time. Draw averages 14 * 3 / 15 = 2.8 ms, while
    // AverageFps() counts only real frames and gives 100.
    for (int i = 0; i < 14; ++i) stats.AddFrame(10 * Ms, 3 * Ms, 6 * Ms);
    // 14 samples and one zero slot: 140 ms / 15.
    EXPECT_FLOAT_EQ(stats.Fps(), 1e9f / static_cast<float>(140 * Ms / 15));
    EXPECT_FLOAT_EQ(stats.AverageDrawMs(), 2.8f);
    EXPECT_FLOAT_EQ(stats.AverageIdleMs(), 5.6f);
    EXPECT_EQ(stats.AverageFps(), 100);
    stats.AddFrame(10 * Ms, 3 * Ms, 6 * Ms);
    EXPECT_FLOAT_EQ(stats.Fps(), 100.0f);
}

TEST(FrameStats, MinimumRateStartsAtZeroUntilReset) {
    FrameStats stats;
    stats.AddFrame(10 * Ms, 0, 0);
    EXPECT_EQ(stats.MinFps(), 0);
    EXPECT_GT(stats.MaxFps(), 0);

    // The reset lifts the minimum to the largest value, so the next frame can lower it. It leaves
    // the ring alone, which is why the earlier 10 ms still counts below.
    stats.Reset();
    EXPECT_EQ(stats.MinFps(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(stats.MaxFps(), 0);
    EXPECT_EQ(stats.AverageFps(), 0);
    EXPECT_EQ(stats.WindowFps(), 0);
    EXPECT_EQ(stats.RecentFrameCount(), 0u);

    stats.AddFrame(20 * Ms, 0, 0);  // ring mean (10 + 20) / 15 ms = 2 ms
    EXPECT_EQ(stats.MinFps(), 500);
    EXPECT_EQ(stats.MaxFps(), 500);
    EXPECT_EQ(stats.AverageFps(), 50);  // running mean restarted at the reset
}

TEST(FrameStats, FiveSecondWindowKeepsTheFrameThatCrossesIt) {
    FrameStats stats;
    for (int i = 0; i < 100; ++i) stats.AddFrame(60 * Ms, 0, 0);
    // Frames start at 0, 60, ..., 4980 ms back: 84 frames, the last crossing 5000.
    EXPECT_EQ(stats.RecentFrameCount(), 84u);
    EXPECT_EQ(stats.WindowFps(), 17);  // 1000 / 60, rounded

    stats.AddFrame(510 * Ms, 0, 0);
    // 510 + 60 k <= 5000 for k up to 74: 1 + 75 frames, 5010 ms in all.
    EXPECT_EQ(stats.RecentFrameCount(), 76u);
    EXPECT_EQ(stats.WindowFps(), 15);  // 1000 / (5010 / 76) = 15.2
}

TEST(FrameStats, WindowGrowsPastItsInitialRoom) {
    FrameStats stats;
    // Frames start 0, 1, ..., 5000 ms back, and a start at exactly 5000 still counts: 5001 frames.
    for (int i = 0; i < 6000; ++i) stats.AddFrame(1 * Ms, 0, 0);
    EXPECT_EQ(stats.RecentFrameCount(), 5001u);
    EXPECT_EQ(stats.WindowFps(), 1000);
    // Starts are now 0, 2, 3, ..., 5000, one fewer. Were the new frame not read first, the count
    // would stay at 5001.
    stats.AddFrame(2 * Ms, 0, 0);  // newest first after the growth
    EXPECT_EQ(stats.RecentFrameCount(), 5000u);
}

TEST(FrameStats, StepsPerSecondFromIntervalAndStepRings) {
    FrameStats stats;
    stats.AddStep();
    stats.AddStep();
    EXPECT_EQ(stats.StepsThisFrame(), 2);
    stats.AddFrame(20 * Ms, 0, 0);
    stats.AddStepCount();
    EXPECT_EQ(stats.StepsThisFrame(), 0);
    EXPECT_FLOAT_EQ(stats.StepsPerSecond(), 100.0f);  // 2 steps in 20 ms

    // Fifteen new samples push the two-step one out, leaving one step per 20 ms. AddStepCount()
    // stores the frame's steps and zeroes the counter.
    for (int i = 0; i < 15; ++i) {
        stats.AddStep();
        stats.AddFrame(20 * Ms, 0, 0);
        stats.AddStepCount();
    }
    EXPECT_FLOAT_EQ(stats.StepsPerSecond(), 50.0f);

    for (int i = 0; i < 15; ++i) {
        stats.AddFrame(20 * Ms, 0, 0);
        stats.AddStepCount();
    }
    EXPECT_FLOAT_EQ(stats.StepsPerSecond(), 0.0f);
}

TEST(TimestampText, FormatsLocalTimeForFileNames) {
    // The text is in local time, so the zone is pinned to give the same strings on every machine.
    ASSERT_EQ(::setenv("TZ", "UTC", 1), 0);
    EXPECT_EQ(FormatTimestampText(0), "1970-01-01_00-00-00");
    EXPECT_EQ(FormatTimestampText(1'700'000'000), "2023-11-14_22-13-20");
    const std::string now = GetTimestampText();
    const std::string shape = "0000-00-00_00-00-00";
    // Fatal on a mismatch, because the loop indexes now by the length of shape.
    ASSERT_EQ(now.size(), shape.size()) << now;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // A '0' in shape stands for any digit; every other character must match exactly.
        EXPECT_EQ(shape[i] == '0', now[i] >= '0' && now[i] <= '9') << now;
        if (shape[i] != '0') {
            EXPECT_EQ(now[i], shape[i]) << now;
        }
    }
}

}  // namespace
}  // namespace mrth
