// The real client's frame under Xvfb (run under xvfb-run): the program
// started on the local world's settings file, measured at the title and
// logged in to the world, beside two bare frames of the same window in the
// same run, made by the main thread while the logic thread waits at the
// frame barrier: a clear and a present, and the same with the renderer
// drawing a still canvas with content everywhere (what presenting a frame
// costs at the least: the window filled with the canvas layer). Each
// figure is the CPU time of the whole client process (every thread: main,
// logic, the software rasteriser's, audio, network) per presented frame
// over a few seconds at the pace the program keeps by itself (FpsLimit 0:
// the display's refresh). The local world runs in a child process, so its
// servers are not counted; the X server is not counted either. Each
// repetition of a row is a run of its own: the program in a new process,
// started, measured and ended again.
//
// Counters: fps, cores (CPU seconds per second), and on the client's rows
// x_bare (its CPU time per frame / the bare frame's); main, logic and
// raster split cores among the main thread, the logic thread and the
// software rasteriser's threads (the rest is audio, network and loading);
// p50_ms, p99_ms and p99_x, the median and 99th percentile of the periods
// between presents (when each present began) and their ratio: the frame
// pacing a viewer sees.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../PresentStamps.h"
#include "../ProcessCpu.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "localworld/LocalWorld.h"
#include "platform/AppWindow.h"
#include "platform/graphics/DisplayPacer.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "platform/os/OsClock.h"
#include "platform/os/OsSignals.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "testsupport/ForkedProcess.h"
#include "testsupport/TempDir.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/deployment/DeploymentStart.h"
#include "web/ErrorReporter.h"

