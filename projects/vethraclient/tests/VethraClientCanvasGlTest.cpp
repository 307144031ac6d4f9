// The canvas reaches the window in the running program: the real
// application with a client that paints a known canvas each frame (top half
// one colour, bottom half another); what the X server shows in the window
// is read back after some frames, then the window is closed.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "cachebuilder/ScriptAssembler.h"
#include "platform/AppWindow.h"
#include "platform/FileLocations.h"
#include "platform/ProgramEntry.h"
#include "platform/WindowSizeLimits.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "platform/tests/SdlTestEvents.h"
#include "rendertest/GlDriverPin.h"
#include "rendertest/WindowCapture.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/pix/PngDecoder.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "web/ClientPreferences.h"

namespace mrth {
namespace {

constexpr std::uint32_t TopColour = 0xC03020;
constexpr std::uint32_t BottomColour = 0x2050D0;
constexpr std::uint64_t CanvasFramesWanted = 30;

// Set by a test: the next logic tick runs this assembled script and keeps
// the VM's status code.
std::mutex s_scriptMutex;
std::string s_scriptText;
std::string s_screenshotFolder;  // made the client's screenshot folder first
std::atomic<std::int32_t> s_scriptStatus{-1};
constexpr std::int32_t TestScriptKey = 5311;
constexpr std::int32_t ResizeWidth = 900;
constexpr std::int32_t ResizeHeight = 640;

void RunOnNextTick(const std::string& text, const std::string& screenshotFolder = {}) {
    s_scriptStatus = -1;
    const std::lock_guard lock(s_scriptMutex);
    s_scriptText = text;
    s_screenshotFolder = screenshotFolder;
}
// What the painting client's logic thread made of its window after each
// tick: the canvas and the size it stores in its preferences.
std::atomic<std::int32_t> s_canvasWidth{0};
std::atomic<std::int32_t> s_canvasHeight{0};
std::atomic<std::int32_t> s_storedWidth{0};
std::atomic<std::int32_t> s_storedHeight{0};

// The UI zoom the painting client sets before each frame.
std::atomic<float> s_zoom{1.0f};
constexpr std::int32_t ZoomedMinimumSide = 64;

class PaintingClient final : public tarnwick::Client {
public:
    // On the logic thread, where scripts run.
    void tick() override {
        std::string text;
        std::string folder;
        {
            const std::lock_guard lock(s_scriptMutex);
            text.swap(s_scriptText);
            folder.swap(s_screenshotFolder);
        }
        if (!folder.empty() && clientPreferences() != nullptr)
            clientPreferences()->setScreenshotPath(folder);
        if (!text.empty()) {
            std::string error;
            std::shared_ptr<tarnwick::ClientScript> script =
                tarnwick::ClientScript::decode(test::AssembleScriptOrDie(text), error);
            if (script) {
                script->key = TestScriptKey;
                scriptLoader().cache().put(TestScriptKey, std::move(script));
                tarnwick::ScriptEvent event;
                event.args.emplace_back(TestScriptKey);
                runScriptEvent(event);
                s_scriptStatus = scriptVM().status.Code();
            }
        }
        Client::tick();
        s_canvasWidth = canvasWidth();
        s_canvasHeight = canvasHeight();
        if (tarnwick::ClientPreferences* const preferences = clientPreferences()) {
            s_storedWidth = preferences->windowWidth().value();
            s_storedHeight = preferences->windowHeight().value();
        }
    }

