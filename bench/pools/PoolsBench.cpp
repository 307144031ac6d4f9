// The block pools, the worker pool and the shared-object pools, each beside
// the plain alternative measured in the same run: malloc/free, a bare thread
// fed through a condition variable, and std::make_shared.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "../ProcessCpu.h"
#include "core/SharedObjectPool.h"
#include "core/TPSingleton.h"
#include "heap/AllocatorStack.h"
#include "heap/NewCustom.h"
#include "heap/ThreadHeap.h"

namespace {

// Jobs per iteration in the throughput runs. The futures vectors reserve this many before timing,
// and clear() keeps the capacity, so push_back does not reallocate inside the timed loop.
constexpr int BatchJobs = 1000;
// Shared by the pool and the bare-thread reference, so that both run with the same number of
// threads.
constexpr unsigned Workers = 4;

// Once per thread: the multi-threaded runs start threads of their own.
void SetUpBenchThreadHeap() {
    // The initialiser runs the first time each thread gets here and is skipped after that. The
    // guard matters because the library may call a benchmark function several times on one thread
    // while it settles the iteration count.
    thread_local const bool done = [] {
        mrth::SetUpThreadHeap(mrth::ThreadHeapProfile::WorkerPool);
        return true;
    }();
    static_cast<void>(done);
}

// --- Block pools -----------------------------------------------------------

void BM_SmallAllocPoolFree(benchmark::State& state) {
    // Called before the timed loop, so the one-off set-up stays out of the figures.
    SetUpBenchThreadHeap();
    const auto size = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        void* block = mrth::SmallAlloc(size);
        benchmark::DoNotOptimize(block);
        // Freed before the next request, so at most one block from this loop is live at a time.
        mrth::PoolFree(block);
    }
}
// Runs with sizes 16, 32, 64, 128 and 256, the same steps as the two benchmarks it is compared
// with.
BENCHMARK(BM_SmallAllocPoolFree)->RangeMultiplier(2)->Range(16, 256);

void BM_AllocateAlignedFree(benchmark::State& state) {
    const auto size = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        void* block = mrth::AllocateAligned(size, 16);
        benchmark::DoNotOptimize(block);
        mrth::AllocatorStack::Free(block);
    }
}
BENCHMARK(BM_AllocateAlignedFree)->RangeMultiplier(2)->Range(16, 256);

void BM_MallocFree(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* block = std::malloc(size);
        // Lets the pointer escape. Without it the compiler may remove a malloc and free pair whose
        // block is never used.
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_MallocFree)->RangeMultiplier(2)->Range(16, 256);

// 64 blocks live at once, freed in allocation order: the pool's free list
// taken and refilled 64 deep rather than one block going back and forth.
void BM_SmallAllocBatch64(benchmark::State& state) {
    SetUpBenchThreadHeap();
    const auto size = static_cast<std::uint64_t>(state.range(0));
    void* blocks[64];
    for (auto _ : state) {
        for (void*& block : blocks) block = mrth::SmallAlloc(size);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks) mrth::PoolFree(block);
    }
    // Counts one item per block, so an item is one allocation together with its free.
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_SmallAllocBatch64)->Arg(16)->Arg(128);

void BM_MallocBatch64(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    void* blocks[64];
    for (auto _ : state) {
        for (void*& block : blocks) block = std::malloc(size);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks) std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_MallocBatch64)->Arg(16)->Arg(128);

// Four threads at once, each with its own pools, beside glibc's per-thread
// caches: mixed sizes, 64 blocks live.
constexpr std::uint64_t MixedSizes[8] = {16, 24, 40, 64, 96, 128, 200, 256};

