#pragma once
// The program's pool of worker threads. Any thread hands it a callable and
// gets a future of the result; the callable runs on one of the workers. Each
// worker has its own queue: jobs go to the queues in turn, and an idle worker
// takes stealable jobs from the back of other workers' queues. Per-worker
// jobs (PostToEachWorker) run on the worker whose queue holds them.
//
// The application creates the pool with min(hardware threads, 4) workers;
// code that needs one earlier gets min(hardware threads, 16) from Instance.
// Teardown runs every job already queued; a job offered after it has begun
// is not queued and its future reports std::future_errc::broken_promise.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/MoveOnlyTask.h"
#include "core/SpinMutex.h"
#include "core/Thread.h"
#include "heap/SmallBlockAllocator.h"

namespace mrth {

struct IndexRange {
    std::uint64_t begin;
    std::uint64_t end;
    bool operator==(const IndexRange&) const = default;
};
using IndexRangeList = std::vector<IndexRange, SmallBlockAllocator<IndexRange>>;

class TPSingleton {
public:
    static constexpr unsigned ApplicationWorkerLimit = 4;
    static constexpr unsigned InstanceWorkerLimit = 16;

    // The published pool; creates one with min(hardware threads, 16)
    // workers when there is none.
    static TPSingleton& Instance();
    // Publishes a pool of workerCount workers unless one exists; returns the
    // published pool either way.
    static TPSingleton& Create(unsigned workerCount);
    // Unpublishes the pool and tears it down. Nothing when there is none.
    static void Destroy();
    // The published pool, or null.
    static TPSingleton* Current();
    // min(hardwareThreads, limit), and at least one.
    static unsigned WorkerCountFor(unsigned hardwareThreads, unsigned limit);

    // Starts max(workerCount, 1) workers named "TPSingleton-<index>".
    explicit TPSingleton(unsigned workerCount);
    ~TPSingleton();
    TPSingleton(const TPSingleton&) = delete;
    TPSingleton& operator=(const TPSingleton&) = delete;

    // Queues the callable on the next worker in turn as a stealable job.
    // label: the queuing operation's name, static text (may be empty).
    template <class Callable>
    [[nodiscard]] auto Enqueue(Callable&& callable, const char* label = "")
        -> std::future<std::invoke_result_t<std::decay_t<Callable>&>>;

    // Enqueue with the label first.
    template <class Callable>
    [[nodiscard]] auto SubmitTask(const char* label, Callable&& callable) {
        return Enqueue(std::forward<Callable>(callable), label);
    }

    // Queues one copy of the callable on every worker, each to be run by
    // that worker only, wakes them all and returns at once with the futures
    // in worker order.
    template <class Callable>
    [[nodiscard]] auto PostToEachWorker(const Callable& callable, const char* label)
        -> std::vector<std::future<std::invoke_result_t<const Callable&>>>;

    // count items as one [begin, end) range per worker: the first
    // count % workers ranges one longer; fewer ranges when count < workers.
    IndexRangeList SplitRange(std::uint64_t count) const;

    // Stops taking jobs, lets the workers run every job already queued and
    // joins them. Later calls do nothing. Fatal on one of the pool's workers.
    void Shutdown();
    bool IsStopping() const { return m_stop.load(std::memory_order_acquire); }

    unsigned WorkerCount() const { return m_workerCount; }
    // The kernel id of a worker's thread.
    std::uint64_t WorkerThreadId(unsigned index) const;

private:
    struct Job {
        MoveOnlyTask callable;
        const char* label = "";
        bool stealable = true;
    };
    // A cache line each, so workers taking their own jobs do not contend.
    struct alignas(64) Worker {
        // Held for a push or a pop of a few instructions: a sleep in the
        // kernel would cost far more than the wait.
        SpinMutex mutex;
        std::deque<Job> queue;
        std::atomic<std::uint32_t> queued{0};  // entries in queue
        Thread thread;
        // The worker sleeps on its own condition (with the pool mutex), so a
        // wake reaches one chosen sleeper.
        std::condition_variable wake;
        bool woken = false;  // under the pool mutex: counted as searching by its waker
    };

    // Appends under the worker's queue mutex; false (the job unqueued) once
    // the pool is stopping.
    bool Push(unsigned worker, Job&& job);
    // After queuing a stealable job: wakes a sleeper only when no worker is
    // awake looking for work, since that one will take it.
    void WakeForStealable();
    // Takes a sleeper off the idle list, counts it as searching and wakes it.
    void WakeOne();
    void WakeAll();
    // Under the pool mutex: the worker leaves the idle list.
    void LeaveIdle(unsigned index);
    void WorkerBody(unsigned index);
    bool TakeJob(unsigned index, unsigned& stealCursor, Job& job);
    bool StealFrom(Worker& victim, Job& job);
    bool HasWorkFor(const Worker& worker) const;

    unsigned m_workerCount;
    std::unique_ptr<Worker[]> m_workers;
    std::atomic<bool> m_stop{false};
    alignas(64) std::atomic<std::uint32_t> m_stealable{0};  // stealable jobs in all queues
    alignas(64) std::atomic<std::uint32_t> m_sleepers{0};   // workers at or in the wait
    // Workers awake and not running a job: they look for work before they
    // sleep, so a job queued meanwhile needs no wake.
    alignas(64) std::atomic<std::uint32_t> m_searching{0};
    alignas(64) std::atomic<std::uint32_t> m_roundRobin{0};
    alignas(64) std::mutex m_poolMutex;
    // Under m_poolMutex: the sleeping workers' indices, the last to sleep last.
    std::unique_ptr<unsigned[]> m_idle;
    unsigned m_idleCount = 0;
    bool m_exit = false;  // under m_poolMutex: workers leave once idle
    std::mutex m_shutdownMutex;
    bool m_joined = false;
};

template <class Callable>
auto TPSingleton::Enqueue(Callable&& callable, const char* label)
    -> std::future<std::invoke_result_t<std::decay_t<Callable>&>> {
    using Result = std::invoke_result_t<std::decay_t<Callable>&>;
    std::packaged_task<Result()> task(std::forward<Callable>(callable));
    auto future = task.get_future();
    const unsigned worker = m_roundRobin.fetch_add(1, std::memory_order_relaxed) % m_workerCount;
    // Refused once stopping: the task dies unrun and breaks its promise.
    if (Push(worker, Job{MoveOnlyTask(std::move(task)), label, true})) WakeForStealable();
    return future;
}

template <class Callable>
auto TPSingleton::PostToEachWorker(const Callable& callable, const char* label)
    -> std::vector<std::future<std::invoke_result_t<const Callable&>>> {
    using Result = std::invoke_result_t<const Callable&>;
    std::vector<std::future<Result>> futures;
    futures.reserve(m_workerCount);
    for (unsigned i = 0; i < m_workerCount; ++i) {
        std::packaged_task<Result()> task(callable);
        futures.push_back(task.get_future());
        static_cast<void>(Push(i, Job{MoveOnlyTask(std::move(task)), label, false}));
    }
    WakeAll();
    return futures;
}

}  // namespace mrth
