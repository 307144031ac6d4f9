// A scripted minute in the sample village, frame by frame, for comparing
// what two builds of the client show. The program runs on the local world
// (its game server on stepped time) and logs in; once it has settled in the
// village the process clock becomes a stepped clock, which this trial
// moves on one frame at a time. Between two frames everything the client
// and the server sent each other has arrived and both threads of the
// client wait: the main thread for its next frame, the logic thread at the
// frame barrier. The script walks the player twice, types a line of chat
// (the villager answers), opens a menu, turns the camera, sweeps the
// pointer over the view and rests between; the server's world cycle comes
// every 36 frames (600 ms), so the villager strolls as it does. After each
// frame the window as the X server shows it is hashed.
//
//   scriptedminute --out FILE [--reference FILE] [--frames N] [--pictures DIR]
//                  [--picture-frames N,...] [--cpu FILE]
//
// writes the hashes to FILE, one a line (the first line counts them), and
// with --reference compares them frame for frame with a file another build
// wrote: the exit code is 0 when every frame is the same, 1 when some
// differ (the first ones are named, and with --pictures saved as PNG),
// 2 when the trial could not run; without a reference, --picture-frames
// names the frames --pictures keeps. --cpu writes the CPU time the
// program's threads spent on each frame (microseconds, one a line), to
// compare what two builds cost frame by frame. Run under xvfb-run with a
// 24-bit screen.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "core/LcgRandom.h"
#include "localworld/LocalWorld.h"
#include "platform/AppWindow.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "platform/os/OsClock.h"
#include "rendertest/PngWriter.h"
#include "rendertest/WindowCapture.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "testsupport/SteppedClock.h"
#include "testsupport/TempDir.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/deployment/DeploymentStart.h"
#include "web/ErrorReporter.h"

