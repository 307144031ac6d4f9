// Frame pacing at 60 frames per second on the real clock (run under
// xvfb-run): 600 frames through GraphicsApp's own update-and-present loop
// on the render device (events pumped, fixed steps, a clear, the present),
// beside a bare absolute-deadline clock_nanosleep loop of the same period,
// in the same run. Each frame does 2 ms of its own work. Both report the
// mean frame period and the 50th and 99th percentiles of each period's
// distance from 16.667 ms. The same loop with no rate of its own (0) is
// paced to the display: Xvfb's swaps do not wait, so GraphicsApp sleeps to
// the refresh, a little short of 16.667 ms. Repetitions make an
// application again in the same process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "platform/graphics/GraphicsApp.h"
#include "platform/os/OsClock.h"
#include "platform/os/OsEvents.h"

namespace {

constexpr int Frames = 600;
constexpr std::int32_t Rate = 60;
constexpr double PeriodNs = 1e9 / Rate;
// A frame's own work before it waits.
constexpr std::uint64_t WorkNs = 2'000'000;

void Spin(std::uint64_t ns) {
    const std::uint64_t until = mrth::os::MonotonicNanoseconds() + ns;
    while (mrth::os::MonotonicNanoseconds() < until) {
    }
}

// Frame starts in, the figures out.
void Report(benchmark::State& state, const std::vector<std::uint64_t>& starts) {
    std::vector<double> deviations;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const double period = static_cast<double>(starts[i] - starts[i - 1]);
        deviations.push_back(period > PeriodNs ? period - PeriodNs : PeriodNs - period);
    }
    std::sort(deviations.begin(), deviations.end());
    state.counters["mean_period_ms"] = static_cast<double>(starts.back() - starts.front()) /
                                       static_cast<double>(starts.size() - 1) / 1e6;
    state.counters["p50_dev_us"] = deviations[deviations.size() / 2] / 1e3;
    state.counters["p99_dev_us"] = deviations[deviations.size() * 99 / 100] / 1e3;
    state.counters["max_dev_us"] = deviations.back() / 1e3;
}

// The frame's work happens in Render, which also notes when the paced frame
// began.
class PacedApp final : public mrth::GraphicsApp {
public:
    void FixedStep(bool) override {}
    void Render(float) override {
        starts.push_back(mrth::os::MonotonicNanoseconds());
        Spin(WorkNs);
        const float colour[4] = {0.1f, 0.2f, 0.3f, 1.0f};
        mrth::render::GetRenderDevice()->MainContext()->ClearColour(colour);
    }
    // As the client runs it: the main context stays on the main thread.
    void AdjustContextParams(mrth::render::ContextParams& params) override {
        params.threaded = false;
    }

    std::vector<std::uint64_t> starts;
};

// rate: the explicit limit; 0 paces to the display (Xvfb's swaps do not
// wait, so GraphicsApp sleeps to its refresh, 60 Hz when it gives none).
void RunFrameLoop(benchmark::State& state, std::int32_t rate) {
    std::string error;
    if (!mrth::os::StartEvents(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        PacedApp app;
        app.SetFrameRates(rate, rate);
        mrth::AppParams params;
        params.width = 640;
        params.height = 480;
        if (!app.Init(params)) {
            state.SkipWithError("no application");
        } else {
            app.starts.reserve(Frames + 1);
            app.Update(0.0f);  // the first frame settles the window
            for (auto _ : state) {
                app.starts.clear();
                for (int frame = 0; frame < Frames; ++frame) {
                    (void)mrth::os::PumpEvents();
                    app.Update(1.0f / Rate);
                }
                Report(state, app.starts);
            }
            app.Shutdown();
        }
        app.DestroyWindow();
    }
    mrth::os::StopEvents();
}

void BM_GraphicsAppFrameLoop(benchmark::State& state) {
    RunFrameLoop(state, Rate);
}
BENCHMARK(BM_GraphicsAppFrameLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GraphicsAppDisplayPacing(benchmark::State& state) {
    RunFrameLoop(state, 0);
}
BENCHMARK(BM_GraphicsAppDisplayPacing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the bare loop, the deadline advanced by whole periods; with
// precise, the same loop through the precise sleep GraphicsApp paces with
// (the timer slack tightened for the sleep), to tell the sleep's share of
// the figures from the loop's.
void RunBareLoop(benchmark::State& state, bool precise) {
    for (auto _ : state) {
        std::vector<std::uint64_t> starts;
        starts.reserve(Frames);
        std::uint64_t deadline = mrth::os::MonotonicNanoseconds();
        for (int frame = 0; frame < Frames; ++frame) {
            starts.push_back(mrth::os::MonotonicNanoseconds());
            Spin(WorkNs);
            deadline += static_cast<std::uint64_t>(PeriodNs);
            if (precise) {
                mrth::os::SleepUntilMonotonicPrecise(deadline);
            } else {
                mrth::os::SleepUntilMonotonic(deadline);
            }
        }
        Report(state, starts);
    }
}

void BM_BareAbsoluteSleep(benchmark::State& state) {
    RunBareLoop(state, false);
}
BENCHMARK(BM_BareAbsoluteSleep)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarePreciseSleep(benchmark::State& state) {
    RunBareLoop(state, true);
}
BENCHMARK(BM_BarePreciseSleep)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
