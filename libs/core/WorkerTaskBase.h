#pragma once
// The part of a named worker task that does not depend on its job type: the
// thread's loop, the waits and the periodic update. Tasks derive from
// WorkerTask<Job> (core/WorkerTask.h), are held by shared pointers and are
// started by TaskScheduler::StartTask.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mrth {

class TaskScheduler;
class Thread;

class WorkerTaskBase : public std::enable_shared_from_this<WorkerTaskBase> {
public:
    enum class Priority : std::uint32_t {
        Normal = 0,
        // SCHED_FIFO when the process may use it, else quietly normal.
        TimeCritical = 1,
    };
    // No periodic update: the thread sleeps until a job or a stop.
    static constexpr std::int32_t NoTick = -1;

    explicit WorkerTaskBase(Priority priority = Priority::Normal);
    virtual ~WorkerTaskBase();
    WorkerTaskBase(const WorkerTaskBase&) = delete;
    WorkerTaskBase& operator=(const WorkerTaskBase&) = delete;

    // Sets the stop flag and wakes the task; from another thread also waits
    // for the task's thread to end and releases it. On a task that never
    // started, or on the task's own thread, only the flag is set (the loop
    // ends after the current job).
    void Stop();

    // -1: no update, wait for jobs; 0: update on every pass, yielding between
    // passes; N > 0: update every N ms. The task may change it at any time.
    void SetTickInterval(std::int32_t milliseconds);
    std::int32_t TickInterval() const { return m_tickInterval.load(std::memory_order_relaxed); }

    const std::string& Name() const { return m_name; }
    // The kernel id of the task's thread; 0 until started.
    std::uint64_t Id() const { return m_id.load(std::memory_order_acquire); }
    Priority PriorityMode() const { return m_priority; }
    bool IsStopRequested() const { return m_stop.load(std::memory_order_acquire); }
    bool IsStarted() const { return m_started.load(std::memory_order_acquire); }
    bool IsFinished() const { return m_finished.load(std::memory_order_acquire); }

    // The thread's loop: takes jobs one at a time until stopped. Runs on the
    // task's own thread.
    void Run();

protected:
    // The periodic hook: seconds since the previous update (the first one
    // gets the whole clock value) and the clock's now.
    virtual void Update(float seconds, std::uint64_t nowNanoseconds);

    // Job plumbing of WorkerTask<Job>.
    void PostErased(std::shared_ptr<void> job);
    void PostErasedToScheduler(std::shared_ptr<void> reply);
    virtual void DispatchJob(std::shared_ptr<void> job) = 0;
    virtual void DispatchCompletion(std::shared_ptr<void> reply) = 0;

    // One pass of the loop: waits as the tick interval says, runs a due
    // update, and returns the oldest job (null when none).
    std::shared_ptr<void> PopJob();

private:
    friend class TaskScheduler;

    // The body of the task's thread; self keeps the task alive meanwhile.
    void ThreadMain(const std::shared_ptr<WorkerTaskBase>& self);
    bool HasJobLocked() const { return m_jobCount != 0; }
    std::shared_ptr<void> TakeJobLocked();

    std::string m_name;
    std::atomic<std::uint64_t> m_id{0};
    std::mutex m_threadMutex;  // guards m_thread; held through Stop's join
    std::shared_ptr<Thread> m_thread;
    TaskScheduler* m_scheduler = nullptr;
    bool m_runOnce = true;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_finished{false};
    bool m_updated = false;
    std::atomic<std::int32_t> m_tickInterval{NoTick};
    std::uint64_t m_lastUpdate = 0;
    std::uint64_t m_nextDue = 0;
    Priority m_priority;

    // The job list: a ring that grows when full and is reused, so a task
    // that keeps a few jobs pending posts and pops without allocating.
    std::mutex m_jobMutex;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<void>> m_jobs;
    std::size_t m_jobHead = 0;
    std::size_t m_jobCount = 0;
};

}  // namespace mrth