namespace {

using namespace std::chrono_literals;
using mrth::test::SteppedClock;

constexpr std::int32_t DefaultFrames = 3600;
// The server's world cycle, in frames of the client's 60 a second.
constexpr std::int32_t CycleFrames = 36;
// Five ticks of 20 ms and six frames of 1/60 s: the stepped clock starts
// on a multiple of it.
constexpr std::uint64_t AlignNanoseconds = 100'000'000;
constexpr auto Patience = 120s;
// In the village, in real time, before the clock is stepped: the region,
// the world map and the sounds load. The server's tick every half second
// keeps the client's silence limit away meanwhile.
constexpr auto SettleTime = 8s;
constexpr auto SettleTickEvery = 500ms;
// How long one frame may take to come to rest.
constexpr auto FramePatience = 30s;
constexpr int CaptureAttempts = 50;
constexpr std::size_t MostPicturesWritten = 20;
// Game key codes.
constexpr std::int32_t KeyEnter = 84;
constexpr std::int32_t KeyEscape = 13;
constexpr std::int32_t KeyLeft = 96;
// Pointer button masks.
constexpr std::int32_t LeftButton = 1;
constexpr std::int32_t RightButton = 2;

constexpr unsigned TrialSeed = 1;

std::atomic<mrth::VethraClient*> s_app{nullptr};
mrth::ErrorReporter* s_reporter = nullptr;

// Logs in once the title is ready, and publishes whether it is in game.
class TrialClient final : public mrth::tarnwick::Client {
public:
    explicit TrialClient(mrth::ErrorReporter& reporter) : Client(reporter) {}
    void tick() override {
        // The program seeds the game's generator and the C library's with
        // the time, and the title's flames draw from the first as long as
        // the login takes: seeded again as the region starts to load (its
        // tiles' tints and the palette draw from them), every run builds
        // the same village.
        if (gameState() == GameStateLoadingRegion && !m_seeded) {
            mrth::SetLcgSeed(TrialSeed);
            std::srand(TrialSeed);
            // The palette took its jitter from the generator before: made
            // again from the seeded one, before the minimap is painted.
            mrth::tarnwick::Rasteriser3D::setBrightness(
                mrth::tarnwick::FramePresenter::getInstance().brightness());
            m_seeded = true;
        }
        Client::tick();
        const bool titleReady = gameState() == GameStateTitleScreen && loadingStage() == 160;
        if (!m_loginStarted && titleReady && loginCredentials() != nullptr) {
            loginInput().loginName = mrth::test::LocalWorld::AccountName;
            loginInput().password = mrth::test::LocalWorld::AccountPassword;
            (void)loginCredentials()->setKind(mrth::tarnwick::LoginCredentials::KindPassword,
                                              mrth::test::LocalWorld::AccountName,
                                              mrth::test::LocalWorld::AccountPassword);
            setGameState(GameStateLoggingIn);
            m_loginStarted = true;
        }
        s_inGame.store(gameState() == GameStateInGame && scene() != nullptr);
    }
    static inline std::atomic<bool> s_inGame{false};

private:
    bool m_loginStarted = false;
    bool m_seeded = false;
};

struct Options {
    std::string out;
    std::string reference;
    std::string pictures;
    std::string cpu;
    std::int32_t frames = DefaultFrames;
    // Without a reference: the frames whose pictures --pictures keeps.
    std::set<std::int32_t> pictureFrames;
};

// One step of the script: what happens before frame `frame` is drawn.
using Action = std::function<void(mrth::tarnwick::input::InputEventQueue&, std::uint64_t timeMs)>;

void Click(std::map<std::int32_t, std::vector<Action>>& script, std::int32_t frame,
           std::int32_t x, std::int32_t y, std::int32_t button) {
    script[frame].push_back([x, y](auto& queue, std::uint64_t t) { queue.mouseMoved(x, y, t); });
    script[frame + 2].push_back(
        [x, y, button](auto& queue, std::uint64_t t) { queue.pointerPressed(0, button, x, y, t); });
    script[frame + 4].push_back([x, y, button](auto& queue, std::uint64_t t) {
        queue.pointerReleased(0, button, x, y, t);
    });
}

// The minute, on the 800 x 600 window a new install opens: the game view
// fills its top left (the world map's window over its lower right), the
// chat box runs below it, the side panel on the right.
std::map<std::int32_t, std::vector<Action>> Script() {
    std::map<std::int32_t, std::vector<Action>> script;
    // Idle: the villager strolls by the well.
    // A walk west over the grass.
    Click(script, 300, 120, 300, LeftButton);
    // The chat box's input line, a word typed a letter every four frames,
    // Enter: the player says it and the villager answers.
    Click(script, 900, 100, 581, LeftButton);
    const std::string typed = "hello";
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const auto c = static_cast<std::uint16_t>(typed[i]);
        script[930 + 4 * static_cast<std::int32_t>(i)].push_back(
            [c](auto& queue, std::uint64_t t) { queue.keyTyped(c, t); });
    }
    script[980].push_back([](auto& queue, std::uint64_t t) { queue.keyPressed(KeyEnter, t); });
    script[982].push_back([](auto& queue, std::uint64_t t) { queue.keyReleased(KeyEnter, t); });
    // A menu over the view, looked at, then left with Escape.
    Click(script, 1500, 400, 200, RightButton);
    script[1560].push_back([](auto& queue, std::uint64_t t) { queue.mouseMoved(410, 215, t); });
    script[1620].push_back([](auto& queue, std::uint64_t t) { queue.keyPressed(KeyEscape, t); });
    script[1622].push_back([](auto& queue, std::uint64_t t) { queue.keyReleased(KeyEscape, t); });
    // A walk back east along the path.
    Click(script, 1700, 480, 215, LeftButton);
    // The camera turned left for a second.
    script[2000].push_back([](auto& queue, std::uint64_t t) { queue.keyPressed(KeyLeft, t); });
    script[2060].push_back([](auto& queue, std::uint64_t t) { queue.keyReleased(KeyLeft, t); });
    // The pointer swept across the view: hover texts come and go.
    for (std::int32_t step = 0; step < 60; ++step) {
        const std::int32_t x = 40 + 9 * step;
        const std::int32_t y = 120 + 2 * step;
        script[2400 + step].push_back(
            [x, y](auto& queue, std::uint64_t t) { queue.mouseMoved(x, y, t); });
    }
    // Then a long idle span to the end.
    return script;
}

