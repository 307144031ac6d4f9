/*
 * Checks how a wait on the main thread alternates between running the pump and sleeping one slice,
 * and that other threads wait without pumping. The timed tests replace the process clock with a
 * fake one, so they compare exact wake-up times and do not really sleep. The condition-variable
 * tests use real threads and a short real slice. The fixture installs a counting pump before each
 * test and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/MainThreadWait.h"
#include "testsupport/FakeClock.h"

namespace mrth {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t SliceNs = 10'000'000;

std::atomic<int> s_pumps{0};
void CountingPump() {
    s_pumps.fetch_add(1);
}

// Installs the counting pump for one test.
class MainThreadWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_pumps.store(0);
        SetMainThreadPump(&CountingPump);
    }
    void TearDown() override { SetMainThreadPump(nullptr); }
};

TEST_F(MainThreadWaitTest, PumpsBetweenSlicesUntilReady) {
    test::FakeClock clock(1'000 * SliceNs);
    ScopedProcessClock scoped(clock);
    // Readiness is checked again after each pump: the third pump satisfies the predicate, so only
    // two sleeps happen.
    EXPECT_TRUE(WaitOnMainThread([] { return s_pumps.load() >= 3; }, SliceNs));
    EXPECT_EQ(s_pumps.load(), 3);
    // The recorded sleeps are absolute wake-up times, not durations.
    EXPECT_EQ(clock.Sleeps(), (std::vector<std::uint64_t>{1'001 * SliceNs, 1'002 * SliceNs}));
}

TEST_F(MainThreadWaitTest, NeverSleepsPastTheDeadline) {
    test::FakeClock clock(0);
    ScopedProcessClock scoped(clock);
    // Two and a half slices, so the last sleep must be cut short at the deadline instead of
    // running to 3 * SliceNs.
    const std::uint64_t deadline = 2 * SliceNs + SliceNs / 2;
    EXPECT_FALSE(WaitOnMainThread([] { return false; }, SliceNs, deadline));
    EXPECT_EQ(clock.Sleeps(), (std::vector<std::uint64_t>{SliceNs, 2 * SliceNs, deadline}));
    EXPECT_EQ(s_pumps.load(), 4);  // before each sleep and once at the deadline
}

TEST_F(MainThreadWaitTest, ZeroLengthWaitStillPumpsOnce) {
    test::FakeClock clock(5 * SliceNs);
    ScopedProcessClock scoped(clock);
    // The deadline equals the current time, so the wait has expired on entry.
    EXPECT_FALSE(WaitOnMainThread([] { return false; }, SliceNs, NowNanoseconds()));
    EXPECT_EQ(s_pumps.load(), 1);
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST_F(MainThreadWaitTest, ReadyAtEntryNeitherPumpsNorSleeps) {
    test::FakeClock clock;
    ScopedProcessClock scoped(clock);
    EXPECT_TRUE(WaitOnMainThread([] { return true; }, SliceNs));
    EXPECT_EQ(s_pumps.load(), 0);
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST_F(MainThreadWaitTest, OtherThreadsWaitWithoutPumping) {
    test::FakeClock clock(0);
    ScopedProcessClock scoped(clock);
    // Starts as true, so the false checked below must come from the wait itself.
    bool result = true;
    std::thread([&] {
        result = WaitOnMainThread([] { return false; }, SliceNs, 3 * SliceNs);
    }).join();
    EXPECT_FALSE(result);
    EXPECT_EQ(s_pumps.load(), 0);
    EXPECT_EQ(clock.Sleeps().size(), 3u);
}

// The condition wait: the state guarded by the mutex and a helper that can
// only finish once the main thread has pumped.
struct Shared {
    std::mutex mutex;
    std::condition_variable condition;
    bool ready = false;
};
// The pump is a plain function without arguments, so it reaches the test's state through this
// pointer. It is set before LockingPump is installed and cleared once the wait is over.
Shared* s_shared = nullptr;
std::atomic<bool> s_pumpedUnlocked{false};

void LockingPump() {
    // A pumped task may take the waiter's mutex: the wait must not hold it.
    if (s_shared->mutex.try_lock()) {
        s_pumpedUnlocked.store(true);
        s_shared->mutex.unlock();
    }
}

TEST_F(MainThreadWaitTest, ConditionWaitReleasesTheLockToPump) {
    Shared shared;
    s_shared = &shared;
    s_pumpedUnlocked.store(false);
    SetMainThreadPump(&LockingPump);
    // The helper sets ready only after a pump got the mutex. A wait that never pumped, or pumped
    // with the lock held, would therefore not finish.
    std::thread helper([&] {
        while (!s_pumpedUnlocked.load()) std::this_thread::sleep_for(100us);
        std::lock_guard<std::mutex> guard(shared.mutex);
        shared.ready = true;
        shared.condition.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        WaitOnMainThread(
            lock, shared.condition, [&] { return shared.ready; }, 1ms);
        EXPECT_TRUE(lock.owns_lock());
        EXPECT_TRUE(shared.ready);
    }
    helper.join();
    s_shared = nullptr;
}

TEST_F(MainThreadWaitTest, ConditionWaitOffTheMainThreadIsAPlainWait) {
    Shared shared;
    std::thread waiter([&] {
        std::unique_lock<std::mutex> lock(shared.mutex);
        WaitOnMainThread(
            lock, shared.condition, [&] { return shared.ready; }, 1ms);
    });
    {
        // Works in either order: if ready is set before the waiter gets the mutex, its predicate
        // already holds and the missed notification does not matter.
        std::lock_guard<std::mutex> guard(shared.mutex);
        shared.ready = true;
        shared.condition.notify_all();
    }
    waiter.join();
    EXPECT_EQ(s_pumps.load(), 0);
}

}  // namespace
}  // namespace mrth
