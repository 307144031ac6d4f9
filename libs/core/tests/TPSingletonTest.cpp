/*
 * Exercises the worker pool from range splitting to teardown. Jobs go in either as stealable work
 * through Enqueue and SubmitTask or as one copy per worker through PostToEachWorker, and results
 * come back through futures. Event objects hold workers still so that queue states can be checked
 * without guessing at timing. The stress tests at the end repeat post-and-wait cycles to expose
 * lost wake-ups.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Event.h"
#include "core/TPSingleton.h"
#include "core/Thread.h"
#include "core/ThreadRecord.h"
#include "heap/ThreadHeap.h"

namespace mrth {
namespace {

TEST(TPSingleton, SplitRangeGivesOneRangePerWorker) {
    TPSingleton pool(4);
    struct Case {
        std::uint64_t count;
        std::vector<IndexRange> ranges;
    };
    // The remainder is spread over the first ranges: 10 items on 4 workers is 2 each with 2 left
    // over, giving sizes 3, 3, 2, 2. With fewer items than workers there are fewer ranges, none of
    // them empty.
    const Case cases[] = {
        {10, {{0, 3}, {3, 6}, {6, 8}, {8, 10}}},
        {3, {{0, 1}, {1, 2}, {2, 3}}},
        {0, {}},
        {8, {{0, 2}, {2, 4}, {4, 6}, {6, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items");
        const IndexRangeList ranges = pool.SplitRange(c.count);
        EXPECT_EQ(std::vector<IndexRange>(ranges.begin(), ranges.end()), c.ranges);
    }
}

TEST(TPSingleton, WorkerCountIsAtLeastOne) {
    struct Case {
        unsigned hardware, limit, workers;
    };
    // The hardware count is capped by the limit and raised to 1 when it is 0, which is what the
    // standard library reports when it cannot tell.
    const Case cases[] = {{0, 4, 1}, {2, 4, 2}, {8, 4, 4}, {32, 16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hardware << " hardware threads");
        EXPECT_EQ(TPSingleton::WorkerCountFor(c.hardware, c.limit), c.workers);
    }
    // Asking for no workers still gives one, or the job below would wait forever.
    TPSingleton pool(0);
    EXPECT_EQ(pool.WorkerCount(), 1u);
    EXPECT_EQ(pool.Enqueue([] { return 5; }).get(), 5);
}

TEST(TPSingleton, WorkersAreNamedAndHaveThreadHeaps) {
    TPSingleton pool(2);
    for (unsigned i = 0; i < pool.WorkerCount(); ++i) {
        // Linux lists each thread's name under its kernel thread id, so WorkerThreadId has to
        // return that id. Names are cut at 15 characters; "TPSingleton-0" has 13.
        std::ifstream comm("/proc/self/task/" + std::to_string(pool.WorkerThreadId(i)) + "/comm");
        std::string name;
        std::getline(comm, name);
        EXPECT_EQ(name, "TPSingleton-" + std::to_string(i));
    }
    // The count is taken inside the job so that it is read on the worker and not on the test's
    // thread.
    auto pools = pool.PostToEachWorker([] { return ThreadPoolCount(); }, "test");
    for (auto& count : pools) EXPECT_EQ(count.get(), 9u);
}

TEST(TPSingleton, EnqueuedJobsAllRunAndReportResults) {
    TPSingleton pool(4);
    std::vector<std::future<int>> futures;
    for (int i = 0; i < 8; ++i) futures.push_back(pool.Enqueue([i] { return i * i; }));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(futures[i].get(), i * i);

    // An exception leaves the job through its future and get rethrows it; the pool goes on to run
    // the next job.
    auto failing = pool.Enqueue([]() -> int { throw std::runtime_error("job failed"); });
    EXPECT_THROW(failing.get(), std::runtime_error);
    // Move-only state travels with the job.
    auto owned = std::make_unique<int>(41);
    EXPECT_EQ(pool.SubmitTask("test", [p = std::move(owned)] { return *p + 1; }).get(), 42);
}

// Worker 0 is kept busy; per-worker jobs for the others finish, and worker
// 0's copy waits for worker 0 instead of being taken by an idle worker.
TEST(TPSingleton, PerWorkerJobRunsOnItsOwnWorkerEvenWhenBusy) {
    TPSingleton pool(4);
    Event release;
    const std::uint64_t busyId = pool.WorkerThreadId(0);
    auto holds = pool.PostToEachWorker(
        [&release, busyId] {
            if (CurrentThreadId() == busyId) release.Wait();
        },
        "hold worker 0");
    // Once these return, workers 1 to 3 have finished their copies. Waiting for holds[0] here
    // would hang, since release is not set yet.
    for (unsigned i = 1; i < 4; ++i) holds[i].get();

    auto ids = pool.PostToEachWorker([] { return CurrentThreadId(); }, "where");
    // Stealable jobs still get done by the idle workers meanwhile.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pool.Enqueue([i] { return i; }).get(), i);
    for (unsigned i = 1; i < 4; ++i) EXPECT_EQ(ids[i].get(), pool.WorkerThreadId(i));
    // The other workers have just finished 20 stealable jobs, so a copy they were able to take
    // would be done by now.
    EXPECT_EQ(ids[0].wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    release.Set();
    holds[0].get();
    EXPECT_EQ(ids[0].get(), busyId);
}

TEST(TPSingleton, TeardownRunsQueuedJobsAndRefusesNewOnes) {
    TPSingleton pool(1);
    Event release;
    auto blocker = pool.Enqueue([&release] { release.Wait(); });
    std::atomic<int> ran{0};
    std::vector<std::future<void>> queued;
    // The only worker is blocked, so these jobs are still queued when the teardown begins.
    for (int i = 0; i < 50; ++i) queued.push_back(pool.Enqueue([&ran] { ran.fetch_add(1); }));
    auto eachWorker = pool.PostToEachWorker([&ran] { ran.fetch_add(100); }, "before teardown");

    Thread teardown;
    // Shutdown waits for the worker, which waits for release. Called on this thread it would block
    // before release.Set is reached.
    ASSERT_TRUE(teardown.Start("teardown", [&pool] { pool.Shutdown(); }));
    while (!pool.IsStopping()) std::this_thread::yield();

    // A refused job still returns a future, whose promise is dropped, so get throws instead of
    // hanging.
    auto refused = pool.Enqueue([] { return 1; });
    auto refusedEach = pool.PostToEachWorker([] { return 2; }, "after teardown");
    try {
        refused.get();
        ADD_FAILURE() << "a job was queued after the teardown began";
    } catch (const std::future_error& error) {
        EXPECT_EQ(error.code(), std::future_errc::broken_promise);
    }
    ASSERT_EQ(refusedEach.size(), 1u);
    EXPECT_THROW(refusedEach[0].get(), std::future_error);

    release.Set();
    ASSERT_TRUE(teardown.Join());
    // 50 jobs add 1 and the one per-worker job adds 100. Checked before the futures are waited
    // for, so Shutdown itself must have let the queue run dry.
    EXPECT_EQ(ran.load(), 150);
    for (auto& future : queued) future.get();
    eachWorker[0].get();
    blocker.get();
    pool.Shutdown();  // again: nothing to do
}

TEST(TPSingleton, PublishedPoolIsCreatedOnceAndDestroyed) {
    ASSERT_EQ(TPSingleton::Current(), nullptr);
    TPSingleton& created = TPSingleton::Create(2);
    // With a pool already published, Create returns it and ignores the new count: the pool keeps
    // its 2 workers.
    EXPECT_EQ(&TPSingleton::Create(3), &created);
    EXPECT_EQ(&TPSingleton::Instance(), &created);
    EXPECT_EQ(created.WorkerCount(), 2u);
    EXPECT_EQ(created.Enqueue([] { return 7; }).get(), 7);
    TPSingleton::Destroy();
    EXPECT_EQ(TPSingleton::Current(), nullptr);
    TPSingleton::Destroy();

    // With no pool published, Instance makes one.
    TPSingleton& instance = TPSingleton::Instance();
    EXPECT_GE(instance.WorkerCount(), 1u);
    EXPECT_LE(instance.WorkerCount(), TPSingleton::InstanceWorkerLimit);
    TPSingleton::Destroy();
}

// A lost wake-up leaves a waited-for job sitting in its queue: the test then
// hangs until the CTest timeout.
class TPSingletonWakeStress : public testing::TestWithParam<unsigned> {};

// Each job is waited for before the next is posted, so a post can arrive just as a worker goes to
// sleep.
TEST_P(TPSingletonWakeStress, EnqueueAndWaitNeverStalls) {
    TPSingleton pool(GetParam());
    constexpr int Cycles = 100000;
    std::uint64_t sum = 0;
    for (int i = 0; i < Cycles; ++i)
        sum += static_cast<std::uint64_t>(pool.Enqueue([i] { return i; }).get());
    // The sum is 4999950000, beyond 32 bits, so the product is formed in 64 bits.
    EXPECT_EQ(sum, std::uint64_t{Cycles} * (Cycles - 1) / 2);
}

TEST_P(TPSingletonWakeStress, WaitedFanOutRoundsNeverStall) {
    TPSingleton pool(GetParam());
    constexpr int Rounds = 20000;
    std::atomic<std::uint64_t> runs{0};
    for (int i = 0; i < Rounds; ++i) {
        auto futures = pool.PostToEachWorker([&runs] { runs.fetch_add(1); }, "round");
        for (auto& future : futures) future.get();
    }
    EXPECT_EQ(runs.load(), std::uint64_t{Rounds} * GetParam());
}

// With one worker, no other can pick up a job whose wake-up was lost.
INSTANTIATE_TEST_SUITE_P(Workers, TPSingletonWakeStress, testing::Values(1u, 4u));

}  // namespace
}  // namespace mrth
