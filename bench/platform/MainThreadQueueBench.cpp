// The main-thread task queue against a mutex-guarded std::deque of
// std::function, the obvious alternative: a frame's worth of small tasks
// queued and drained.
#include <benchmark/benchmark.h>

#include <array>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/Application.h"
#include "platform/MainThreadTaskQueue.h"

namespace {

// A do-nothing Application, here because both queues' tasks take an Application& argument. The
// tasks ignore it.
class IdleApplication final : public mrth::Application {
    void OnFrame() override {}
};

// A capture a little bigger than std::function keeps inline.
struct Payload {
    // Four 64-bit words come to 32 bytes, to which the closures below add a reference to the sum.
    std::array<std::uint64_t, 4> values{1, 2, 3, 4};
};

void BM_MainThreadTaskQueue(benchmark::State& state) {
    IdleApplication application;
    mrth::MainThreadTaskQueue queue;
    const auto tasks = state.range(0);
    std::uint64_t sum = 0;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < tasks; ++i) {
            // The task holds sum by reference, so queued tasks must run before this function
            // returns. Each adds values[3], which is 4, so 64 tasks add 256.
            queue.Push(
                [payload = Payload{}, &sum](mrth::Application&) { sum += payload.values[3]; });
        }
        // Pushing and draining share the one benchmark thread, so the time holds no contention.
        queue.Drain(application);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * tasks);
}
BENCHMARK(BM_MainThreadTaskQueue)->Arg(4)->Arg(64);

void BM_MutexDequeOfFunctions(benchmark::State& state) {
    IdleApplication application;
    std::mutex mutex;
    std::deque<std::function<void(mrth::Application&)>> queue;
    const auto tasks = state.range(0);
    std::uint64_t sum = 0;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < tasks; ++i) {
            std::lock_guard<std::mutex> guard(mutex);
            queue.emplace_back(
                [payload = Payload{}, &sum](mrth::Application&) { sum += payload.values[3]; });
        }
        // Locks once per task and once more to find the queue empty: 4 tasks take 5 locks here
        // after the 4 for pushing. The break leaves the outer loop and the guard unlocks on the
        // way out.
        for (;;) {
            std::function<void(mrth::Application&)> task;
            {
                std::lock_guard<std::mutex> guard(mutex);
                if (queue.empty()) break;
                // Moved out under the lock but run after it is released, so a running task never
                // holds the mutex.
                task = std::move(queue.front());
                queue.pop_front();
            }
            task(application);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * tasks);
}
BENCHMARK(BM_MutexDequeOfFunctions)->Arg(4)->Arg(64);

}  // namespace
BENCHMARK_MAIN();