void BM_SmallAllocMixedThreads(benchmark::State& state) {
    // The library runs this function on each of the four threads, so each one sets up its own heap
    // before its loop.
    SetUpBenchThreadHeap();
    void* blocks[64];
    for (auto _ : state) {
        // i % 8 walks the size table, so each size is taken 8 times. The eight sizes add up to 824
        // bytes, which makes 6592 requested bytes live per thread.
        for (std::size_t i = 0; i < 64; ++i) blocks[i] = mrth::SmallAlloc(MixedSizes[i % 8]);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks) mrth::PoolFree(block);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
// Rates are worked out from wall-clock time, which is what counts when several threads run side by
// side.
BENCHMARK(BM_SmallAllocMixedThreads)->Threads(4)->UseRealTime();

void BM_MallocMixedThreads(benchmark::State& state) {
    void* blocks[64];
    for (auto _ : state) {
        for (std::size_t i = 0; i < 64; ++i) blocks[i] = std::malloc(MixedSizes[i % 8]);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks) std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_MallocMixedThreads)->Threads(4)->UseRealTime();

// The program's new and delete (the heap front) on four threads at once,
// the same sizes and pattern as BM_MallocMixedThreads beside it.
void BM_NewDeleteMixedThreads(benchmark::State& state) {
    void* blocks[64];
    for (auto _ : state) {
        // Calls the operator directly instead of writing a new expression, which the compiler
        // would be allowed to leave out.
        for (std::size_t i = 0; i < 64; ++i) blocks[i] = ::operator new(MixedSizes[i % 8]);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks) ::operator delete(block);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_NewDeleteMixedThreads)->Threads(4)->UseRealTime();

// --- Worker pool -----------------------------------------------------------

void BM_PoolEnqueueRoundTrip(benchmark::State& state) {
    mrth::TPSingleton pool(Workers);
    mrth::bench::ProcessCpu cpu(state);
    // One job is in flight at a time: get() blocks until a worker has run it. The job itself is
    // trivial, so the time is that of the hand-off, the wake-up and the way back.
    for (auto _ : state) pool.Enqueue([] { return 1; }).get();
    cpu.Report();
}
BENCHMARK(BM_PoolEnqueueRoundTrip)->UseRealTime();

void BM_PoolEmptyJobThroughput(benchmark::State& state) {
    mrth::TPSingleton pool(Workers);
    std::vector<std::future<void>> futures;
    futures.reserve(BatchJobs);
    mrth::bench::ProcessCpu cpu(state);
    for (auto _ : state) {
        for (int i = 0; i < BatchJobs; ++i) futures.push_back(pool.Enqueue([] {}));
        // Waits in the order of queuing. Jobs may finish in another order, but the loop ends only
        // when all of the batch are done.
        for (auto& future : futures) future.get();
        futures.clear();
    }
    cpu.Report();
    state.SetItemsProcessed(state.iterations() * BatchJobs);
}
BENCHMARK(BM_PoolEmptyJobThroughput)->UseRealTime();

// The reference: bare threads, each with a queue of std::function under a
// mutex and a condition variable, and a counter the producer waits on.
class BareHandOff {
public:
    // The queues are all built before the first thread starts and the vector is never resized. It
    // must stay so: each thread keeps a reference to its own element, and a Queue holds a mutex
    // and cannot be moved.
    explicit BareHandOff(unsigned threads) : m_queues(threads) {
        for (unsigned i = 0; i < threads; ++i) {
            m_threads.emplace_back([this, i] { Run(m_queues[i]); });
        }
    }
    // Asks every worker to stop, then joins them. Run leaves only once its queue is empty, so jobs
    // already posted still run. Joining in the body keeps all members alive until the last job has
    // called MarkDone.
    ~BareHandOff() {
        for (Queue& queue : m_queues) {
            // The flag is set under the mutex so that a worker cannot test it, miss the change and
            // then go to sleep past the notification.
            std::lock_guard lock(queue.mutex);
            queue.stop = true;
            queue.wake.notify_one();
        }
        for (std::thread& thread : m_threads) thread.join();
    }

    // Deals jobs out in turn: with 4 threads, jobs 0 to 3 go to queues 0 to 3 and job 4 to queue 0
    // again. m_next has no lock, so one thread at a time may post.
    void Post(std::function<void()> job) {
        Queue& queue = m_queues[m_next++ % m_queues.size()];
        std::lock_guard lock(queue.mutex);
        queue.jobs.push_back(std::move(job));
        queue.wake.notify_one();
    }

    // count is a running total since construction, not the size of a batch: the first batch of
    // 1000 waits for 1000, the second for 2000. m_done is never reset.
    void WaitForDone(std::uint64_t count) {
        std::unique_lock lock(m_doneMutex);
        m_doneWake.wait(lock, [this, count] { return m_done >= count; });
    }

    void MarkDone() {
        std::lock_guard lock(m_doneMutex);
        ++m_done;
        // Waking one thread is enough because only the producer waits here. It is woken for each
        // job and goes back to sleep until the total is reached.
        m_doneWake.notify_one();
    }

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool stop = false;
    };

    static void Run(Queue& queue) {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(queue.mutex);
                // The predicate is tested before sleeping and after each wake-up, so a job posted
                // early is not missed and a spurious wake-up does no harm.
                queue.wake.wait(lock, [&queue] { return queue.stop || !queue.jobs.empty(); });
                // Awake with no jobs can only mean stop is set. Testing the jobs and not the flag
                // is what lets a stopping worker finish its queue first.
                if (queue.jobs.empty()) return;
                job = std::move(queue.jobs.front());
                queue.jobs.pop_front();
            }
            // Runs with the queue unlocked, so the producer can go on posting to this worker
            // meanwhile.
            job();
        }
    }

    std::vector<Queue> m_queues;
    std::vector<std::thread> m_threads;
    std::size_t m_next = 0;
    std::mutex m_doneMutex;
    std::condition_variable m_doneWake;
    std::uint64_t m_done = 0;
};