namespace {

using namespace std::chrono_literals;

constexpr auto MeasureTime = 6s;
constexpr auto SettleTime = 3s;
// Logged in, as a player standing in the village sees it: the region
// loaded, the villager strolling (the scene is drawn again only when it
// changes), over a window as long as the /proc figures of the program.
constexpr auto WorldSettleTime = 10s;
constexpr auto WorldMeasureTime = 20s;
constexpr auto Patience = 120s;
// A run's process that has not sent its figures by then is ended: twice
// the waits above, with the measuring windows.
constexpr unsigned RunDeadlineSeconds = 600;
// The longest error text a run's process sends back.
constexpr std::int32_t MaxErrorBytes = 512;

using mrth::bench::ProcessCpuNanoseconds;

struct Figures {
    bool measured = false;
    double cpuMsPerFrame = 0;
    double fps = 0;
    double cores = 0;
    // Cores of the main thread, the logic thread, the rasteriser's threads.
    double mainCores = 0;
    double logicCores = 0;
    double rasterCores = 0;
    mrth::bench::PresentPeriods periods;
};

// When each of the program's presents began, noted by its device.
mrth::bench::PresentStamps* s_presents = nullptr;

std::vector<std::uint64_t> PresentsSince(std::size_t first) {
    return s_presents->Between(first, s_presents->Count());
}

enum class ThreadKind { Main, Logic, Raster, Other };

ThreadKind KindOf(const std::string& name) {
    if (name == "Main") return ThreadKind::Main;
    if (name == "Logic thread") return ThreadKind::Logic;
    if (name.rfind("llvmpipe", 0) == 0) return ThreadKind::Raster;
    return ThreadKind::Other;
}

// CPU nanoseconds of every thread of this process by its id, with its kind:
// the kernel's per-thread clock, read through the id-made clock id.
std::map<long, std::pair<ThreadKind, std::uint64_t>> ThreadCpuNs() {
    std::map<long, std::pair<ThreadKind, std::uint64_t>> threads;
    DIR* const tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return threads;
    while (const dirent* const entry = readdir(tasks)) {
        const long tid = std::strtol(entry->d_name, nullptr, 10);
        if (tid <= 0) continue;
        std::ifstream comm("/proc/self/task/" + std::string(entry->d_name) + "/comm");
        std::string name;
        std::getline(comm, name);
        const auto clock = static_cast<clockid_t>((~static_cast<clockid_t>(tid) << 3) | 6);
        timespec now{};
        if (clock_gettime(clock, &now) != 0) continue;
        threads[tid] = {KindOf(name), static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
                                          static_cast<std::uint64_t>(now.tv_nsec)};
    }
    closedir(tasks);
    return threads;
}

// Each kind's cores between two readings over wallSeconds; a thread that
// began in between counts from 0.
void SplitByThread(const std::map<long, std::pair<ThreadKind, std::uint64_t>>& before,
                   const std::map<long, std::pair<ThreadKind, std::uint64_t>>& after,
                   double wallSeconds, Figures& figures) {
    for (const auto& [tid, reading] : after) {
        const auto earlier = before.find(tid);
        const std::uint64_t start = earlier != before.end() ? earlier->second.second : 0;
        const double cores =
            static_cast<double>(reading.second - std::min(start, reading.second)) / 1e9 /
            wallSeconds;
        if (reading.first == ThreadKind::Main) figures.mainCores += cores;
        if (reading.first == ThreadKind::Logic) figures.logicCores += cores;
        if (reading.first == ThreadKind::Raster) figures.rasterCores += cores;
    }
}

struct Run {
    std::string error;
    Figures bare;
    Figures bareCanvas;
    Figures title;
    Figures world;
};

// The local world in a child process, forked before this process has any
// thread: its servers' CPU time stays out of the figures.
class WorldProcess {
public:
    bool Start(std::string& error) {
        int ready[2];
        int stop[2];
        if (pipe(ready) != 0 || pipe(stop) != 0) {
            error = "pipe";
            return false;
        }
        m_child = fork();
        if (m_child < 0) {
            error = "fork";
            return false;
        }
        if (m_child == 0) {
            close(ready[0]);
            close(stop[1]);
            std::string reason;
            // The village scripts/run-client serves.
            mrth::test::LocalWorld::Options options;
            options.content = mrth::test::LocalWorld::Content::SampleWorld;
            auto world = mrth::test::LocalWorld::Start(options, reason);
            const std::string answer = world ? "ok " + world->SettingsFile() : "no " + reason;
            (void)!write(ready[1], answer.data(), answer.size());
            close(ready[1]);
            char byte = 0;
            (void)!read(stop[0], &byte, 1);  // returns when the parent closes its end
            world.reset();
            _exit(0);
        }
        close(ready[1]);
        close(stop[0]);
        m_stop = stop[1];
        std::string answer;
        char buffer[512];
        for (ssize_t got; (got = read(ready[0], buffer, sizeof buffer)) > 0;) {
            answer.append(buffer, static_cast<std::size_t>(got));
        }
        close(ready[0]);
        if (answer.rfind("ok ", 0) != 0) {
            error = "the local world did not start: " + answer;
            return false;
        }
        m_settings = answer.substr(3);
        return true;
    }
    ~WorldProcess() {
        if (m_stop >= 0) close(m_stop);
        if (m_child > 0) waitpid(m_child, nullptr, 0);
    }
    const std::string& Settings() const { return m_settings; }

private:
    pid_t m_child = -1;
    int m_stop = -1;
    std::string m_settings;
};

// The client the program runs: it logs in when asked, and publishes its
// game state for the measuring thread.
class BenchClient final : public mrth::tarnwick::Client {
public:
    explicit BenchClient(mrth::ErrorReporter& reporter) : Client(reporter) {}
    void tick() override {
        Client::tick();
        const bool titleReady = gameState() == GameStateTitleScreen && loadingStage() == 160;
        if (s_logIn.load() && !m_loginStarted && titleReady && loginCredentials() != nullptr) {
            loginInput().loginName = mrth::test::LocalWorld::AccountName;
            loginInput().password = mrth::test::LocalWorld::AccountPassword;
            (void)loginCredentials()->setKind(mrth::tarnwick::LoginCredentials::KindPassword,
                                              mrth::test::LocalWorld::AccountName,
                                              mrth::test::LocalWorld::AccountPassword);
            setGameState(GameStateLoggingIn);
            m_loginStarted = true;
        }
        s_titleReady.store(titleReady);
        s_inGame.store(gameState() == GameStateInGame && scene() != nullptr);
    }