    // Through the client's render context, ending the frame as the
    // client's own draw does.
    void draw(bool, float) override {
        if (!hasRenderContext()) return;
        tarnwick::SoftwareRenderContext& context = renderContext();
        if (s_zoom.load() != 1.0f) {
            // The window keeps its size: a small minimum lets the canvas
            // shrink by the zoom inside it (the layout sets its own minimum
            // each frame).
            context.SetMinimumSize(ZoomedMinimumSide, ZoomedMinimumSide);
            context.SetZoom(s_zoom.load());
        }
        tarnwick::PixToolkit& toolkit = context.GetPixToolkit();
        toolkit.BeginFrame();
        toolkit.Clear();
        const std::int32_t width = context.Viewport().CanvasWidth();
        const std::int32_t height = context.Viewport().CanvasHeight();
        toolkit.FillRect(0, 0, width, height / 2, TopColour);
        toolkit.FillRect(0, height / 2, width, height - height / 2, BottomColour);
        context.Rebind(0, 0);
    }
};

std::atomic<VethraClient*> s_painted{nullptr};
std::uint64_t s_releasesAtDestroy = 0;

struct Shown {
    bool captured = false;
    // The frame's display area in the window when it was captured.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string error;
    test::RgbaImage image;
};

// The real program over a painting client, until its window is closed.
int RunPaintingProgram() {
    const char* const argv[] = {"vethraclient"};
    return RunProgram(
        1, argv,
        []() -> Application* {
            auto* const app = new VethraClient(std::make_unique<RenderDeviceAdapter>(),
                                               std::make_unique<PaintingClient>());
            s_painted = app;
            return app;
        },
        [](Application* made) {
            auto* const app = static_cast<VethraClient*>(made);
            s_painted = nullptr;
            // Shutdown released the resources; a second release frees nothing.
            app->GetGpuRenderer().DestroyResources();
            s_releasesAtDestroy = app->GetGpuRenderer().ResourceReleaseCount();
            delete app;
        });
}

struct Watched {
    int code = 0;
    bool closePosted = false;
};

// Runs the painting program while a watcher waits for its logic and enough
// presented frames, then runs `ready` once (may be empty) and `check` on the
// main thread every 20 ms until it answers true or time runs out; then
// closes the window as the desktop would.
Watched RunPaintingProgramWatched(const std::function<void(VethraClient&)>& ready,
                                  const std::function<bool(Application&)>& check) {
    const std::uint64_t swapsBefore = tarnwick::FramePresenter::getInstance().swapCount();
    std::atomic<bool> closePosted{false};
    std::atomic<bool> programDone{false};
    std::thread watcher([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool started = false;
        while (!programDone && std::chrono::steady_clock::now() < deadline) {
            VethraClient* const app = s_painted.load();
            if (app == nullptr || !app->LogicStarted() ||
                tarnwick::FramePresenter::getInstance().swapCount() - swapsBefore <
                    CanvasFramesWanted) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            if (!started) {
                if (ready) ready(*app);
                started = true;
            }
            const bool last = std::chrono::steady_clock::now() + std::chrono::seconds(5) > deadline;
            std::atomic<int> outcome{0};  // 1 not yet, 2 done (or out of time)
            app->RunOnMainThread([&check, &outcome, last](Application& running) {
                const bool done = check(running) || last;
                AppWindow* const window = running.GetWindow();
                if (done && window != nullptr) {
                    test::Push(test::WindowChange(window->NativeId(), SDL_WINDOWEVENT_CLOSE));
                }
                outcome = done ? 2 : 1;
            });
            while (outcome == 0 && !programDone)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (outcome == 2) {
                closePosted = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    Watched watched;
    watched.code = RunPaintingProgram();
    programDone = true;
    watcher.join();
    watched.closePosted = closePosted;
    return watched;
}

std::uint32_t Rgb(const test::RgbaImage& image, int x, int y) {
    const std::uint8_t* const pixel = image.At(x, y);
    return std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
}

// What the capture shows wrong, empty when it shows the whole canvas: both
// halves fill their half of the display area to its corners, and left of it
// the window shows the cleared scene.
std::string CanvasFaults(const Shown& shown) {
    const test::RgbaImage& image = shown.image;
    if (shown.width <= 8 || shown.height <= 8 || shown.x < 0 || shown.y < 0 ||
        shown.x + shown.width > image.width || shown.y + shown.height > image.height)
        return "the display area " + std::to_string(shown.width) + "x" +
               std::to_string(shown.height) + " at " + std::to_string(shown.x) + "," +
               std::to_string(shown.y) + " is not inside the window";
    std::string faults;
    const auto expect = [&](const char* where, int x, int y, std::uint32_t colour) {
        if (Rgb(image, x, y) != colour) faults += std::string(where) + " ";
    };
    const int middle = shown.x + shown.width / 2;
    expect("top-half", middle, shown.y + shown.height / 4, TopColour);
    expect("bottom-half", middle, shown.y + shown.height * 3 / 4, BottomColour);
    expect("top-left", shown.x + 1, shown.y + 1, TopColour);
    expect("bottom-right", shown.x + shown.width - 2, shown.y + shown.height - 2, BottomColour);
    if (shown.x > 0) expect("left-of-canvas", shown.x - 1, shown.y + 1, 0u);
    return faults;
}

struct ZoomedShown {
    Shown shown;
    std::int32_t canvasWidth = 0;
    std::int32_t canvasHeight = 0;
};

// Captures the window and where the front frame shows the canvas; true once
// the capture shows the whole canvas, both halves to their corners and the
// cleared window left of it (a resize clears the window until the next frame
// reaches it, and another window may cover it), or when there is no
// window to wait for.
bool CaptureShownCanvas(Application& running, Shown& shown) {
    AppWindow* const window = running.GetWindow();
    if (window == nullptr) {
        ADD_FAILURE() << "the program has no window";
        return true;
    }
    test::KeepGlDriverLoaded();
    // Another window may cover this one.
    SDL_RaiseWindow(window->GlWindow().Sdl());
    const tarnwick::SoftwareFrame& frame = tarnwick::FramePresenter::getInstance().frontFrame();
    shown.x = frame.originX;
    shown.y = frame.originY;
    shown.width = frame.displayWidth;
    shown.height = frame.displayHeight;
    shown.captured = test::CaptureWindow(window->GlWindow(), shown.image, shown.error);
    // All of it, not one pixel: another window may still cover a part.
    return shown.captured && CanvasFaults(shown).empty();
}

// Runs the painting program at a UI zoom until the window shows the canvas.
ZoomedShown ShowAtZoom(float zoom, Watched& watched) {
    s_zoom = zoom;
    ZoomedShown result;
    Shown& shown = result.shown;
    watched = RunPaintingProgramWatched(nullptr, [&](Application& running) {
        const tarnwick::SoftwareFrame& frame = tarnwick::FramePresenter::getInstance().frontFrame();
        result.canvasWidth = frame.canvasWidth;
        result.canvasHeight = frame.canvasHeight;
        return CaptureShownCanvas(running, shown);
    });
    s_zoom = 1.0f;
    return result;
}

// At zooms 2 and 5 the canvas is the display area divided by the zoom, and
// the window shows it scaled back up to fill that area.
TEST(VethraClientCanvas, AZoomedCanvasIsScaledToTheDisplayArea) {
    test::ApplicationEnvironment environment;
    for (const float zoom : {2.0f, 5.0f}) {
        SCOPED_TRACE(zoom);
        Watched watched;
        const ZoomedShown zoomed = ShowAtZoom(zoom, watched);
        const Shown& shown = zoomed.shown;
        EXPECT_EQ(watched.code, 0);
        ASSERT_TRUE(watched.closePosted);
        ASSERT_TRUE(shown.captured) << shown.error;
        EXPECT_NEAR(zoomed.canvasWidth * zoom, shown.width, zoom);
        EXPECT_NEAR(zoomed.canvasHeight * zoom, shown.height, zoom);
        EXPECT_EQ(CanvasFaults(shown), "");
    }
}

TEST(VethraClientCanvas, ThePaintedCanvasIsWhatTheWindowShows) {
    test::ApplicationEnvironment environment;
    Shown shown;
    // Captures, and again (a resize clears the window until the next frame
    // reaches it) until the canvas shows or time runs out.
    const Watched watched = RunPaintingProgramWatched(
        nullptr, [&shown](Application& running) { return CaptureShownCanvas(running, shown); });

    EXPECT_EQ(watched.code, 0);
    ASSERT_TRUE(watched.closePosted);
    ASSERT_TRUE(shown.captured) << shown.error;
    // The canvas fills the display area, scaled to it; the window around
    // it shows the cleared scene.
    EXPECT_EQ(CanvasFaults(shown), "");
    EXPECT_EQ(s_releasesAtDestroy, 1u);
}

// A screenshot file's pixels; width 0 when it does not decode.
struct ShotPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    std::uint32_t at(std::uint32_t x, std::uint32_t y) const {
        const std::uint8_t* const pixel = &rgba[(std::size_t{y} * width + x) * 4];
        return std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
    }
};

ShotPixels ReadShot(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    ShotPixels shot;
    const bool decoded = tarnwick::DecodePngRgba(
        bytes, tarnwick::PngLimitsFor(tarnwick::PngSource::CacheImage),
        [&shot](std::uint32_t w, std::uint32_t h) {
            shot.width = w;
            shot.height = h;
            shot.rgba.resize(std::size_t{w} * h * 4);
            return shot.rgba.data();
        });
    if (!decoded) shot = ShotPixels{};
    return shot;
}

// A screenshot queued by the logic side is written by the main thread after
// a present: the file decodes to the presented canvas.
TEST(VethraClientCanvas, AQueuedScreenshotHoldsThePresentedFrame) {
    test::ApplicationEnvironment environment;
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("vethra_screenshot_" + std::to_string(::getpid()) + ".png");
    std::filesystem::remove(path);
    std::int32_t canvasWidth = 0;
    std::int32_t canvasHeight = 0;
    const Watched watched = RunPaintingProgramWatched(
        [&path](VethraClient& app) { app.GetClient().screenshots().push(path.string()); },
        // On the main thread the write of a pass is complete.
        [&](Application&) {
            const tarnwick::SoftwareFrame& frame =
                tarnwick::FramePresenter::getInstance().frontFrame();
            canvasWidth = frame.canvasWidth;
            canvasHeight = frame.canvasHeight;
            return std::filesystem::exists(path);
        });

    EXPECT_EQ(watched.code, 0);
    ASSERT_TRUE(watched.closePosted);
    const ShotPixels shot = ReadShot(path);
    std::filesystem::remove(path);
    ASSERT_GT(shot.width, 0u);
    ASSERT_EQ(static_cast<std::int32_t>(shot.width), canvasWidth);
    ASSERT_EQ(static_cast<std::int32_t>(shot.height), canvasHeight);
    EXPECT_EQ(shot.at(0, 0), TopColour);
    EXPECT_EQ(shot.at(shot.width / 2, shot.height / 2 - 1), TopColour);
    EXPECT_EQ(shot.at(shot.width / 2, shot.height / 2), BottomColour);
    EXPECT_EQ(shot.at(shot.width - 1, shot.height - 1), BottomColour);
}

// A script's window size (op 5311) goes from the logic thread through the
// placement requests to the window.
TEST(VethraClientCanvas, Op5311ResizesTheWindow) {
    test::ApplicationEnvironment environment;
    Rect shown;
    const Watched watched = RunPaintingProgramWatched(
        [](VethraClient&) {
            RunOnNextTick("push_int " + std::to_string(ResizeWidth) + "\npush_int " +
                          std::to_string(ResizeHeight) + "\nop 5311 0\nreturn");
        },
        [&shown](Application& running) {
            AppWindow* const window = running.GetWindow();
            if (window == nullptr) return false;
            shown = window->ClientRect();
            return shown.width == ResizeWidth && shown.height == ResizeHeight;
        });
    EXPECT_EQ(watched.code, 0);
    ASSERT_TRUE(watched.closePosted);
    EXPECT_EQ(s_scriptStatus.load(), 0);
    EXPECT_EQ(shown.width, ResizeWidth);
    EXPECT_EQ(shown.height, ResizeHeight);
}

// The window-size table: the preferences file holds a window size of 0,
// the bound, 65536 or 2^31 - 1 at start. The program runs (no crash), and
// the window as the X server holds it, SDL's number for it, the client's
// canvas and the size the client stores back all agree, within the bound.
TEST(VethraClientCanvas, TheWindowSizeTable) {
    struct Case {
        const char* name;
        std::int64_t width;
        std::int64_t height;
        std::int32_t expectedWidth;
        std::int32_t expectedHeight;
    };
    constexpr std::int64_t Huge = 2147483647;
    const Case cases[] = {
        {"0", 0, 0, 765, 503},  // the preferences' least
        {"the bound", MaxWindowClientWidth, MaxWindowClientHeight, MaxWindowClientWidth,
         MaxWindowClientHeight},
        {"65536", 65536, 65536, MaxWindowClientWidth, MaxWindowClientHeight},
        {"2^31 - 1", Huge, Huge, MaxWindowClientWidth, MaxWindowClientHeight},
    };
    test::ApplicationEnvironment environment;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is the process's first: written there before each start.
        const std::filesystem::path folder(std::string(GetProductDataFolder().View()));
        std::filesystem::create_directories(folder);
        {
            std::ofstream file(folder / "preferences_client.dat", std::ios::trunc);
            file << "WindowHeight " << c.height << "\nWindowWidth " << c.width << "\n";
        }
        s_canvasWidth = 0;
        s_canvasHeight = 0;
        s_storedWidth = 0;
        s_storedHeight = 0;
        int sdlWidth = 0;
        int sdlHeight = 0;
        int serverWidth = 0;
        int serverHeight = 0;
        std::string error;
        const Watched watched = RunPaintingProgramWatched(nullptr, [&](Application& running) {
            AppWindow* const window = running.GetWindow();
            if (window == nullptr) return false;
            SDL_GetWindowSize(window->NativeHandle(), &sdlWidth, &sdlHeight);
            if (!test::WindowServerSize(window->GlWindow(), serverWidth, serverHeight, error))
                return false;
            return serverWidth == c.expectedWidth && serverHeight == c.expectedHeight &&
                   sdlWidth == serverWidth && sdlHeight == serverHeight &&
                   s_canvasWidth == serverWidth && s_canvasHeight == serverHeight &&
                   s_storedWidth == serverWidth && s_storedHeight == serverHeight;
        });
        EXPECT_EQ(watched.code, 0);
        ASSERT_TRUE(watched.closePosted);
        EXPECT_EQ(error, "");
        EXPECT_EQ(serverWidth, c.expectedWidth);
        EXPECT_EQ(serverHeight, c.expectedHeight);
        EXPECT_EQ(sdlWidth, serverWidth);
        EXPECT_EQ(sdlHeight, serverHeight);
        EXPECT_EQ(s_canvasWidth.load(), serverWidth);
        EXPECT_EQ(s_canvasHeight.load(), serverHeight);
        EXPECT_EQ(s_storedWidth.load(), serverWidth);
        EXPECT_EQ(s_storedHeight.load(), serverHeight);
    }
}

// A script's screenshots (op 5350) in both modes into the screenshot
// folder: at once (1) and with the interface hidden for the capture (0);
// each file decodes to the presented canvas.
TEST(VethraClientCanvas, Op5350WritesScreenshotsInBothModes) {
    test::ApplicationEnvironment environment;
    const std::filesystem::path pictures = std::filesystem::path(std::getenv("HOME")) / "shots";
    std::filesystem::create_directories(pictures);
    const auto shots = [&pictures] {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(pictures))
            found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    };
    std::int32_t canvasWidth = 0;
    std::int32_t canvasHeight = 0;
    const Watched watched = RunPaintingProgramWatched(
        [&pictures](VethraClient&) {
            const std::string folder = "push_string \"" + pictures.string() + "\"\n";
            RunOnNextTick(folder + "push_string \"now\"\npush_int 1\nop 5350 0\n" + folder +
                              "push_string \"plain\"\npush_int 0\nop 5350 0\nreturn",
                          pictures.string());
        },
        [&](Application&) {
            const tarnwick::SoftwareFrame& frame =
                tarnwick::FramePresenter::getInstance().frontFrame();
            canvasWidth = frame.canvasWidth;
            canvasHeight = frame.canvasHeight;
            return shots().size() == 2;
        });

    EXPECT_EQ(watched.code, 0);
    ASSERT_TRUE(watched.closePosted);
    EXPECT_EQ(s_scriptStatus.load(), 0);
    const std::vector<std::filesystem::path> files = shots();
    ASSERT_EQ(files.size(), 2u);
    // Named by the script, then the time stamp.
    EXPECT_EQ(files[0].filename().string().rfind("now", 0), 0u) << files[0];
    EXPECT_EQ(files[1].filename().string().rfind("plain", 0), 0u) << files[1];
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        const ShotPixels shot = ReadShot(file);
        ASSERT_GT(shot.width, 0u);
        ASSERT_EQ(static_cast<std::int32_t>(shot.width), canvasWidth);
        ASSERT_EQ(static_cast<std::int32_t>(shot.height), canvasHeight);
        EXPECT_EQ(shot.at(0, 0), TopColour);
        EXPECT_EQ(shot.at(shot.width - 1, shot.height - 1), BottomColour);
    }
}

}  // namespace
}  // namespace mrth
