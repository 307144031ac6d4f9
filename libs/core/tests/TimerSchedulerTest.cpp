/*
 * Checks the timer table's ticking rules and the monotonic millisecond clock against a fake
 * process clock, so that no test depends on real time. The scheduler tests share a fixture, move
 * its clock by hand and treat each RunDue call as one tick, with the callbacks counting or logging
 * their own runs. The clock tests step the source back, restart it, and read it from several
 * threads while it moves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/MonotonicTime.h"
#include "core/TimerScheduler.h"
#include "testsupport/FakeClock.h"

namespace mrth {
namespace {

// Built in declaration order and torn down in reverse: the clock must exist before it is installed
// and outlive the scheduler that is used under it. The 100 is the first id handed out.
class TimerSchedulerTest : public testing::Test {
protected:
    test::FakeClock m_clock;
    ScopedProcessClock m_installed{m_clock};
    TimerScheduler m_timers{100};
};

TEST_F(TimerSchedulerTest, IntervalZeroRunsEveryTickAndFalseRemoves) {
    int runs = 0;
    const auto id = m_timers.Add([&] { return ++runs < 3; }, 0);
    EXPECT_EQ(id, 100u);
    // Five ticks but three runs: the callback returns true at 1 and 2, false at 3, and the last
    // two ticks find no timer.
    for (int tick = 0; tick < 5; ++tick) m_timers.RunDue();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(m_timers.Count(), 0u);
    EXPECT_FALSE(m_timers.Remove(id));
    // The ended timer's id is not handed out again: the next one is 101, not 100.
    EXPECT_EQ(m_timers.Add([] { return true; }, 0), 101u);
}

TEST_F(TimerSchedulerTest, IntervalCountsFromTheTickThatRan) {
    std::vector<std::uint64_t> ranAt;
    m_timers.Add(
        [&] {
            ranAt.push_back(m_clock.NowNanoseconds() / 1'000'000);
            return true;
        },
        1000);
    const std::uint64_t start = m_clock.NowNanoseconds() / 1'000'000;
    // The ticks fall at 999, 1000, 1020, 2010, 2210 and 3010 ms after the start; those at 999,
    // 1020 and 2210 come too early to run anything.
    for (const int step : {999, 1, 20, 990, 200, 800}) {
        m_clock.AdvanceMilliseconds(static_cast<std::uint64_t>(step));
        m_timers.RunDue();
    }
    // Due at 1000; ran at 1000; next due 2000, which a late tick at 2010
    // meets once (no catch-up), then due 3010.
    EXPECT_EQ(ranAt, (std::vector<std::uint64_t>{start + 1000, start + 2010, start + 3010}));
}

TEST_F(TimerSchedulerTest, ReRegisteringAnIdReplacesForGood) {
    int oldRuns = 0;
    int newRuns = 0;
    m_timers.Add(
        [&] {
            ++oldRuns;
            return true;
        },
        0, 6);
    m_timers.Add(
        [&] {
            ++newRuns;
            return true;
        },
        0, 6);
    EXPECT_EQ(m_timers.Count(), 1u);
    for (int tick = 0; tick < 3; ++tick) m_timers.RunDue();
    EXPECT_EQ(oldRuns, 0);
    EXPECT_EQ(newRuns, 3);
}

TEST_F(TimerSchedulerTest, CallbacksMayChangeTheTable) {
    std::vector<std::string> log;
    // Captured by reference because an id exists only once Add has returned; both are filled in
    // before the first tick runs a callback.
    std::uint64_t victim = 0;
    std::uint64_t self = 0;
    // One callback removes the other, whichever the walk meets first, and
    // adds a new timer; another removes and re-adds itself.
    const auto killer = m_timers.Add(
        [&] {
            log.push_back("killer");
            m_timers.Remove(victim);
            m_timers.Add(
                [&] {
                    log.push_back("added");
                    return false;
                },
                0);
            return false;
        },
        0);
    victim = m_timers.Add(
        [&] {
            log.push_back("victim");
            m_timers.Remove(killer);
            return true;
        },
        0);
    self = m_timers.Add(
        [&] {
            log.push_back("self");
            m_timers.Add(
                [&] {
                    log.push_back("self again");
                    return false;
                },
                0, self);
            return true;  // must not keep or re-time the timer that replaced it
        },
        0);

    m_timers.RunDue();
    // Exactly one of killer and victim ran; nothing added this tick ran.
    const auto count = [&](const char* name) { return std::count(log.begin(), log.end(), name); };
    EXPECT_EQ(count("killer") + count("victim"), 1);
    EXPECT_EQ(count("self"), 1);
    EXPECT_EQ(count("added") + count("self again"), 0);

    // "added" and "victim" are not checked on this tick, since whether they are still there
    // depends on which of the pair ran first.
    log.clear();
    m_timers.RunDue();
    EXPECT_EQ(count("self again"), 1);
    EXPECT_EQ(count("self"), 0);
}

TEST_F(TimerSchedulerTest, EmptyCallbackIsDroppedNotCalled) {
    m_timers.Add(TimerScheduler::Callback{}, 0);
    m_timers.RunDue();
    EXPECT_EQ(m_timers.Count(), 0u);
}

TEST(MonotonicTime, StepBackIsAbsorbed) {
    test::FakeClock clock(50'000'000'000);
    ScopedProcessClock installed(clock);
    const std::uint64_t before = GetMonotonicTimeMs();
    // The source drops from 50000 to 49995 ms. The reading holds, and the next 7 ms count in full,
    // giving before + 7 and not before + 2.
    clock.Set(clock.NowNanoseconds() - 5'000'000);
    EXPECT_EQ(GetMonotonicTimeMs(), before);
    clock.AdvanceMilliseconds(7);
    EXPECT_EQ(GetMonotonicTimeMs(), before + 7);
}

TEST(MonotonicTime, ARestartReadsTheClockAsItStands) {
    test::FakeClock clock(120'000'000'000);
    ScopedProcessClock installed(clock);
    (void)GetMonotonicTimeMs();
    // Going from 120000 down to 7 would count as a step back without the restart. The last value
    // is 4294967295, so the 3 ms added after it cross the 32-bit limit.
    for (const std::uint64_t ms : {std::uint64_t{120'000}, std::uint64_t{7}, (std::uint64_t{1} << 32) - 1}) {
        clock.Set(ms * 1'000'000);
        RestartMonotonicTime();
        EXPECT_EQ(GetMonotonicTimeMs(), ms);
        clock.AdvanceMilliseconds(3);
        EXPECT_EQ(GetMonotonicTimeMs(), ms + 3);
    }
}

TEST(MonotonicTime, NeverDecreasesAcrossThreads) {
    test::FakeClock clock(90'000'000'000);
    ScopedProcessClock installed(clock);
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::uint64_t last = 0;
            for (int i = 0; i < 2000; ++i) {
                // Reading and setting are two calls, so an advance by thread 1 in between can be
                // lost. That only makes the step back larger, and the test asks just that no
                // thread sees its own readings fall.
                if (t == 0 && i % 50 == 0) clock.Set(clock.NowNanoseconds() - 3'000'000);
                if (t == 1) clock.AdvanceMilliseconds(1);
                const std::uint64_t now = GetMonotonicTimeMs();
                if (now < last) failed = true;
                last = now;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(failed);
}

}  // namespace
}  // namespace mrth
