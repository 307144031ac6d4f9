// A small application on GraphicsApp over the real render device, on Mesa
// under Xvfb: it opens its window, clears and presents paced frames,
// follows a resize and closes cleanly.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "hal/render/DeviceResource.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "platform/AppWindow.h"
#include "platform/Window.h"
#include "platform/graphics/GraphicsApp.h"
#include "platform/os/OsEvents.h"
#include "platform/tests/SdlTestEvents.h"
#include "rendertest/CountingGlContextLayer.h"
#include "testsupport/ForkedProcess.h"

namespace mrth {
namespace {

class ClearingApp final : public GraphicsApp {
public:
    void FixedStep(bool) override { ++steps; }
    void Render(float) override {
        const float colour[4] = {0.1f, 0.2f, 0.3f, 1.0f};
        render::GetRenderDevice()->MainContext()->ClearColour(colour);
        ++renders;
    }
    // As the client does: the main context stays on the main thread.
    void AdjustContextParams(render::ContextParams& params) override { params.threaded = false; }
    void SaveWindowPlacement(AppWindow&) override { ++placementsSaved; }

    int steps = 0;
    int renders = 0;
    int placementsSaved = 0;
};

class ResizeListener final : public render::DeviceResource {
public:
    ResizeListener() : DeviceResource(0) {}
    void OnBackBufferResized(std::int32_t, std::int32_t, std::int32_t width,
                             std::int32_t height) override {
        ++calls;
        lastWidth = width;
        lastHeight = height;
    }
    int calls = 0;
    std::int32_t lastWidth = 0;
    std::int32_t lastHeight = 0;
};

using test::PumpUntil;

class GraphicsAppDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(os::StartEvents(error)) << error;
        app = std::make_unique<ClearingApp>();
        render::RenderDevice* const device = render::GetRenderDevice();
        ASSERT_NE(device, nullptr);
        layer = std::make_unique<test::CountingGlContextLayer>(device->ContextLayer());
        device->SetGlPlatform(*layer, device->EntryPointLoader());
        app->SetFrameRates(60, 60);
        AppParams params;
        params.width = 640;
        params.height = 480;
        ASSERT_TRUE(app->Init(params));
    }
    void TearDown() override {
        if (app) {
            app->Shutdown();
            EXPECT_EQ(render::GetRenderDevice(), nullptr);
            app->DestroyWindow();
            app.reset();
        }
        os::StopEvents();
    }

    std::unique_ptr<ClearingApp> app;
    std::unique_ptr<test::CountingGlContextLayer> layer;
};

TEST_F(GraphicsAppDeviceTest, PresentsEveryPacedFrame) {
    const int swapsBefore = layer->swaps.load();
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < 120; ++pass) {
        (void)os::PumpEvents();
        app->Update(1.0f / 60.0f);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(layer->swaps.load() - swapsBefore, 120);
    EXPECT_EQ(app->renders, 120);
    EXPECT_EQ(app->FramesDrawn(), 121);
    // Paced at 60: 119 whole periods at least after the first frame.
    EXPECT_GE(elapsed, std::chrono::milliseconds(119 * 16));
    EXPECT_GT(app->steps, 0);
}

TEST_F(GraphicsAppDeviceTest, ResizeFollowsTheWindow) {
    render::RenderDevice& device = *render::GetRenderDevice();
    ResizeListener listener;
    device.RegisterResource(&listener);
    app->Update(0.0f);  // settles the creation's own change
    const int savedBefore = app->placementsSaved;
    const int callsBefore = listener.calls;

    AppWindow& window = *app->GetWindow();
    SDL_SetWindowSize(window.NativeHandle(), 800, 600);
    ASSERT_TRUE(PumpUntil([&window] { return window.ClientWidth() == 800.0f; }));
    app->Update(0.0f);
    EXPECT_EQ(app->placementsSaved, savedBefore + 1);
    EXPECT_EQ(listener.calls, callsBefore + 1);
    EXPECT_EQ(listener.lastWidth, 800);
    EXPECT_EQ(listener.lastHeight, 600);
    EXPECT_EQ(device.MainContext()->Gl().Width(), 800u);
    EXPECT_EQ(device.MainContext()->Gl().Height(), 600u);

    app->Update(0.0f);
    EXPECT_EQ(app->placementsSaved, savedBefore + 1);
    EXPECT_EQ(listener.calls, callsBefore + 1);
    device.UnregisterResource(&listener);
}

TEST_F(GraphicsAppDeviceTest, CloseStopsTheLoopCleanly) {
    app->SetRunning(true);
    app->Update(0.0f);
    EXPECT_TRUE(app->GetWindow()->runCloseHandlers());
    EXPECT_FALSE(app->IsRunning());
}

// A process may make another application once the first has shut down
// (a benchmark's repetitions do): it gets a device and a context of its
// own and presents, with the events stopped in between or not.
TEST_F(GraphicsAppDeviceTest, AnotherApplicationAfterAShutdownStartsAndPresents) {
    for (const bool restartEvents : {false, true}) {
        SCOPED_TRACE(restartEvents ? "events restarted" : "events kept");
        app->Update(0.0f);
        app->Shutdown();
        ASSERT_EQ(render::GetRenderDevice(), nullptr);
        app->DestroyWindow();
        app.reset();
        layer.reset();
        if (restartEvents) {
            os::StopEvents();
            std::string error;
            ASSERT_TRUE(os::StartEvents(error)) << error;
        }
        app = std::make_unique<ClearingApp>();
        app->SetFrameRates(60, 60);
        AppParams params;
        params.width = 320;
        params.height = 240;
        ASSERT_TRUE(app->Init(params));
        ASSERT_NE(render::GetRenderDevice(), nullptr);
        for (int pass = 0; pass < 3; ++pass) {
            (void)os::PumpEvents();
            app->Update(1.0f / 60.0f);
        }
        EXPECT_EQ(app->renders, 3);
    }
}

// A display that refuses the connection (here: none at that name) with no
// video driver asked for: SDL fell back to a windowless driver whose GL
// context is no GLX one, GLEW failed with "Unknown error" and the fatal
// report ended the process. The platform layer keeps to X11, whose start
// fails as a start, and Init answers false.
TEST(GraphicsAppStart, ARefusedDisplayFailsTheStartCleanly) {
    test::ForkedProcess child([](test::ForkedProcess::Channel&) {
        ::unsetenv("SDL_VIDEODRIVER");
        ::setenv("DISPLAY", ":4321", 1);
        std::string error;
        if (!os::StartEvents(error)) return 10;
        int result = 0;
        {
            ClearingApp app;
            AppParams params;
            params.width = 320;
            params.height = 240;
            result = app.Init(params) ? 11 : 0;
            app.Shutdown();
            app.DestroyWindow();
        }
        os::StopEvents();
        return result;
    });
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace mrth
