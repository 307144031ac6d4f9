// Frame pacing at 60 frames per second on the real clock (run under
// xvfb-run): 600 frames through GraphicsApp's own update-and-present loop
// on the render device (events pumped, fixed steps, a clear, the present),
// beside a bare absolute-deadline clock_nanosleep loop of the same period,
// in the same run. Each frame does 2 ms of its own work. Both report the
// mean period between presents and the 50th and 99th percentiles of each
// period's distance from 16.667 ms. The same loop with no rate of its own
// (0) is paced to the display: Xvfb's swaps do not wait, so GraphicsApp
// sleeps to the refresh, a little short of 16.667 ms.
//
// Uneven frames: the same loop where the work varies as a village's frame
// does on the main thread (the canvas upload and the draw: 2 ms, and 10 ms
// in the 3 frames of 10 whose scene changed), beside the bare loop that
// does the same work and then sleeps to its deadline and presents. Both
// report the median and the 99th percentile of the periods between
// presents and their ratio (p99_x, target 1.2 at most). Repetitions make an
// application again in the same process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../PresentStamps.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "platform/graphics/GraphicsApp.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "platform/os/OsClock.h"
#include "platform/os/OsEvents.h"

namespace {

constexpr int Frames = 600;
constexpr std::int32_t Rate = 60;
constexpr double PeriodNs = 1e9 / Rate;
// A frame's own work before it waits.
constexpr std::uint64_t WorkNs = 2'000'000;
// The uneven frames' work, frame by frame in turn.
constexpr std::uint64_t UnevenWorkNs[] = {2'000'000, 2'000'000, 10'000'000, 2'000'000, 2'000'000,
                                          10'000'000, 2'000'000, 2'000'000, 10'000'000, 2'000'000};
constexpr std::size_t UnevenKinds = sizeof UnevenWorkNs / sizeof UnevenWorkNs[0];

void Spin(std::uint64_t ns) {
    const std::uint64_t until = mrth::os::MonotonicNanoseconds() + ns;
    while (mrth::os::MonotonicNanoseconds() < until) {
    }
}

// The median and 99th percentile of the periods between presents, and
// their ratio.
void ReportPeriods(benchmark::State& state, const std::vector<std::uint64_t>& presents) {
    const mrth::bench::PresentPeriods periods = mrth::bench::PeriodsOf(presents);
    state.counters["p50_ms"] = periods.p50Ms;
    state.counters["p99_ms"] = periods.p99Ms;
    state.counters["p99_x"] = periods.p50Ms > 0 ? periods.p99Ms / periods.p50Ms : 0;
    state.counters["max_ms"] = periods.maxMs;
}

// Present times in, the figures out.
void Report(benchmark::State& state, const std::vector<std::uint64_t>& times) {
    std::vector<double> deviations;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double period = static_cast<double>(times[i] - times[i - 1]);
        deviations.push_back(period > PeriodNs ? period - PeriodNs : PeriodNs - period);
    }
    std::sort(deviations.begin(), deviations.end());
    state.counters["mean_period_ms"] = static_cast<double>(times.back() - times.front()) /
                                       static_cast<double>(times.size() - 1) / 1e6;
    state.counters["p50_dev_us"] = deviations[deviations.size() / 2] / 1e3;
    state.counters["p99_dev_us"] = deviations[deviations.size() * 99 / 100] / 1e3;
    state.counters["max_dev_us"] = deviations.back() / 1e3;
}

// The frame's work happens in Render; the device notes when each present
// begins.
class PacedApp final : public mrth::GraphicsApp {
public:
    explicit PacedApp(mrth::bench::PresentStamps& stamps)
        : GraphicsApp(std::make_unique<mrth::bench::StampingDevice>(
              std::make_unique<mrth::RenderDeviceAdapter>(), stamps)) {}
    void FixedStep(bool) override {}
    void Render(float) override {
        const std::uint64_t work = uneven ? UnevenWorkNs[m_frame++ % UnevenKinds] : WorkNs;
        Spin(work);
        const float colour[4] = {0.1f, 0.2f, 0.3f, 1.0f};
        mrth::render::GetRenderDevice()->MainContext()->ClearColour(colour);
    }
    // As the client runs it: the main context stays on the main thread.
    void AdjustContextParams(mrth::render::ContextParams& params) override {
        params.threaded = false;
    }

