// The program as it starts for a player, in process under Xvfb: the program
// entry makes the real application with the Steam stand-in and the minimal
// client, opens the window on the render device and runs the frame loop
// and the logic thread. Once 100 ticks have run and 100 frames have been
// presented, the window gets a close event from the desktop; the loop ends,
// Shutdown runs in order and the exit code is 0.

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "hal/render/ApplicationTime.h"
#include "hal/render/RenderDevice.h"
#include "platform/AppWindow.h"
#include "platform/ProgramEntry.h"
#include "platform/tests/SdlTestEvents.h"
#include "rendertest/GlDriverPin.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/TestEnvironment.h"

namespace mrth {
namespace {

constexpr std::uint64_t TicksWanted = 100;
constexpr std::uint64_t FramesWanted = 100;

std::atomic<VethraClient*> s_app{nullptr};

struct AtDestroy {
    std::uint64_t ticks = 0;
    std::uint64_t draws = 0;
    std::uint64_t updates = 0;
    bool logicStarted = true;
    bool rendererResources = true;
    bool presenterShutDown = false;
    bool deviceGone = false;
    bool hadWindow = false;
    float applicationSeconds = 0.0f;
};
AtDestroy s_atDestroy;

TEST(VethraClientProgram, RunsUntilTheWindowIsClosed) {
    test::ApplicationEnvironment environment;
    const std::uint64_t swapsBefore = tarnwick::FramePresenter::getInstance().swapCount();

    // Watches from the side and has the main thread post the close, as the
    // desktop would, once enough has run; gives up after a while so that a
    // stuck loop fails instead of hanging.
    std::atomic<bool> closePosted{false};
    std::atomic<bool> programDone{false};
    std::thread watcher([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!programDone && std::chrono::steady_clock::now() < deadline) {
            VethraClient* const app = s_app.load();
            if (app != nullptr && app->LogicStarted() &&
                app->GetClient().tickCount() >= TicksWanted &&
                tarnwick::FramePresenter::getInstance().swapCount() - swapsBefore >= FramesWanted) {
                app->RunOnMainThread([](Application& running) {
                    AppWindow* const window = running.GetWindow();
                    ASSERT_NE(window, nullptr);
                    // The frames compiled shaders: Mesa's caches stay
                    // reachable to the leak checker.
                    test::KeepGlDriverLoaded();
                    test::Push(test::WindowChange(window->NativeId(), SDL_WINDOWEVENT_CLOSE));
                });
                closePosted = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    const char* const argv[] = {"vethraclient"};
    const int code = RunProgram(
        1, argv,
        []() -> Application* {
            auto* const app = new VethraClient;
            s_app = app;
            return app;
        },
        [](Application* made) {
            auto* const app = static_cast<VethraClient*>(made);
            s_app = nullptr;
            s_atDestroy.ticks = app->GetClient().tickCount();
            s_atDestroy.draws = app->GetClient().drawCount();
            s_atDestroy.updates = app->UpdateCount();
            s_atDestroy.logicStarted = app->LogicStarted();
            s_atDestroy.rendererResources = app->GetGpuRenderer().HasResources();
            s_atDestroy.presenterShutDown = tarnwick::FramePresenter::getInstance().isShutDown();
            s_atDestroy.deviceGone = render::GetRenderDevice() == nullptr;
            s_atDestroy.hadWindow = app->GetWindow() != nullptr;
            s_atDestroy.applicationSeconds = render::ApplicationSeconds();
            delete app;
        });
    programDone = true;
    watcher.join();

    EXPECT_TRUE(closePosted);
    EXPECT_EQ(code, 0);
    EXPECT_GE(s_atDestroy.ticks, TicksWanted);
    EXPECT_GE(s_atDestroy.draws, FramesWanted);
    EXPECT_GE(s_atDestroy.updates, FramesWanted);
    EXPECT_FALSE(s_atDestroy.logicStarted);
    EXPECT_FALSE(s_atDestroy.rendererResources);
    EXPECT_TRUE(s_atDestroy.presenterShutDown);
    EXPECT_TRUE(s_atDestroy.deviceGone);
    // Set each device frame: 100 frames at 60 per second took over a second.
    EXPECT_GT(s_atDestroy.applicationSeconds, 1.0f);
    // The entry destroyed the window before the application.
    EXPECT_FALSE(s_atDestroy.hadWindow);
}

}  // namespace
}  // namespace mrth