// The same picture twice in a row: what the window shows at rest.
// CPU nanoseconds of a clock (the process's or the calling thread's).
std::uint64_t CpuNanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

bool SettledHash(mrth::AppWindow& window, std::uint64_t& hash, std::string& error) {
    std::uint64_t previous = 0;
    if (!mrth::test::HashWindow(window.GlWindow(), previous, nullptr, error)) return false;
    for (int attempt = 0; attempt < CaptureAttempts; ++attempt) {
        std::uint64_t again = 0;
        if (!mrth::test::HashWindow(window.GlWindow(), again, nullptr, error)) return false;
        if (again == previous) {
            hash = again;
            return true;
        }
        previous = again;
        std::this_thread::sleep_for(2ms);
    }
    error = "the window did not come to rest";
    return false;
}

class Trial {
public:
    Trial(const Options& options, mrth::test::LocalWorld& world)
        : m_options(options), m_world(world) {}

    // On a thread of its own while the program runs; the program is asked
    // to end when it returns.
    void Drive(mrth::VethraClient& app) {
        m_ok = run(app);
        // Back on the system clock, every stepped sleep let go, so the
        // program can end.
        mrth::SetProcessClock(nullptr);
        if (m_clock) m_clock->AdvanceTo(~std::uint64_t{0} >> 1);
        app.RunOnMainThread([](mrth::Application& program) {
            (void)static_cast<mrth::GraphicsApp&>(program).RequestQuit();
        });
    }

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    const std::vector<std::uint64_t>& hashes() const { return m_hashes; }
    const std::vector<std::uint64_t>& cpuNanoseconds() const { return m_cpu; }

private:
    bool fail(std::string what) {
        m_error = std::move(what);
        return false;
    }

    bool run(mrth::VethraClient& app) {
        mrth::test::FakeGameServer& server = m_world.GameServer();
        const auto until = std::chrono::steady_clock::now() + Patience;
        while (!TrialClient::s_inGame.load()) {
            if (std::chrono::steady_clock::now() > until) return fail("the village was not reached");
            server.step(false);
            std::this_thread::sleep_for(SettleTickEvery);
        }
        for (auto settled = std::chrono::steady_clock::now() + SettleTime;
             std::chrono::steady_clock::now() < settled;) {
            server.step(false);
            std::this_thread::sleep_for(SettleTickEvery);
        }
        mrth::tarnwick::Client& client = app.GetClient();
        mrth::tarnwick::ServerConnection* const connection = client.connectionIfMade();
        if (connection == nullptr) return fail("no game connection");
        mrth::AppWindow* const window = app.GetWindow();
        if (window == nullptr) return fail("no window");

        // A start on a whole multiple of 100 ms, some frames ahead of the
        // system clock: the first stepped frame is late and starts the
        // frame schedule there, so the frames meet the 20 ms ticks alike
        // in every run.
        const std::uint64_t start =
            (mrth::os::MonotonicNanoseconds() / AlignNanoseconds + 2) * AlignNanoseconds;
        m_clock = std::make_unique<SteppedClock>(start);
        mrth::SetProcessClock(m_clock.get());
        if (!quiesce(*connection)) return fail("the program did not come to rest on the clock");

        const auto script = Script();
        std::int32_t picturesWritten = 0;
        for (std::int32_t frame = 0; frame < m_options.frames; ++frame) {
            const std::uint64_t nowMs = m_clock->NowNanoseconds() / 1'000'000;
            if (const auto found = script.find(frame); found != script.end()) {
                for (const Action& action : found->second) action(client.inputQueue(), nowMs);
            }
            // The program's threads: the process's time less this thread's.
            const std::uint64_t process0 = CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
            const std::uint64_t own0 = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
            if (frame % CycleFrames == 0) {
                server.step(true);
                if (!quiesce(*connection)) return fail("the server's step did not arrive");
            }
            // The main thread's next frame is due.
            m_clock->AdvanceTo(m_clock->PreciseDeadline());
            if (!quiesce(*connection)) {
                return fail("frame " + std::to_string(frame) + " did not come to rest");
            }
            const std::uint64_t process1 = CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
            const std::uint64_t own1 = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
            m_cpu.push_back((process1 - process0) - (own1 - own0));
            std::uint64_t hash = 0;
            std::string error;
            if (!SettledHash(*window, hash, error)) {
                return fail("frame " + std::to_string(frame) + ": " + error);
            }
            m_hashes.push_back(hash);
            if (wantPicture(frame, hash) &&
                static_cast<std::size_t>(picturesWritten) < MostPicturesWritten) {
                mrth::test::RgbaImage image;
                std::uint64_t ignored = 0;
                if (mrth::test::HashWindow(window->GlWindow(), ignored, &image, error)) {
                    const std::string path =
                        m_options.pictures + "/frame-" + std::to_string(frame) + ".png";
                    if (mrth::test::WritePng(path, image, error)) ++picturesWritten;
                }
            }
        }
        return true;
    }