void BM_BareThreadRoundTrip(benchmark::State& state) {
    BareHandOff handOff(Workers);
    std::uint64_t posted = 0;
    // Created after the hand-off has started its threads and reported before its destructor joins
    // them, so neither falls within it.
    mrth::bench::ProcessCpu cpu(state);
    for (auto _ : state) {
        handOff.Post([&handOff] { handOff.MarkDone(); });
        handOff.WaitForDone(++posted);
    }
    cpu.Report();
}
BENCHMARK(BM_BareThreadRoundTrip)->UseRealTime();

void BM_BareThreadEmptyJobThroughput(benchmark::State& state) {
    BareHandOff handOff(Workers);
    std::uint64_t posted = 0;
    mrth::bench::ProcessCpu cpu(state);
    for (auto _ : state) {
        for (int i = 0; i < BatchJobs; ++i) handOff.Post([&handOff] { handOff.MarkDone(); });
        // Raised by the whole batch before waiting, in step with the count MarkDone keeps.
        posted += BatchJobs;
        handOff.WaitForDone(posted);
    }
    cpu.Report();
    state.SetItemsProcessed(state.iterations() * BatchJobs);
}
BENCHMARK(BM_BareThreadEmptyJobThroughput)->UseRealTime();

// The same hand-off with a future per job, as Enqueue gives: what the
// futures themselves cost.
void BM_BareThreadFutureThroughput(benchmark::State& state) {
    BareHandOff handOff(Workers);
    std::vector<std::future<void>> futures;
    futures.reserve(BatchJobs);
    mrth::bench::ProcessCpu cpu(state);
    for (auto _ : state) {
        for (int i = 0; i < BatchJobs; ++i) {
            // std::function needs a callable it can copy and a packaged_task can only be moved, so
            // the task sits behind a shared_ptr that the posted lambda copies.
            auto task = std::make_shared<std::packaged_task<void()>>([] {});
            futures.push_back(task->get_future());
            handOff.Post([task] { (*task)(); });
        }
        // The futures alone tell when the batch is done. These jobs never call MarkDone, so
        // WaitForDone must not be used here.
        for (auto& future : futures) future.get();
        futures.clear();
    }
    cpu.Report();
    state.SetItemsProcessed(state.iterations() * BatchJobs);
}
BENCHMARK(BM_BareThreadFutureThroughput)->UseRealTime();

// --- Shared objects --------------------------------------------------------

struct Message {
    // 32 bytes of payload, zeroed on creation in the pooled and the plain runs alike.
    std::uint64_t words[4] = {};
};

void BM_MakePooledShared(benchmark::State& state) {
    for (auto _ : state) {
        // The handle goes out of scope at the end of each pass, so one iteration covers both
        // making the object and releasing it.
        auto object = mrth::MakePooledShared<mrth::CacheBufferPool, Message>();
        benchmark::DoNotOptimize(object.get());
    }
}
BENCHMARK(BM_MakePooledShared);

void BM_MakeShared(benchmark::State& state) {
    for (auto _ : state) {
        auto object = std::make_shared<Message>();
        benchmark::DoNotOptimize(object.get());
    }
}
BENCHMARK(BM_MakeShared);

// Several threads at once: the pool's one mutex against the heap's arenas.
void BM_MakePooledSharedContended(benchmark::State& state) {
    // Each thread holds one object at a time and drops it before asking again, so the four threads
    // keep making and releasing objects side by side.
    for (auto _ : state) {
        auto object = mrth::MakePooledShared<mrth::CacheBufferPool, Message>();
        benchmark::DoNotOptimize(object.get());
    }
}
BENCHMARK(BM_MakePooledSharedContended)->Threads(4)->UseRealTime();

void BM_MakeSharedContended(benchmark::State& state) {
    for (auto _ : state) {
        auto object = std::make_shared<Message>();
        benchmark::DoNotOptimize(object.get());
    }
}
BENCHMARK(BM_MakeSharedContended)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
