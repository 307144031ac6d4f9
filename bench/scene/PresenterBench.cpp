// The frame presenter's hand-over: a drawing thread calling endFrame and
// the main thread calling present (no device frame, no renderer) meet at
// the presenter's barrier once a frame, the two frames swapped at each
// meeting. Beside it, in the same run: two threads meeting at a
// std::barrier (the reference), and at a bare mutex-and-condition-variable
// barrier (the completion under the mutex, the waiters woken while it is
// held). Real time per frame handed over, and the CPU time of every thread.
#include <benchmark/benchmark.h>

#include <barrier>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "../ProcessCpu.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"

namespace {

constexpr int FramesPerRun = 2000;

void BM_PresenterHandOver(benchmark::State& state) {
    mrth::tarnwick::FramePresenter presenter;
    mrth::bench::ProcessCpu cpu(state);
    for (auto _ : state) {
        std::thread drawer([&presenter] {
            for (int frame = 0; frame < FramesPerRun; ++frame) (void)presenter.endFrame();
        });
        for (int frame = 0; frame < FramesPerRun; ++frame) (void)presenter.present(false);
        drawer.join();
    }
    cpu.Report();
    presenter.shutdown();
    state.SetItemsProcessed(state.iterations() * FramesPerRun);
}
BENCHMARK(BM_PresenterHandOver)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StdBarrierHandOver(benchmark::State& state) {
    std::barrier meeting(2);
    mrth::bench::ProcessCpu cpu(state);
    for (auto _ : state) {
        std::thread drawer([&meeting] {
            for (int frame = 0; frame < FramesPerRun; ++frame) meeting.arrive_and_wait();
        });
        for (int frame = 0; frame < FramesPerRun; ++frame) meeting.arrive_and_wait();
        drawer.join();
    }
    cpu.Report();
    state.SetItemsProcessed(state.iterations() * FramesPerRun);
}
BENCHMARK(BM_StdBarrierHandOver)->UseRealTime()->Unit(benchmark::kMillisecond);

// Two parties; the last to arrive swaps two pointers under the mutex.
class BareBarrier {
public:
    void ArriveAndWait() {
        std::unique_lock lock(m_mutex);
        if (--m_remaining == 0) {
            m_remaining = 2;
            ++m_generation;
            std::swap(m_front, m_back);
            m_wake.notify_all();
            return;
        }
        const std::uint64_t arrived = m_generation;
        m_wake.wait(lock, [&] { return m_generation != arrived; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_remaining = 2;
    std::uint64_t m_generation = 0;
    int m_frames[2] = {};
    int* m_front = &m_frames[0];
    int* m_back = &m_frames[1];
};

void BM_BareBarrierHandOver(benchmark::State& state) {
    BareBarrier meeting;
    mrth::bench::ProcessCpu cpu(state);
    for (auto _ : state) {
        std::thread drawer([&meeting] {
            for (int frame = 0; frame < FramesPerRun; ++frame) meeting.ArriveAndWait();
        });
        for (int frame = 0; frame < FramesPerRun; ++frame) meeting.ArriveAndWait();
        drawer.join();
    }
    cpu.Report();
    state.SetItemsProcessed(state.iterations() * FramesPerRun);
}
BENCHMARK(BM_BareBarrierHandOver)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
