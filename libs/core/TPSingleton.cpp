#include "core/TPSingleton.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "core/Report.h"
#include "core/SpinMutex.h"
#include "core/SpinWait.h"
#include "core/ThreadRecord.h"
#include "heap/ThreadHeap.h"

namespace mrth {
namespace {

constexpr const char* WorkerBaseName = "TPSingleton";
constexpr int IdleSpins = 256;
constexpr std::int64_t LoneSearcherSpinNanoseconds = 50'000;

std::mutex s_publishMutex;
std::atomic<TPSingleton*> s_published{nullptr};

// The pool whose worker the calling thread is, if any.
thread_local const TPSingleton* t_ownPool = nullptr;

// A pool still published at exit is torn down then.
struct TeardownAtExit {
    TeardownAtExit() = default;
    ~TeardownAtExit() { TPSingleton::Destroy(); }
    TeardownAtExit(const TeardownAtExit&) = delete;
    TeardownAtExit& operator=(const TeardownAtExit&) = delete;
};
TeardownAtExit s_teardownAtExit;

}  // namespace

unsigned TPSingleton::WorkerCountFor(unsigned hardwareThreads, unsigned limit) {
    return std::max(1u, std::min(hardwareThreads, limit));
}

TPSingleton* TPSingleton::Current() {
    return s_published.load(std::memory_order_acquire);
}

TPSingleton& TPSingleton::Create(unsigned workerCount) {
    std::lock_guard lock(s_publishMutex);
    TPSingleton* pool = s_published.load(std::memory_order_acquire);
    if (pool == nullptr) {
        pool = new TPSingleton(workerCount);
        s_published.store(pool, std::memory_order_release);
    }
    return *pool;
}

TPSingleton& TPSingleton::Instance() {
    if (TPSingleton* pool = Current()) return *pool;
    return Create(WorkerCountFor(std::thread::hardware_concurrency(), InstanceWorkerLimit));
}

void TPSingleton::Destroy() {
    TPSingleton* pool = nullptr;
    {
        std::lock_guard lock(s_publishMutex);
        pool = s_published.exchange(nullptr, std::memory_order_acq_rel);
    }
    delete pool;
}

TPSingleton::TPSingleton(unsigned workerCount)
    : m_workerCount(std::max(workerCount, 1u)),
      m_workers(new Worker[m_workerCount]),
      m_idle(new unsigned[m_workerCount]) {
    for (unsigned i = 0; i < m_workerCount; ++i) {
        const std::string name = std::string(WorkerBaseName) + "-" + std::to_string(i);
        if (!m_workers[i].thread.Start(name, [this, i] { WorkerBody(i); })) {
            FatalError("libs/core/TPSingleton", __LINE__, "Cannot start worker thread %s",
                       name.c_str());
        }
    }
}

TPSingleton::~TPSingleton() {
    Shutdown();
}

std::uint64_t TPSingleton::WorkerThreadId(unsigned index) const {
    return index < m_workerCount ? m_workers[index].thread.Id() : 0;
}

bool TPSingleton::Push(unsigned index, Job&& job) {
    Worker& worker = m_workers[index];
    std::lock_guard lock(worker.mutex);
    // Checked under the queue mutex: the teardown passes every queue mutex
    // after setting the flag, so a job queued here is seen by the workers.
    if (m_stop.load(std::memory_order_relaxed)) return false;
    const bool stealable = job.stealable;
    worker.queue.push_back(std::move(job));
    // Counted before the wake's test of the sleepers (both sequentially
    // consistent): either the waker sees the sleeper or the sleeper sees the job.
    worker.queued.fetch_add(1);
    if (stealable) m_stealable.fetch_add(1);
    return true;
}

void TPSingleton::WakeForStealable() {
    // Sequentially consistent with the searcher's decrement before its last
    // look: either it is counted here or it sees the job queued before. A
    // burst thus wakes one worker, and each woken worker that takes a job
    // while more wait wakes the next (WorkerBody).
    if (m_searching.load() != 0) return;
    WakeOne();
}

void TPSingleton::WakeOne() {
    if (m_sleepers.load() == 0) return;
    std::unique_lock lock(m_poolMutex);
    // The sleepers may all have left on their own: each searches then.
    if (m_idleCount == 0) return;
    Worker& sleeper = m_workers[m_idle[--m_idleCount]];
    sleeper.woken = true;
    // Counted before it runs: enqueuers meanwhile leave their jobs to it
    // rather than wake the next sleeper too.
    m_searching.fetch_add(1);
    lock.unlock();
    sleeper.wake.notify_one();
}

void TPSingleton::WakeAll() {
    if (m_sleepers.load() == 0) return;
    std::lock_guard lock(m_poolMutex);
    while (m_idleCount != 0) {
        Worker& sleeper = m_workers[m_idle[--m_idleCount]];
        sleeper.woken = true;
        m_searching.fetch_add(1);
        sleeper.wake.notify_one();
    }
}

void TPSingleton::LeaveIdle(unsigned index) {
    for (unsigned i = 0; i < m_idleCount; ++i) {
        if (m_idle[i] != index) continue;
        m_idle[i] = m_idle[--m_idleCount];
        return;
    }
}

bool TPSingleton::HasWorkFor(const Worker& worker) const {
    return worker.queued.load() != 0 || m_stealable.load() != 0;
}

bool TPSingleton::TakeJob(unsigned index, unsigned& stealCursor, Job& job) {
    Worker& self = m_workers[index];
    // The own queue is locked only when it holds something, and released
    // before stealing, so an enqueuer is never held up by a search.
    if (self.queued.load() != 0) {
        std::lock_guard own(self.mutex);
        if (!self.queue.empty()) {
            job = std::move(self.queue.front());
            self.queue.pop_front();
            self.queued.fetch_sub(1);
            if (job.stealable) m_stealable.fetch_sub(1);
            return true;
        }
    }
    // One sweep over the other workers, starting at the cursor.
    for (unsigned tried = 0; tried < m_workerCount; ++tried) {
        const unsigned victim = stealCursor;
        stealCursor = (stealCursor + 1) % m_workerCount;
        if (victim != index && StealFrom(m_workers[victim], job)) return true;
    }
    return false;
}

bool TPSingleton::StealFrom(Worker& victim, Job& job) {
    // An empty queue is not locked at all; a busy one is skipped, not waited for.
    if (victim.queued.load(std::memory_order_relaxed) == 0) return false;
    std::unique_lock lock(victim.mutex, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    // From the back: the owner takes from the front. Per-worker jobs stay.
    if (!victim.queue.empty() && victim.queue.back().stealable) {
        // The usual case, without the general erase (the lock is held meanwhile).
        job = std::move(victim.queue.back());
        victim.queue.pop_back();
        victim.queued.fetch_sub(1);
        m_stealable.fetch_sub(1);
        return true;
    }
    for (auto entry = victim.queue.rbegin(); entry != victim.queue.rend(); ++entry) {
        if (!entry->stealable) continue;
        job = std::move(*entry);
        victim.queue.erase(std::next(entry).base());
        victim.queued.fetch_sub(1);
        m_stealable.fetch_sub(1);
        return true;
    }
    return false;
}

void TPSingleton::WorkerBody(unsigned index) {
    t_ownPool = this;
    SetUpThreadHeap(ThreadHeapProfile::WorkerPool);
    Worker& self = m_workers[index];
    unsigned stealCursor = 0;
    m_searching.fetch_add(1);
    for (;;) {
        // Jobs often come in bursts: look again for a moment before paying
        // for a sleep and the wake that ends it.
        for (int spin = 0; spin < IdleSpins && !HasWorkFor(self); ++spin) CpuRelax();
        // The only worker looking stays a little longer: a caller waiting
        // for its job's result often queues the next one within a wake's
        // time, and finds this worker still awake.
        if (!HasWorkFor(self) && m_searching.load(std::memory_order_relaxed) == 1) {
            static_cast<void>(SpinFor([this, &self] {
                return HasWorkFor(self) || m_searching.load(std::memory_order_relaxed) != 1;
            }, LoneSearcherSpinNanoseconds));
        }
        if (!HasWorkFor(self)) {
            // No longer searching before the last look under the pool mutex:
            // an enqueuer that still counted this worker queued its job
            // before that look.
            m_searching.fetch_sub(1);
            std::unique_lock lock(m_poolMutex);
            m_sleepers.fetch_add(1);
            m_idle[m_idleCount++] = index;
            self.wake.wait(lock, [this, &self] {
                return self.woken || m_exit || HasWorkFor(self);
            });
            m_sleepers.fetch_sub(1);
            if (self.woken) {
                // The waker took this worker off the list and counted it.
                self.woken = false;
            } else {
                LeaveIdle(index);
                m_searching.fetch_add(1);
            }
            if (m_exit && !HasWorkFor(self)) break;
        }
        Job job;
        if (TakeJob(index, stealCursor, job)) {
            // The last searcher leaves with jobs still waiting: enqueuers
            // that counted it woke no one for them, so it wakes one.
            if (m_searching.fetch_sub(1) == 1 && m_stealable.load() != 0) WakeOne();
            job.callable();
            m_searching.fetch_add(1);
        } else {
            // The jobs pending are another worker's to take or sit behind a
            // busy lock: let that thread run.
            std::this_thread::yield();
        }
    }
    ShutdownThreadHeap();
    t_ownPool = nullptr;
}

void TPSingleton::Shutdown() {
    if (t_ownPool == this) {
        FatalError("libs/core/TPSingleton", __LINE__,
                   "The worker pool cannot be torn down from one of its workers");
    }
    std::lock_guard shutdown(m_shutdownMutex);
    if (m_joined) return;
    m_stop.store(true, std::memory_order_release);
    // Every push that saw the flag clear has finished once each queue mutex
    // has been passed, so the workers below see all of them.
    for (unsigned i = 0; i < m_workerCount; ++i) {
        std::lock_guard pass(m_workers[i].mutex);
    }
    {
        std::lock_guard lock(m_poolMutex);
        m_exit = true;
        for (unsigned i = 0; i < m_workerCount; ++i) m_workers[i].wake.notify_one();
    }
    for (unsigned i = 0; i < m_workerCount; ++i) {
        static_cast<void>(m_workers[i].thread.Join());
    }
    m_joined = true;
}

IndexRangeList TPSingleton::SplitRange(std::uint64_t count) const {
    IndexRangeList ranges;
    const std::uint64_t workers = m_workerCount;
    const std::uint64_t base = count / workers;
    const std::uint64_t longer = count % workers;
    ranges.reserve(std::min<std::uint64_t>(count, workers));
    std::uint64_t begin = 0;
    for (std::uint64_t i = 0; i < workers && begin < count; ++i) {
        const std::uint64_t end = begin + base + (i < longer ? 1 : 0);
        ranges.push_back({begin, end});
        begin = end;
    }
    return ranges;
}

}  // namespace mrth
