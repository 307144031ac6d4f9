/*
 * Checks that work handed over from other threads runs on the main thread, once and in order. The
 * test's own thread plays the main thread: it drains the queue while helper threads push tasks. A
 * task given on the main thread runs at once, so tests that need a queued one start a thread to
 * push it. Results are mostly plain variables, which works because only tasks on the draining
 * thread write them.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/ThreadRecord.h"
#include "platform/Application.h"
#include "platform/MainThreadTaskQueue.h"

namespace mrth {
namespace {

// The smallest concrete application; it counts frames so a test can tell that Update() reached
// OnFrame().
class TestApplication final : public Application {
public:
    void OnFrame() override { ++frames; }
    int frames = 0;
};

// Drains on the calling (main) thread until done() holds.
template <typename Done>
void DrainUntil(Application& application, Done done) {
    while (!done()) {
        application.DrainMainThreadQueue();
        std::this_thread::yield();
    }
    // done() may turn true just after a drain that missed the last tasks. Producers count
    // themselves done only after their final push, so one more drain gets everything.
    application.DrainMainThreadQueue();
}

TEST(MainThreadTask, KeepsSmallCapturesInlineAndBoxesLargeOnes) {
    struct Small {
        std::array<char, MainThreadTask::InlineBytes> bytes;
        void operator()(Application&) {}
    };
    struct Large {
        std::array<char, MainThreadTask::InlineBytes + 1> bytes;
        void operator()(Application&) {}
    };
    // Char arrays need no special alignment, so size alone decides: exactly InlineBytes fits, one
    // byte more does not.
    static_assert(MainThreadTask::FitsInline<Small>());
    static_assert(!MainThreadTask::FitsInline<Large>());

    TestApplication application;
    std::array<char, 512> big{};
    // The last byte is the one checked, so a capture cut short by the move would show.
    big[511] = 'x';
    char seen = 0;
    MainThreadTask task([big, &seen](Application&) { seen = big[511]; });
    MainThreadTask moved(std::move(task));
    // Moving must leave the source empty, so that the captured state has one owner.
    EXPECT_FALSE(task);
    moved(application);
    EXPECT_EQ(seen, 'x');
}

TEST(MainThreadQueue, FourProducersRunOnceInOrderOnTheMainThread) {
    constexpr int Producers = 4;
    constexpr int TasksEach = 5000;
    TestApplication application;
    // Written only by tasks, which all run on this thread.
    std::array<int, Producers> nextExpected{};
    int outOfOrder = 0;
    int offMainThread = 0;
    int ran = 0;
    std::atomic<int> producersDone{0};

    std::vector<std::thread> producers;
    for (int p = 0; p < Producers; ++p) {
        // p is captured by value because the loop changes it while the thread runs; the task below
        // copies p and i for the same reason.
        producers.emplace_back([&, p] {
            for (int i = 0; i < TasksEach; ++i) {
                application.RunOnMainThread([&, p, i](Application&) {
                    if (!IsMainThread()) ++offMainThread;
                    // Order is tracked per producer, as nothing fixes the order between them. If
                    // task 7 came straight after task 5, the expected value would be 6 and the
                    // mismatch would count.
                    if (nextExpected[p] != i) ++outOfOrder;
                    nextExpected[p] = i + 1;
                    ++ran;
                });
            }
            producersDone.fetch_add(1);
        });
    }
    DrainUntil(application, [&] { return producersDone.load() == Producers; });
    // Joined only after draining; the tasks refer to locals of this test, so none may be left
    // over.
    for (std::thread& producer : producers) producer.join();

    EXPECT_EQ(ran, Producers * TasksEach);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(offMainThread, 0);
    for (int p = 0; p < Producers; ++p) EXPECT_EQ(nextExpected[p], TasksEach);
}

TEST(MainThreadQueue, OnTheMainThreadATaskRunsAtOnce) {
    TestApplication application;
    bool ran = false;
    application.RunOnMainThread([&](Application& app) { ran = &app == &application; });
    EXPECT_TRUE(ran);
    int waited = 0;
    // Nobody else drains here, so waiting on a queued task would never end; the call has to run it
    // directly.
    application.RunOnMainThreadAndWait([&](Application&) { ++waited; });
    EXPECT_EQ(waited, 1);
}

TEST(MainThreadQueue, TaskQueuedDuringADrainRunsInTheSameDrain) {
    TestApplication application;
    std::vector<std::string> order;
    std::thread([&] {
        application.RunOnMainThread([&](Application& app) {
            order.push_back("first");
            // Queued from another thread while this drain is running.
            std::thread([&] {
                // The join makes sure this task is queued before the first one returns. A drain
                // that kept producers out while running a task would hang here.
                app.RunOnMainThread([&](Application&) { order.push_back("second"); });
            }).join();
        });
    }).join();
    application.DrainMainThreadQueue();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST(MainThreadQueue, TasksQueuedBeforeTheFirstUpdateRunAfterTheThreadIsNamed) {
    // Gives the thread another name first, so that "Main" can only come from Update().
    SetCurrentThreadName("test runner");
    TestApplication application;
    std::string nameSeen;
    std::thread([&] {
        application.RunOnMainThread([&](Application&) {
            const char* name = CurrentThreadName();
            nameSeen = name != nullptr ? name : "";
        });
    }).join();
    // The push has finished but nothing has drained yet, so the task cannot have run.
    EXPECT_TRUE(nameSeen.empty());
    application.Update(0.0f);
    EXPECT_EQ(nameSeen, "Main");
    EXPECT_EQ(application.frames, 1);
}

TEST(MainThreadQueue, TasksLeftAtDestructionAreDestroyedUnrun) {
    auto token = std::make_shared<int>(0);
    int ran = 0;
    {
        TestApplication application;
        std::thread([&] {
            // More than the queue's inner nodes, so heap nodes are left too.
            for (int i = 0; i < 6; ++i) {
                application.RunOnMainThread([token, &ran](Application&) { ++ran; });
            }
        }).join();
        // One reference here and one in each of the six queued tasks. Back at 1 after the block
        // means every capture was destroyed.
        EXPECT_EQ(token.use_count(), 7);
    }
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(token.use_count(), 1);
}

TEST(MainThreadQueue, RunAndWaitFromOtherThreadsTenThousandTimes) {
    // The handshake lives on each caller's stack and is gone as soon as the
    // caller returns; a wake after the flag is seen would touch a dead frame.
    constexpr int Callers = 2;
    constexpr int CallsEach = 5000;
    TestApplication application;
    int ran = 0;  // main thread only
    std::atomic<int> mismatches{0};
    std::atomic<int> callersDone{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < Callers; ++c) {
        callers.emplace_back([&] {
            for (int i = 0; i < CallsEach; ++i) {
                // Both locals are captured by reference and die with this iteration, so the call
                // must not return before the task has finished. done is a plain bool: the wait
                // itself has to make the task's write visible here.
                bool done = false;
                auto moveOnly = std::make_unique<int>(i);
                application.RunOnMainThreadAndWait([&done, &moveOnly, &ran](Application&) {
                    ++ran;
                    done = *moveOnly >= 0;
                });
                if (!done) mismatches.fetch_add(1);
            }
            callersDone.fetch_add(1);
        });
    }
    // Callers block until their task runs, so this loop has to keep draining for them to make
    // progress.
    DrainUntil(application, [&] { return callersDone.load() == Callers; });
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(ran, Callers * CallsEach);
    EXPECT_EQ(mismatches.load(), 0);
}

// Bursts far past the inner nodes, from several threads, drained while they
// are queued: reused nodes carry every task once, in each producer's order,
// with its captured values intact.
TEST(MainThreadQueue, StressBurstsThroughReusedNodes) {
    constexpr int Producers = 4;
    constexpr int Bursts = 200;
    constexpr int BurstTasks = 40;
    TestApplication application;
    // Used directly, without the application's shortcut for the main thread; the application is
    // only the argument passed to each task.
    MainThreadTaskQueue queue;
    std::array<int, Producers> next{};
    std::atomic<int> bad{0};
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < Producers; ++p) {
        producers.emplace_back([&, p] {
            for (int b = 0; b < Bursts; ++b) {
                for (int i = 0; i < BurstTasks; ++i) {
                    // Numbers a producer's tasks without gaps: burst 2, task 5 is 2 * 40 + 5 = 85.
                    const int sequence = b * BurstTasks + i;
                    std::array<std::uint64_t, 6> check{};
                    // Sequence 85 of producer 1 gives 85 * 7 + 1 = 596. As p stays below 7, no two
                    // tasks share a value, so a capture mixed up with another task's is noticed.
                    check.fill(static_cast<std::uint64_t>(sequence) * 7 + p);
                    queue.Push([&, p, sequence, check](Application&) {
                        for (const std::uint64_t value : check) {
                            if (value != static_cast<std::uint64_t>(sequence) * 7 + p) ++bad;
                        }
                        if (next[p] != sequence) ++bad;
                        next[p] = sequence + 1;
                    });
                }
                // Yields now and then so that pushes and drains interleave differently.
                if (b % 16 == 0) std::this_thread::yield();
            }
            ++done;
        });
    }
    while (done.load() < Producers) queue.Drain(application);
    for (std::thread& producer : producers) producer.join();
    // Picks up tasks pushed between the loop's last drain and the final ++done.
    queue.Drain(application);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(bad.load(), 0);
    // 200 bursts of 40 make 8000 tasks, so a lost task at the end of a sequence shows here.
    for (int p = 0; p < Producers; ++p) EXPECT_EQ(next[p], Bursts * BurstTasks) << "producer " << p;
}

}  // namespace
}  // namespace mrth
