// Frame pacing at 60 frames per second on the real clock: GraphicsApp's
// WaitForNextFrame over 600 frames beside a bare absolute-deadline
// clock_nanosleep loop of the same period, run one after the other. Each
// reports the mean frame period and the 99th-percentile lateness of the
// wake-ups against their planned times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/graphics/GraphicsApp.h"
#include "platform/os/OsClock.h"

namespace {

constexpr int Frames = 600;
constexpr std::uint32_t Rate = 60;
constexpr std::uint64_t PeriodNs = 1'000'000'000 / Rate;
// A frame's own work before it waits.
constexpr std::uint64_t WorkNs = 2'000'000;

void Spin(std::uint64_t ns) {
    const std::uint64_t until = mrth::os::MonotonicNanoseconds() + ns;
    while (mrth::os::MonotonicNanoseconds() < until) {
    }
}

void Report(benchmark::State& state, std::uint64_t first, std::uint64_t last,
            std::vector<std::uint64_t>& lateness) {
    std::sort(lateness.begin(), lateness.end());
    const std::size_t p99 = lateness.size() * 99 / 100;
    state.counters["mean_period_ms"] =
        static_cast<double>(last - first) / (Frames - 1) / 1e6;
    state.counters["p99_late_us"] = static_cast<double>(lateness[p99]) / 1e3;
    state.counters["max_late_us"] = static_cast<double>(lateness.back()) / 1e3;
}

void BM_WaitForNextFrame(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::uint64_t> lateness;
        lateness.reserve(Frames);
        std::uint64_t reference = 0;
        std::uint64_t first = 0;
        std::uint64_t woke = 0;
        for (int frame = 0; frame < Frames; ++frame) {
            Spin(WorkNs);
            const std::uint64_t planned = mrth::GraphicsApp::WaitForNextFrame(
                Rate, reference, mrth::os::MonotonicNanoseconds());
            woke = mrth::os::MonotonicNanoseconds();
            if (frame == 0) first = woke;
            lateness.push_back(woke - planned);
            reference = planned;
        }
        Report(state, first, woke, lateness);
    }
}
BENCHMARK(BM_WaitForNextFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the bare loop, deadline advanced by whole periods.
void BM_BareAbsoluteSleep(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::uint64_t> lateness;
        lateness.reserve(Frames);
        std::uint64_t deadline = mrth::os::MonotonicNanoseconds();
        const std::uint64_t first = deadline;
        std::uint64_t woke = first;
        for (int frame = 1; frame < Frames + 1; ++frame) {
            Spin(WorkNs);
            deadline += PeriodNs;
            mrth::os::SleepUntilMonotonic(deadline);
            woke = mrth::os::MonotonicNanoseconds();
            lateness.push_back(woke - deadline);
        }
        Report(state, first, woke, lateness);
        state.counters["mean_period_ms"] =
            static_cast<double>(woke - first) / Frames / 1e6;
    }
}
BENCHMARK(BM_BareAbsoluteSleep)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