    // With a reference, the first frames that differ from it are kept;
    // without, the frames asked for.
    bool wantPicture(std::int32_t frame, std::uint64_t hash) {
        if (m_options.pictures.empty()) return false;
        if (m_reference.empty()) return m_options.pictureFrames.contains(frame);
        const auto at = static_cast<std::size_t>(frame);
        return at < m_reference.size() && m_reference[at] != hash;
    }

public:
    void setReference(std::vector<std::uint64_t> reference) { m_reference = std::move(reference); }

private:
    // Both threads of the client wait for the next frame and nothing sent
    // between the client and the server is on its way.
    bool quiesce(mrth::tarnwick::ServerConnection& connection) {
        mrth::test::FakeGameServer& server = m_world.GameServer();
        mrth::tarnwick::FramePresenter& presenter = mrth::tarnwick::FramePresenter::getInstance();
        const auto until = std::chrono::steady_clock::now() + FramePatience;
        for (;;) {
            const bool mainWaits = m_clock->WaitForPreciseSleeper(1ms);
            const bool logicWaits = presenter.waitingAtBarrier() == 1;
            const bool sent = connection.bytesQueued() == connection.bytesSent() &&
                              server.clientPacketBytesRead() == connection.bytesSent();
            const bool answered = server.idle() && server.stepsMade() == server.stepsAsked() &&
                                  server.packetBodyBytesSent() == connection.bytesReceived();
            if (mainWaits && logicWaits && sent && answered) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(200us);
        }
    }

    const Options& m_options;
    mrth::test::LocalWorld& m_world;
    std::unique_ptr<SteppedClock> m_clock;
    std::vector<std::uint64_t> m_hashes;
    std::vector<std::uint64_t> m_cpu;
    std::vector<std::uint64_t> m_reference;
    bool m_ok = false;
    std::string m_error;
};

bool ReadHashes(const std::string& path, std::vector<std::uint64_t>& hashes) {
    std::ifstream in(path);
    std::size_t count = 0;
    if (!(in >> count)) return false;
    hashes.clear();
    for (std::size_t i = 0; i < count; ++i) {
        std::string word;
        if (!(in >> word)) return false;
        hashes.push_back(std::strtoull(word.c_str(), nullptr, 16));
    }
    return true;
}

