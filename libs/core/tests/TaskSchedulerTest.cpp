/*
 * Runs worker tasks on real threads and checks how posts, timed updates, stops and replies
 * interleave. A test starts a RecordingTask through a TaskScheduler, posts jobs to it and polls
 * the task's records until the expected work has shown up. Replies take the other direction: the
 * task thread posts them to the scheduler, and they reach OnCompletion on whichever thread drains
 * them. Records shared between the task thread and the test are guarded by the task's mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/TaskScheduler.h"
#include "core/Thread.h"
#include "core/ThreadRecord.h"
#include "core/WorkerTask.h"
#include "testsupport/FakeClock.h"

namespace mrth {
namespace {

// A message with a read position, as the program's buffers have.
struct TestJob {
    int value = 0;
    // Starts away from 0 so that a job handed over without being rewound is noticed.
    std::size_t position = 7;
};

}  // namespace

// A specialization must stand in a namespace that encloses its template, so the unnamed namespace
// is closed around it. It also has to come before RecordingTask, whose base class instantiates
// WorkerTask<TestJob>.
template <>
struct TaskJobTraits<TestJob> {
    static void Rewind(TestJob& job) { job.position = 0; }
};

namespace {

// Keeps a record of each call the worker makes. ProcessJob and Update append on the task's thread
// while the test thread reads, so both sides lock m_mutex.
class RecordingTask : public WorkerTask<TestJob> {
public:
    struct Processed {
        int value;
        std::size_t position;
    };
    struct Updated {
        float seconds;
        std::uint64_t now;
    };
    struct Completed {
        int value;
        std::uint64_t thread;
    };

    explicit RecordingTask(Priority priority = Priority::Normal) : WorkerTask(priority) {}

    // Returns a copy made under the lock, so the caller can walk it while the task thread goes on
    // appending.
    std::vector<Processed> processed() const {
        std::lock_guard lock(m_mutex);
        return m_processed;
    }
    std::vector<Updated> updates() const {
        std::lock_guard lock(m_mutex);
        return m_updates;
    }
    // Gives polling loops the count without copying a list that grows with each pass.
    std::size_t updateCount() const {
        std::lock_guard lock(m_mutex);
        return m_updates.size();
    }
    // Read without the mutex: OnCompletion runs on the draining thread, which in these tests is
    // also the thread that calls this.
    std::vector<Completed> completed() const { return m_completed; }

    // Run on the task's thread inside ProcessJob.
    std::function<void(RecordingTask&, const TestJob&)> onJob;

protected:
    void ProcessJob(const JobPtr& job) override {
        {
            std::lock_guard lock(m_mutex);
            m_processed.push_back({job->value, job->position});
        }
        // Called with the mutex released, because a callback that used processed() or updates()
        // would otherwise deadlock. onJob itself is read without a lock, so it must be set before
        // StartTask.
        if (onJob) onJob(*this, *job);
    }
    void Update(float seconds, std::uint64_t now) override {
        std::lock_guard lock(m_mutex);
        m_updates.push_back({seconds, now});
    }
    void OnCompletion(const JobPtr& reply) override {
        // The thread id is kept to show where the reply was handled.
        m_completed.push_back({reply->value, CurrentThreadId()});
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Processed> m_processed;
    std::vector<Updated> m_updates;
    std::vector<Completed> m_completed;
};

std::shared_ptr<TestJob> MakeJob(int value) {
    auto job = std::make_shared<TestJob>();
    job->value = value;
    return job;
}

// Polls until done() holds; the CTest timeout ends a test that never gets there.
void WaitUntil(const std::function<bool()>& done) {
    while (!done()) std::this_thread::yield();
}

TEST(WorkerTask, EachPostIsProcessedOnceInOrderFromPositionZero) {
    TaskScheduler scheduler;
    auto task = std::make_shared<RecordingTask>();
    ASSERT_TRUE(scheduler.StartTask("recording task", task));
    EXPECT_EQ(task->Name(), "recording task");
    EXPECT_NE(task->Id(), 0u);
    constexpr int Jobs = 1000;
    for (int i = 0; i < Jobs; ++i) task->Post(MakeJob(i));
    // Waiting for all jobs before Stop keeps the checks below independent of what happens to jobs
    // still queued at a stop.
    WaitUntil([&] { return task->processed().size() == Jobs; });
    task->Stop();
    EXPECT_TRUE(task->IsFinished());

    const auto processed = task->processed();
    ASSERT_EQ(processed.size(), std::size_t{Jobs});
    for (int i = 0; i < Jobs; ++i) {
        EXPECT_EQ(processed[i].value, i);
        // MakeJob leaves the position at 7, so 0 shows that the job was rewound before ProcessJob
        // saw it.
        EXPECT_EQ(processed[i].position, 0u);
    }
    // No tick interval: no update ever.
    EXPECT_EQ(task->updateCount(), 0u);
}

// With the wait tested under the job mutex and an atomic stop, neither a
// post nor a stop can slip between the test and the wait. A missed wake
// leaves a waited-for job unprocessed or Stop's join hanging (the timeout).
TEST(WorkerTask, PostsAndStopsAreNeverMissed) {
    TaskScheduler scheduler;
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE(round);
        auto task = std::make_shared<RecordingTask>();
        ASSERT_TRUE(scheduler.StartTask("racing task", task));
        // The 600 rounds give each kind of race 200 tries.
        switch (round % 3) {
            case 0:  // a stop as the thread starts waiting
                break;
            case 1: {  // single posts, each waited for
                for (int i = 1; i <= 20; ++i) {
                    task->Post(MakeJob(i));
                    WaitUntil(
                        [&] { return task->processed().size() == static_cast<std::size_t>(i); });
                }
                break;
            }
            default: {  // posts racing the stop
                std::atomic<bool> posting{true};
                Thread poster;
                ASSERT_TRUE(poster.Start("poster", [&] {
                    for (int i = 0; posting.load(); ++i) task->Post(MakeJob(i));
                }));
                std::this_thread::yield();
                task->Stop();
                // Cleared only after Stop has returned, so the poster keeps posting through the
                // whole stop and also to a task that has already ended.
                posting.store(false);
                ASSERT_TRUE(poster.Join());
                break;
            }
        }
        // In the racing case this is a second Stop, which must return without waiting on a thread
        // that is gone.
        task->Stop();
        EXPECT_TRUE(task->IsFinished());
        EXPECT_TRUE(scheduler.RemoveTask(task->Id()));
    }
    EXPECT_EQ(scheduler.TaskCount(), 0u);
}

TEST(WorkerTask, ZeroIntervalUpdatesOnEveryPassWithoutBlocking) {
    TaskScheduler scheduler;
    auto task = std::make_shared<RecordingTask>(WorkerTaskBase::Priority::TimeCritical);
    task->SetTickInterval(0);
    ASSERT_TRUE(scheduler.StartTask("busy task", task));
    // Nothing has been posted yet, so these updates come from passes that do not wait for a job.
    WaitUntil([&] { return task->updateCount() >= 1000; });
    // A task busy with updates must still pick up its jobs between them.
    task->Post(MakeJob(1));
    WaitUntil([&] { return task->processed().size() == 1; });
    task->Stop();
}

TEST(WorkerTask, TimedUpdatesKeepComingUnderAStreamOfPosts) {
    test::FakeClock clock;
    // Installed before the task starts and declared before the scheduler, so the fake clock is in
    // place for as long as the scheduler exists.
    ScopedProcessClock useClock(clock);
    TaskScheduler scheduler;
    auto task = std::make_shared<RecordingTask>();
    task->SetTickInterval(20);
    ASSERT_TRUE(scheduler.StartTask("timed task", task));
    constexpr int Posts = 100;  // 5 ms apart: 500 ms of clock time
    for (int i = 1; i <= Posts; ++i) {
        // Time moves only here, and each step waits for its job. The clock therefore cannot run
        // ahead of the task thread, and a post arrives every 5 ms, well inside the 20 ms interval.
        // A task that restarted its wait at each post would never update.
        clock.AdvanceMilliseconds(5);
        task->Post(MakeJob(i));
        WaitUntil([&] { return task->processed().size() == static_cast<std::size_t>(i); });
    }
    task->Stop();

    const auto updates = task->updates();
    // 500 ms at 20 ms apart makes about 25 updates; asking for 20 leaves room for some that come
    // late.
    ASSERT_GE(updates.size(), 20u);
    // The first update measures from the clock's origin.
    EXPECT_FLOAT_EQ(updates[0].seconds,
                    static_cast<float>(static_cast<double>(updates[0].now) * 1e-9));
    for (std::size_t i = 1; i < updates.size(); ++i) {
        SCOPED_TRACE(i);
        const std::uint64_t gap = updates[i].now - updates[i - 1].now;
        // Times are in nanoseconds, so 20 ms is 20,000,000. The seconds given to Update must be
        // this same gap: 20,000,000 ns is passed as 0.02.
        EXPECT_GE(gap, 20'000'000u);
        EXPECT_FLOAT_EQ(updates[i].seconds, static_cast<float>(static_cast<double>(gap) * 1e-9));
    }
}

TEST(WorkerTask, JobMayStartTheTaskTicking) {
    TaskScheduler scheduler;
    auto task = std::make_shared<RecordingTask>();
    // The task starts without an interval and so waits for posts alone. The interval set from
    // inside its first job has to take effect with no second post to wake it.
    task->onJob = [](RecordingTask& self, const TestJob&) { self.SetTickInterval(1); };
    ASSERT_TRUE(scheduler.StartTask("starts ticking", task));
    task->Post(MakeJob(1));
    WaitUntil([&] { return task->updateCount() >= 3; });
    task->Stop();
}

// There is no thread to end, so Stop must return at once. The task then counts as asked to stop
// but not as finished, because finished means that a thread has run and ended.
TEST(WorkerTask, StopBeforeStartOnlySetsTheFlag) {
    RecordingTask task;
    task.Stop();
    EXPECT_TRUE(task.IsStopRequested());
    EXPECT_FALSE(task.IsStarted());
    EXPECT_FALSE(task.IsFinished());
    EXPECT_EQ(task.Id(), 0u);
}

TEST(TaskScheduler, RepliesAreDrainedInOrderOnTheDrainingThread) {
    TaskScheduler scheduler;
    auto first = std::make_shared<RecordingTask>();
    auto second = std::make_shared<RecordingTask>();
    // Each job posts a reply through the scheduler from the task's thread.
    const auto reply = [](RecordingTask& self, const TestJob& job) {
        self.PostToScheduler(MakeJob(job.value * 10));
    };
    first->onJob = reply;
    second->onJob = reply;
    ASSERT_TRUE(scheduler.StartTask("first", first));
    ASSERT_TRUE(scheduler.StartTask("second", second));
    for (int i = 1; i <= 3; ++i) {
        first->Post(MakeJob(i));
        second->Post(MakeJob(100 + i));
    }
    // Two tasks answer three jobs each. All six replies have to be queued before the stops, or the
    // counts below would vary.
    WaitUntil([&] { return scheduler.PostedCount() == 6; });
    first->Stop();
    second->Stop();

    // Draining for one task takes only its replies and leaves the other three queued; draining
    // without a task takes what remains.
    EXPECT_EQ(scheduler.DrainPostedJobs(first.get()), 3u);
    EXPECT_EQ(scheduler.PostedCount(), 3u);
    EXPECT_EQ(scheduler.DrainPostedJobs(), 3u);
    EXPECT_EQ(scheduler.DrainPostedJobs(), 0u);
    const std::uint64_t here = CurrentThreadId();
    const auto firstReplies = first->completed();
    const auto secondReplies = second->completed();
    ASSERT_EQ(firstReplies.size(), 3u);
    ASSERT_EQ(secondReplies.size(), 3u);
    // Each reply is ten times its job: 10, 20, 30 for the first task and 1010, 1020, 1030 for the
    // second. The order of posting holds within a task; nothing is checked about the order between
    // the two.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(firstReplies[i].value, (i + 1) * 10);
        EXPECT_EQ(secondReplies[i].value, (101 + i) * 10);
        EXPECT_EQ(firstReplies[i].thread, here);
    }
}

TEST(TaskScheduler, ListsTasksByIdAndDropsFinishedOnesAtTheNextStart) {
    TaskScheduler scheduler;
    auto first = std::make_shared<RecordingTask>();
    ASSERT_TRUE(scheduler.StartTask("first", first));
    // A task can be started once. A second start is refused, as is a null task, and neither adds
    // an entry.
    EXPECT_FALSE(scheduler.StartTask("first again", first));
    EXPECT_FALSE(scheduler.StartTask("nothing", nullptr));
    EXPECT_EQ(scheduler.FindTask(first->Id()), first);
    first->Stop();
    EXPECT_EQ(scheduler.FinishedCount(), 1u);
    // Stop after the thread ended does nothing more.
    first->Stop();

    auto second = std::make_shared<RecordingTask>();
    ASSERT_TRUE(scheduler.StartTask("second", second));
    // Starting another task clears the finished list but not the lookup by id: the first task is
    // still counted, which is why TaskCount is 2, until RemoveTask takes it out.
    EXPECT_EQ(scheduler.FinishedCount(), 0u);
    EXPECT_EQ(scheduler.TaskCount(), 2u);
    EXPECT_TRUE(scheduler.RemoveTask(first->Id()));
    EXPECT_FALSE(scheduler.RemoveTask(first->Id()));
    EXPECT_EQ(scheduler.FindTask(first->Id()), nullptr);
    second->Stop();
    EXPECT_TRUE(scheduler.RemoveTask(second->Id()));
    EXPECT_EQ(scheduler.TaskCount(), 0u);
}

TEST(TaskScheduler, FactoriesAreFoundByName) {
    TaskScheduler scheduler;
    int made = 0;
    // Registering only stores the factory, so made stays 0. A repeated name and a null factory are
    // both accepted, and HasFactory reports a name even when its factory is null.
    EXPECT_TRUE(scheduler.RegisterFactory("MixerWorker", [&made] {
        ++made;
        return std::make_shared<RecordingTask>();
    }));
    EXPECT_TRUE(
        scheduler.RegisterFactory("MixerWorker", [] { return std::make_shared<RecordingTask>(); }));
    EXPECT_TRUE(scheduler.RegisterFactory("PCMPlayer::PlayerTask", nullptr));
    EXPECT_TRUE(scheduler.HasFactory("MixerWorker"));
    EXPECT_TRUE(scheduler.HasFactory("PCMPlayer::PlayerTask"));
    EXPECT_FALSE(scheduler.HasFactory("VorbisWorker"));
    EXPECT_EQ(made, 0);
    EXPECT_EQ(&TaskScheduler::Instance(), &TaskScheduler::Instance());
}

}  // namespace
}  // namespace mrth