    bool uneven = false;

private:
    std::size_t m_frame = 0;
};

// rate: the explicit limit; 0 paces to the display (Xvfb's swaps do not
// wait, so GraphicsApp sleeps to its refresh, 60 Hz when it gives none).
void RunFrameLoop(benchmark::State& state, std::int32_t rate, bool uneven) {
    std::string error;
    if (!mrth::os::StartEvents(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        mrth::bench::PresentStamps stamps;
        PacedApp app(stamps);
        app.SetFrameRates(rate, rate);
        app.uneven = uneven;
        mrth::AppParams params;
        params.width = 640;
        params.height = 480;
        if (!app.Init(params)) {
            state.SkipWithError("no application");
        } else {
            app.Update(0.0f);  // the first frame settles the window
            for (auto _ : state) {
                const std::size_t first = stamps.Count();
                for (int frame = 0; frame < Frames; ++frame) {
                    (void)mrth::os::PumpEvents();
                    app.Update(1.0f / Rate);
                }
                const std::vector<std::uint64_t> presents = stamps.Between(first, stamps.Count());
                if (uneven) {
                    ReportPeriods(state, presents);
                } else {
                    Report(state, presents);
                }
            }
            app.Shutdown();
        }
        app.DestroyWindow();
    }
    mrth::os::StopEvents();
}

void BM_GraphicsAppFrameLoop(benchmark::State& state) {
    RunFrameLoop(state, Rate, false);
}
BENCHMARK(BM_GraphicsAppFrameLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GraphicsAppDisplayPacing(benchmark::State& state) {
    RunFrameLoop(state, 0, false);
}
BENCHMARK(BM_GraphicsAppDisplayPacing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GraphicsAppUnevenFrames(benchmark::State& state) {
    RunFrameLoop(state, 0, true);
}
BENCHMARK(BM_GraphicsAppUnevenFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// Reference of the uneven frames: the same work, then the precise sleep to
// the deadline (advanced by whole periods, or from now when the work ran
// past it) and a present of the same clear on a window of the same size.
void BM_BareUnevenFrames(benchmark::State& state) {
    std::string error;
    if (!mrth::os::StartEvents(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        mrth::bench::PresentStamps stamps;
        PacedApp app(stamps);  // only for its window and device
        mrth::AppParams params;
        params.width = 640;
        params.height = 480;
        if (!app.Init(params)) {
            state.SkipWithError("no application");
        } else {
            app.Update(0.0f);
            mrth::GraphicsDevice& device = app.Device();
            mrth::render::ImmediateRenderContext* const context =
                mrth::render::GetRenderDevice()->MainContext();
            const auto period = static_cast<std::uint64_t>(PeriodNs);
            for (auto _ : state) {
                const std::size_t first = stamps.Count();
                std::uint64_t deadline = mrth::os::MonotonicNanoseconds();
                for (int frame = 0; frame < Frames; ++frame) {
                    (void)mrth::os::PumpEvents();
                    const bool locked = device.LockThreadContext();
                    if (device.BeginFrame()) {
                        Spin(UnevenWorkNs[static_cast<std::size_t>(frame) % UnevenKinds]);
                        const float colour[4] = {0.1f, 0.2f, 0.3f, 1.0f};
                        context->ClearColour(colour);
                        device.EndFrame();
                    }
                    const std::uint64_t now = mrth::os::MonotonicNanoseconds();
                    deadline = now - deadline >= period ? now : deadline + period;
                    mrth::os::SleepUntilMonotonicPrecise(deadline);
                    device.Present();
                    if (locked) device.UnlockThreadContext();
                }
                ReportPeriods(state, stamps.Between(first, stamps.Count()));
            }
            app.Shutdown();
        }
        app.DestroyWindow();
    }
    mrth::os::StopEvents();
}
BENCHMARK(BM_BareUnevenFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