    static inline std::atomic<bool> s_logIn{false};
    static inline std::atomic<bool> s_titleReady{false};
    static inline std::atomic<bool> s_inGame{false};

private:
    bool m_loginStarted = false;
};

std::atomic<mrth::VethraClient*> s_app{nullptr};
mrth::ErrorReporter* s_reporter = nullptr;

bool WaitFor(const std::atomic<bool>& flag) {
    const auto until = std::chrono::steady_clock::now() + Patience;
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > until || s_app.load() == nullptr) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::int32_t FramesDrawn(mrth::VethraClient& app) {
    std::int32_t frames = 0;
    app.RunOnMainThreadAndWait([&frames](mrth::Application& program) {
        frames = static_cast<mrth::GraphicsApp&>(program).FramesDrawn();
    });
    return frames;
}

// The program's own frames for measure after settle.
Figures MeasureProgram(mrth::VethraClient& app, std::chrono::seconds settle,
                       std::chrono::seconds measure) {
    std::this_thread::sleep_for(settle);
    const std::int32_t frames0 = FramesDrawn(app);
    const std::size_t presents0 = s_presents->Count();
    const auto threads0 = ThreadCpuNs();
    const std::uint64_t cpu0 = ProcessCpuNanoseconds();
    const std::uint64_t wall0 = mrth::os::MonotonicNanoseconds();
    std::this_thread::sleep_for(measure);
    const std::int32_t frames1 = FramesDrawn(app);
    const std::uint64_t cpu1 = ProcessCpuNanoseconds();
    const std::uint64_t wall1 = mrth::os::MonotonicNanoseconds();
    const auto threads1 = ThreadCpuNs();
    Figures figures;
    figures.periods = mrth::bench::PeriodsOf(PresentsSince(presents0));
    const double frames = static_cast<double>(frames1 - frames0);
    if (frames <= 0) return figures;
    const double wallSeconds = static_cast<double>(wall1 - wall0) / 1e9;
    figures.measured = true;
    figures.cpuMsPerFrame = static_cast<double>(cpu1 - cpu0) / 1e6 / frames;
    figures.fps = frames / wallSeconds;
    figures.cores = static_cast<double>(cpu1 - cpu0) / 1e9 / wallSeconds;
    SplitByThread(threads0, threads1, wallSeconds, figures);
    return figures;
}

// On the main thread, inside one of its updates: frames of a clear and a
// present of the client's window, paced as the program paces (the same
// DisplayPacer), while the logic thread waits at the frame barrier. With
// canvas, the renderer draws an opaque canvas of the window's size that
// does not change (uploaded once) in place of the clear.
Figures MeasureBare(mrth::VethraClient& app, bool canvas) {
    Figures figures;
    app.RunOnMainThreadAndWait([&figures, canvas](mrth::Application& program) {
        auto& graphics = static_cast<mrth::GraphicsApp&>(program);
        mrth::GraphicsDevice& device = graphics.Device();
        mrth::AppWindow* const window = graphics.GetWindow();
        const std::int32_t refreshHz = window != nullptr ? window->DisplayRefreshHz() : 0;
        mrth::DisplayPacer pacer;
        mrth::tarnwick::GpuRenderer* const renderer = mrth::tarnwick::GpuRenderer::Instance();
        const mrth::render::ImmediateRenderContext* const context =
            mrth::render::GetRenderDevice()->MainContext();
        const auto width = static_cast<std::int32_t>(context->Gl().Width());
        const auto height = static_cast<std::int32_t>(context->Gl().Height());
        const std::vector<std::uint32_t> pixels(
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF405060u);
        const auto frame = [&](std::uint64_t& reference) {
            const std::uint64_t start = mrth::os::MonotonicNanoseconds();
            const std::uint64_t period = pacer.PeriodNs(refreshHz);
            if (period != 0 && start - reference < period) {
                reference += period;
                mrth::os::SleepUntilMonotonic(reference);
            } else {
                reference = start;
            }
            pacer.AddFrame(start, mrth::os::MonotonicNanoseconds() - start, refreshHz);
            const bool locked = device.LockThreadContext();
            if (device.BeginFrame()) {
                if (canvas && renderer != nullptr) {
                    renderer->EnsureUiTargets(width, height);
                    renderer->UploadDirtyTiles(pixels.data());
                    renderer->FinishUpload();
                    renderer->DrawFrame();
                } else {
                    const float colour[4] = {0.1f, 0.2f, 0.3f, 1.0f};
                    mrth::render::GetRenderDevice()->MainContext()->ClearColour(colour);
                }
                device.EndFrame();
            }
            device.Present();
            if (locked) device.UnlockThreadContext();
        };
        std::uint64_t reference = 0;
        const std::uint64_t settleUntil =
            mrth::os::MonotonicNanoseconds() +
            static_cast<std::uint64_t>(std::chrono::nanoseconds(SettleTime).count()) / 3;
        while (mrth::os::MonotonicNanoseconds() < settleUntil) frame(reference);
        const auto threads0 = ThreadCpuNs();
        const std::size_t presents0 = s_presents->Count();
        const std::uint64_t cpu0 = ProcessCpuNanoseconds();
        const std::uint64_t wall0 = mrth::os::MonotonicNanoseconds();
        const std::uint64_t until =
            wall0 + static_cast<std::uint64_t>(std::chrono::nanoseconds(MeasureTime).count());
        int frames = 0;
        while (mrth::os::MonotonicNanoseconds() < until) {
            frame(reference);
            ++frames;
        }
        const std::uint64_t cpu1 = ProcessCpuNanoseconds();
        const double wallSeconds =
            static_cast<double>(mrth::os::MonotonicNanoseconds() - wall0) / 1e9;
        SplitByThread(threads0, ThreadCpuNs(), wallSeconds, figures);
        figures.periods = mrth::bench::PeriodsOf(PresentsSince(presents0));
        figures.measured = frames > 0;
        figures.cpuMsPerFrame = static_cast<double>(cpu1 - cpu0) / 1e6 / frames;
        figures.fps = frames / wallSeconds;
        figures.cores = static_cast<double>(cpu1 - cpu0) / 1e9 / wallSeconds;
    });
    return figures;
}

Run RunOnce() {
    Run run;
    WorldProcess world;
    if (!world.Start(run.error)) return run;
    mrth::test::TempDir home;
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    mrth::ErrorReporter reporter;
    s_reporter = &reporter;
    mrth::bench::PresentStamps presents;
    s_presents = &presents;

    std::thread measurer([&run] {
        // The program's object exists once its factory ran.
        while (s_app.load() == nullptr) std::this_thread::sleep_for(20ms);
        mrth::VethraClient* const app = s_app.load();
        if (!WaitFor(BenchClient::s_titleReady)) {
            run.error = "the title was not reached";
        } else {
            run.title = MeasureProgram(*app, SettleTime, MeasureTime);
            run.bare = MeasureBare(*app, false);
            run.bareCanvas = MeasureBare(*app, true);
            BenchClient::s_logIn.store(true);
            if (!WaitFor(BenchClient::s_inGame)) {
                run.error = "the world was not entered";
            } else {
                run.world = MeasureProgram(*app, WorldSettleTime, WorldMeasureTime);
            }
        }
        app->RunOnMainThread([](mrth::Application& program) {
            (void)static_cast<mrth::GraphicsApp&>(program).RequestQuit();
        });
    });

    std::vector<std::string> arguments{"vethraclient", mrth::SettingsOption, world.Settings()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    const int code = mrth::RunDeployedProgram(
        static_cast<int>(argv.size()), argv.data(),
        []() -> mrth::Application* {
            auto* const app = new mrth::VethraClient(
                std::make_unique<mrth::bench::StampingDevice>(
                    std::make_unique<mrth::RenderDeviceAdapter>(), *s_presents),
                std::make_unique<BenchClient>(*s_reporter));
            s_app = app;
            return app;
        },
        [](mrth::Application* made) {
            s_app = nullptr;
            delete made;
        });
    measurer.join();
    s_presents = nullptr;
    if (code != 0 && run.error.empty())
        run.error = "the program ended with " + std::to_string(code);
    return run;
}

// A run's figures go back to the benchmark's process as 32-bit words.
using Channel = mrth::test::ForkedProcess::Channel;

void SendDouble(Channel& channel, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    channel.Send(static_cast<std::int32_t>(bits >> 32));
    channel.Send(static_cast<std::int32_t>(bits & 0xFFFFFFFFu));
}

bool ReceiveDouble(mrth::test::ForkedProcess& process, double& value) {
    std::int32_t high = 0;
    std::int32_t low = 0;
    if (!process.Receive(high) || !process.Receive(low)) return false;
    value = std::bit_cast<double>(std::uint64_t{static_cast<std::uint32_t>(high)} << 32 |
                                  static_cast<std::uint32_t>(low));
    return true;
}

void SendRun(Channel& channel, const Run& run) {
    for (const Figures* figures : {&run.bare, &run.bareCanvas, &run.title, &run.world}) {
        channel.Send(figures->measured ? 1 : 0);
        for (const double value :
             {figures->cpuMsPerFrame, figures->fps, figures->cores, figures->mainCores,
              figures->logicCores, figures->rasterCores, figures->periods.p50Ms,
              figures->periods.p99Ms, figures->periods.maxMs})
            SendDouble(channel, value);
    }
    const auto bytes = static_cast<std::int32_t>(
        std::min(run.error.size(), static_cast<std::size_t>(MaxErrorBytes)));
    channel.Send(bytes);
    for (std::int32_t i = 0; i < bytes; ++i)
        channel.Send(static_cast<unsigned char>(run.error[static_cast<std::size_t>(i)]));
}

bool ReceiveRun(mrth::test::ForkedProcess& process, Run& run) {
    for (Figures* figures : {&run.bare, &run.bareCanvas, &run.title, &run.world}) {
        std::int32_t measured = 0;
        if (!process.Receive(measured)) return false;
        figures->measured = measured != 0;
        for (double* value :
             {&figures->cpuMsPerFrame, &figures->fps, &figures->cores, &figures->mainCores,
              &figures->logicCores, &figures->rasterCores, &figures->periods.p50Ms,
              &figures->periods.p99Ms, &figures->periods.maxMs}) {
            if (!ReceiveDouble(process, *value)) return false;
        }
    }
    std::int32_t bytes = 0;
    if (!process.Receive(bytes) || bytes < 0 || bytes > MaxErrorBytes) return false;
    run.error.clear();
    for (std::int32_t i = 0; i < bytes; ++i) {
        std::int32_t byte = 0;
        if (!process.Receive(byte)) return false;
        run.error.push_back(static_cast<char>(byte));
    }
    return true;
}

// One run in a process of its own, forked from this one, which starts no
// thread (a second application in one process is not supported).
Run RunInItsOwnProcess() {
    std::fflush(nullptr);  // else the child's output would repeat what is buffered
    mrth::test::ForkedProcess process([](Channel& channel) {
        mrth::os::ArmProcessAlarm(RunDeadlineSeconds);
        SendRun(channel, RunOnce());
        return 0;
    });
    Run run;
    if (!process.Started() || !ReceiveRun(process, run)) {
        run = Run{};
        run.error = "the run's process ended without its figures";
    }
    (void)process.Wait();
    return run;
}

// The k-th repetition of every row (one call of it, one iteration) reports
// run k, made when first asked for: each repetition is a measurement of its
// own, and a row's ratios to the bare frames compare figures of one run.
const Run& RunNumber(std::size_t k) {
    static std::vector<std::unique_ptr<const Run>> runs;
    while (runs.size() <= k) runs.push_back(std::make_unique<const Run>(RunInItsOwnProcess()));
    return *runs[k];
}

void Report(benchmark::State& state, const Run& run, const Figures& figures, const Figures* bare,
            const Figures* bareCanvas) {
    for (auto _ : state) state.SetIterationTime(figures.cpuMsPerFrame / 1e3);
    if (!figures.measured) {
        state.SkipWithError(run.error.empty() ? "not measured" : run.error.c_str());
        return;
    }
    state.counters["fps"] = figures.fps;
    state.counters["cores"] = figures.cores;
    state.counters["main"] = figures.mainCores;
    state.counters["logic"] = figures.logicCores;
    state.counters["raster"] = figures.rasterCores;
    state.counters["p50_ms"] = figures.periods.p50Ms;
    state.counters["p99_ms"] = figures.periods.p99Ms;
    if (figures.periods.p50Ms > 0)
        state.counters["p99_x"] = figures.periods.p99Ms / figures.periods.p50Ms;
    if (bare != nullptr && bare->measured) {
        state.counters["x_bare"] = figures.cpuMsPerFrame / bare->cpuMsPerFrame;
    }
    if (bareCanvas != nullptr && bareCanvas->measured) {
        state.counters["x_canvas"] = figures.cpuMsPerFrame / bareCanvas->cpuMsPerFrame;
    }
}

void BM_BareClearAndPresent(benchmark::State& state) {
    static std::size_t repetitions = 0;
    const Run& run = RunNumber(repetitions++);
    Report(state, run, run.bare, nullptr, nullptr);
}

void BM_BareCanvasAndPresent(benchmark::State& state) {
    static std::size_t repetitions = 0;
    const Run& run = RunNumber(repetitions++);
    Report(state, run, run.bareCanvas, &run.bare, nullptr);
}

void BM_ClientFrameTitle(benchmark::State& state) {
    static std::size_t repetitions = 0;
    const Run& run = RunNumber(repetitions++);
    Report(state, run, run.title, &run.bare, &run.bareCanvas);
}

void BM_ClientFrameWorld(benchmark::State& state) {
    static std::size_t repetitions = 0;
    const Run& run = RunNumber(repetitions++);
    Report(state, run, run.world, &run.bare, &run.bareCanvas);
}

BENCHMARK(BM_BareClearAndPresent)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCanvasAndPresent)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientFrameTitle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientFrameWorld)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
