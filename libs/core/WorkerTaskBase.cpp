/*
 * Runs the loop of a worker thread that takes type-erased jobs from a ring and calls a periodic
 * update between them. Posters append under the job mutex and wake the worker; PopJob waits,
 * updates if due, and takes one job, which Run dispatches. Neither Update nor DispatchJob runs
 * with the job mutex held, so both may post to their own task. Stop raises a flag that the waits
 * and the loops test, then joins the thread.
 */
#include "core/WorkerTaskBase.h"

#include <chrono>
#include <thread>
#include <utility>

#include "core/Clock.h"
#include "core/TaskScheduler.h"
#include "core/Thread.h"
#include "core/ThreadRecord.h"
#include "heap/ThreadHeap.h"
#include "platform/os/OsThread.h"

namespace mrth {
namespace {

constexpr double SecondsPerNanosecond = 1e-9;

float SecondsBetween(std::uint64_t earlier, std::uint64_t later) {
    // Unsigned on purpose: the first update measures from the clock's origin.
    return static_cast<float>(static_cast<double>(later - earlier) * SecondsPerNanosecond);
}

}  // namespace

WorkerTaskBase::WorkerTaskBase(Priority priority) : m_priority(priority) {}

WorkerTaskBase::~WorkerTaskBase() = default;

void WorkerTaskBase::Update(float seconds, std::uint64_t nowNanoseconds) {
    static_cast<void>(seconds);
    static_cast<void>(nowNanoseconds);
}

void WorkerTaskBase::SetTickInterval(std::int32_t milliseconds) {
    {
        std::lock_guard lock(m_jobMutex);
        m_tickInterval.store(milliseconds, std::memory_order_relaxed);
        // A task blocked without a tick must start ticking now.
        m_wake.notify_all();
    }
}

void WorkerTaskBase::PostErased(std::shared_ptr<void> job) {
    std::lock_guard lock(m_jobMutex);
    // The ring grows to 4 slots, then 8, then 16. Unrolling keeps the posting order: with 4 slots
    // and head 3, slots 3, 0, 1, 2 move to 0, 1, 2, 3.
    if (m_jobCount == m_jobs.size()) {
        // Full: unroll the ring into a larger one.
        std::vector<std::shared_ptr<void>> grown(m_jobs.empty() ? 4 : m_jobs.size() * 2);
        for (std::size_t i = 0; i < m_jobCount; ++i) {
            grown[i] = std::move(m_jobs[(m_jobHead + i) % m_jobs.size()]);
        }
        m_jobs = std::move(grown);
        m_jobHead = 0;
    }
    m_jobs[(m_jobHead + m_jobCount) % m_jobs.size()] = std::move(job);
    ++m_jobCount;
    m_wake.notify_one();
}

// The caller holds m_jobMutex. Moving the pointer out empties the slot, so the ring does not keep
// a handled job alive.
std::shared_ptr<void> WorkerTaskBase::TakeJobLocked() {
    if (m_jobCount == 0) return nullptr;
    std::shared_ptr<void> job = std::move(m_jobs[m_jobHead]);
    m_jobHead = (m_jobHead + 1) % m_jobs.size();
    --m_jobCount;
    return job;
}

void WorkerTaskBase::PostErasedToScheduler(std::shared_ptr<void> reply) {
    TaskScheduler& scheduler = m_scheduler != nullptr ? *m_scheduler : TaskScheduler::Instance();
    scheduler.Post(shared_from_this(), std::move(reply));
}

std::shared_ptr<void> WorkerTaskBase::PopJob() {
    Clock& clock = ProcessClock();
    const std::uint64_t now = clock.NowNanoseconds();
    const std::int32_t interval = TickInterval();
    {
        std::unique_lock lock(m_jobMutex);
        // Waits test jobs and stop under the job mutex, which Post and Stop
        // hold while they change them and wake: no wake can be missed.
        const auto ready = [this] { return HasJobLocked() || IsStopRequested(); };
        bool yield = false;
        // With a job pending there is no wait, but a due update still runs before the job is
        // taken.
        if (!HasJobLocked()) {
            if (interval < 0) {
                // Also ends when a tick interval is set. This pass keeps the negative interval it
                // read above, so the first update comes on the next pass.
                m_wake.wait(lock, [this, &ready] { return ready() || TickInterval() >= 0; });
            } else if (interval > 0 && now < m_nextDue) {
                // m_nextDue starts at 0, so the first pass with a positive interval updates at
                // once instead of waiting. The comparison also keeps the unsigned difference below
                // from wrapping.
                m_wake.wait_for(lock, std::chrono::nanoseconds(m_nextDue - now), ready);
            } else {
                yield = true;
            }
        }
        if (yield) {
            // Unlocked before yielding, so that posters can take the mutex meanwhile.
            lock.unlock();
            os::YieldThread();
        }
    }

    m_updated = false;
    if (interval == 0) {
        const std::uint64_t at = clock.NowNanoseconds();
        Update(SecondsBetween(m_lastUpdate, at), at);
        m_lastUpdate = at;
        m_updated = true;
    } else if (interval > 0 && now >= m_nextDue) {
        // The time read before any wait: a pass that waited updates on the next.
        m_nextDue = now + static_cast<std::uint64_t>(interval) * NanosecondsPerMillisecond;
        Update(SecondsBetween(m_lastUpdate, now), now);
        m_lastUpdate = now;
        m_updated = true;
    }

    // The ring may still be empty here, after a timed-out wait, a stop or a yield; the caller then
    // gets null and Run simply tests the stop flag again.
    std::lock_guard lock(m_jobMutex);
    return TakeJobLocked();
}

void WorkerTaskBase::Run() {
    m_runOnce = false;
    while (!IsStopRequested()) {
        if (std::shared_ptr<void> job = PopJob()) DispatchJob(std::move(job));
    }
}

void WorkerTaskBase::Stop() {
    {
        // This lock must be released before the join: the worker needs it to leave its wait and
        // finish PopJob.
        std::lock_guard lock(m_jobMutex);
        m_stop.store(true, std::memory_order_release);
        m_wake.notify_all();
    }
    std::lock_guard threadLock(m_threadMutex);
    if (!m_thread || !m_thread->Joinable()) return;
    // A thread cannot join itself. The handle is kept, so a later Stop from another thread can
    // still join.
    if (m_thread->Id() == CurrentThreadId()) return;
    static_cast<void>(JoinThread(*m_thread));
    m_thread.reset();
}

// m_scheduler must be set before the thread gets here, as it is used without a test. The thread's
// heap is set up before the first job and shut down after the last, and the scheduler is told at
// the very end.
void WorkerTaskBase::ThreadMain(const std::shared_ptr<WorkerTaskBase>& self) {
    m_started.store(true, std::memory_order_release);
    if (m_priority == Priority::TimeCritical) {
        // Without the privilege the task simply runs at normal priority.
        static_cast<void>(os::SetCurrentThreadTimeCritical());
    }
    SetUpThreadHeap(ThreadHeapProfile::WorkerTask);
    while (!IsStopRequested()) {
        Run();
        if (m_runOnce || m_updated) break;
    }
    ShutdownThreadHeap();
    m_scheduler->TaskFinished(self);
}

}  // namespace mrth