bool WriteHashes(const std::string& path, const std::vector<std::uint64_t>& hashes) {
    std::ofstream out(path);
    out << hashes.size() << "\n";
    for (const std::uint64_t hash : hashes) {
        char line[24];
        std::snprintf(line, sizeof line, "%016llx\n", static_cast<unsigned long long>(hash));
        out << line;
    }
    return static_cast<bool>(out);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: scriptedminute --out FILE [--reference FILE] [--frames N] "
                 "[--pictures DIR] [--picture-frames N,...] [--cpu FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--out") {
            options.out = value;
        } else if (name == "--reference") {
            options.reference = value;
        } else if (name == "--pictures") {
            options.pictures = value;
        } else if (name == "--cpu") {
            options.cpu = value;
        } else if (name == "--frames") {
            options.frames = std::atoi(value.c_str());
        } else if (name == "--picture-frames") {
            for (std::size_t at = 0; at < value.size();) {
                const std::size_t comma = std::min(value.find(',', at), value.size());
                options.pictureFrames.insert(std::atoi(value.substr(at, comma - at).c_str()));
                at = comma + 1;
            }
        } else {
            return Usage();
        }
    }
    if (options.out.empty() || options.frames <= 0 || argc % 2 == 0) return Usage();
    std::vector<std::uint64_t> reference;
    if (!options.reference.empty() && !ReadHashes(options.reference, reference)) {
        std::fprintf(stderr, "scriptedminute: cannot read %s\n", options.reference.c_str());
        return 2;
    }

    mrth::test::LocalWorld::Options worldOptions;
    worldOptions.content = mrth::test::LocalWorld::Content::SampleWorld;
    worldOptions.steppedGameTime = true;
    std::string reason;
    const auto world = mrth::test::LocalWorld::Start(worldOptions, reason);
    if (!world) {
        std::fprintf(stderr, "scriptedminute: the local world did not start: %s\n", reason.c_str());
        return 2;
    }
    mrth::test::TempDir home;
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    mrth::ErrorReporter reporter;
    s_reporter = &reporter;

    Trial trial(options, *world);
    trial.setReference(reference);
    std::thread driver([&trial] {
        while (s_app.load() == nullptr) std::this_thread::sleep_for(20ms);
        trial.Drive(*s_app.load());
    });
    std::vector<std::string> arguments{"vethraclient", mrth::SettingsOption, world->SettingsFile()};
    std::vector<char*> argv2;
    for (std::string& argument : arguments) argv2.push_back(argument.data());
    const int code = mrth::RunDeployedProgram(
        static_cast<int>(argv2.size()), argv2.data(),
        []() -> mrth::Application* {
            auto* const app = new mrth::VethraClient(std::make_unique<mrth::RenderDeviceAdapter>(),
                                                     std::make_unique<TrialClient>(*s_reporter));
            s_app = app;
            return app;
        },
        [](mrth::Application* made) {
            s_app = nullptr;
            delete made;
        });
    driver.join();
    if (!trial.ok()) {
        std::fprintf(stderr, "scriptedminute: %s (program exit %d)\n", trial.error().c_str(), code);
        return 2;
    }
    if (!WriteHashes(options.out, trial.hashes())) {
        std::fprintf(stderr, "scriptedminute: cannot write %s\n", options.out.c_str());
        return 2;
    }
    if (!options.cpu.empty()) {
        std::ofstream cpu(options.cpu);
        for (const std::uint64_t nanoseconds : trial.cpuNanoseconds())
            cpu << nanoseconds / 1000 << '\n';
        if (!cpu) {
            std::fprintf(stderr, "scriptedminute: cannot write %s\n", options.cpu.c_str());
            return 2;
        }
    }
    std::size_t distinct = 1;
    for (std::size_t i = 1; i < trial.hashes().size(); ++i)
        distinct += trial.hashes()[i] != trial.hashes()[i - 1] ? 1 : 0;
    std::printf("scriptedminute: %zu frames, %zu pictures (a change between frames)\n",
                trial.hashes().size(), distinct);
    if (reference.empty()) return 0;
    std::size_t differing = 0;
    std::size_t first = 0;
    const std::size_t common = std::min(reference.size(), trial.hashes().size());
    for (std::size_t i = 0; i < common; ++i) {
        if (reference[i] == trial.hashes()[i]) continue;
        if (differing == 0) first = i;
        ++differing;
    }
    if (differing == 0 && reference.size() == trial.hashes().size()) {
        std::printf("scriptedminute: every frame is the reference's\n");
        return 0;
    }
    std::printf("scriptedminute: %zu of %zu frames differ from the reference (first: frame %zu)%s\n",
                differing, common, first,
                reference.size() != trial.hashes().size() ? "; the counts differ" : "");
    return 1;
}
