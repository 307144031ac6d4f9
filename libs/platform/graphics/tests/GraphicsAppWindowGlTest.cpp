// GraphicsApp with a real window on the X display (run under xvfb-run) and
// the recording device: the window and its surface, the close handler,
// presenting only to the main context's window, and resizes.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "platform/AppWindow.h"
#include "platform/Window.h"
#include "platform/graphics/GraphicsApp.h"
#include "platform/graphics/tests/FakeGraphicsDevice.h"
#include "platform/os/OsEvents.h"
#include "platform/tests/SdlTestEvents.h"

namespace mrth {
namespace {

using test::CallLog;
using test::FakeGraphicsDevice;

// Leaves CreateWindow as it is in the base class, so Init opens a real window while the drawing
// calls still go to the recording device.
class WindowApp final : public GraphicsApp {
public:
    WindowApp(CallLog& log, FakeGraphicsDevice*& device) : GraphicsApp(MakeDevice(log, device)) {}

    void FixedStep(bool) override {}
    void Render(float) override {}
    void SaveWindowPlacement(AppWindow&) override { ++placementsSaved; }

    int placementsSaved = 0;

private:
    static std::unique_ptr<GraphicsDevice> MakeDevice(CallLog& log, FakeGraphicsDevice*& device) {
        auto made = std::make_unique<FakeGraphicsDevice>(log);
        // Borrowed from the application that owns it, so it is valid only until the application is
        // destroyed.
        device = made.get();
        return made;
    }
};

using test::PumpUntil;

std::size_t Count(const CallLog& log, const char* call) {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), call));
}

class GraphicsAppWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(os::StartEvents(error)) << error;
        app = std::make_unique<WindowApp>(log, device);
        AppParams params;
        params.width = 640;
        params.height = 480;
        ASSERT_TRUE(app->Init(params));
        ASSERT_NE(app->GetWindow(), nullptr);
        ASSERT_TRUE(app->GetWindow()->IsCreated()) << app->GetWindow()->CreationError();
        // The main context draws to the surface.
        device->mainWindow = app->GetSurface()->GlWindow();
    }
    void TearDown() override {
        // gtest runs TearDown even after a failed ASSERT in SetUp, which can leave no application
        // here. The window has to go before the events stop.
        if (app) {
            app->Shutdown();
            app->DestroyWindow();
            app.reset();
        }
        os::StopEvents();
    }

    CallLog log;
    FakeGraphicsDevice* device = nullptr;
    std::unique_ptr<WindowApp> app;
};

TEST_F(GraphicsAppWindowTest, CreatesTheWindowAndItsSurface) {
    AppWindow& window = *app->GetWindow();
    EXPECT_EQ(window.ClientWidth(), 640.0f);
    EXPECT_EQ(window.ClientHeight(), 480.0f);
    ASSERT_NE(app->GetSurface(), nullptr);
    EXPECT_EQ(window.View().get(), app->GetSurface());
    EXPECT_EQ(app->GetSurface()->NativeHandle(), window.NativeHandle());
    EXPECT_EQ(device->contextParams.window, app->GetSurface()->GlWindow());
    // The log still holds everything since the constructor, so this is the one move made while
    // Init attached the surface.
    EXPECT_EQ(Count(log, "MoveThreadContext"), 1u);
    EXPECT_EQ(Count(log, "MoveWorkerContexts"), 0u);  // the device shares none
}

TEST_F(GraphicsAppWindowTest, CloseRequestStopsTheLoop) {
    app->SetRunning(true);
    // Runs the handlers directly, without a close event from the display, so it checks the link
    // from the window to the running flag alone.
    EXPECT_TRUE(app->GetWindow()->runCloseHandlers());
    EXPECT_FALSE(app->IsRunning());
}

TEST_F(GraphicsAppWindowTest, PresentsOnlyToTheMainContextsWindowWhenEnabled) {
    struct Case {
        const char* name;
        bool enabled;
        bool mainIsSurface;
        std::size_t presents;
    };
    // A present needs both the switch and a main context that draws to the application's own
    // surface. The frame itself is not affected: EndFrame comes once in all three cases.
    const Case cases[] = {
        {"enabled", true, true, 1},
        {"disabled", false, true, 0},
        {"main context elsewhere", true, false, 0},
    };
    const os::GlWindowHandle surface = app->GetSurface()->GlWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->SetPresentEnabled(c.enabled);
        // An empty handle cannot equal the surface's window, so it plays the context that draws
        // elsewhere.
        device->mainWindow = c.mainIsSurface ? surface : os::GlWindowHandle();
        log.clear();
        app->Update(0.0f);
        EXPECT_EQ(Count(log, "Present"), c.presents);
        EXPECT_EQ(Count(log, "EndFrame"), 1u);
    }
}

TEST_F(GraphicsAppWindowTest, ResizeReachesHandlersPlacementAndBackBufferOnce) {
    app->Update(0.0f);  // settles the creation's own change
    AppWindow& window = *app->GetWindow();
    int handlerCalls = 0;
    float seenWidth = 0.0f;
    // The list is given a pointer to this object, so it must stay alive and in place until it is
    // removed at the end of the test.
    const AppWindow::ResizeHandler handler = [&](float width, float) {
        ++handlerCalls;
        seenWidth = width;
        return false;
    };
    window.ResizeHandlerList().Add(&handler);
    const int savedBefore = app->placementsSaved;

    SDL_SetWindowSize(window.NativeHandle(), 800, 600);
    // The display answers a size request later, through events, so the test pumps until the window
    // has the new width; only then can Update find a change.
    ASSERT_TRUE(PumpUntil([&window] { return window.ClientWidth() == 800.0f; }));
    // Cleared after the pumping, so the back buffer count covers the Update alone.
    log.clear();
    app->Update(0.0f);
    EXPECT_EQ(app->placementsSaved, savedBefore + 1);
    EXPECT_EQ(Count(log, "UpdateBackBufferSize"), 1u);
    // The window's own handler may take the size first; ours sees it at most once.
    EXPECT_LE(handlerCalls, 1);
    // The width can be checked only if the handler was reached; otherwise seenWidth is still 0.
    if (handlerCalls == 1) {
        EXPECT_EQ(seenWidth, 800.0f);
    }

    // Nothing changed since: no second report.
    app->Update(0.0f);
    EXPECT_EQ(app->placementsSaved, savedBefore + 1);
    // Taken out before the handler and the counters it refers to go out of scope, since TearDown
    // still closes the window.
    window.ResizeHandlerList().Remove(&handler);
}

TEST_F(GraphicsAppWindowTest, NewSurfaceMovesEveryContext) {
    // Without this the worker contexts would be left out, as they are during SetUp.
    device->sharesWorkers = true;
    log.clear();
    app->SetSurface(app->CreateSurfaceView());
    // The workers move first, then the calling thread's context and the main context last. Only
    // the workers' target is recorded, and it must be the new surface, which has also become the
    // window's view.
    const CallLog expected = {"MoveWorkerContexts", "MoveThreadContext", "MoveMainContext"};
    EXPECT_EQ(log, expected);
    ASSERT_EQ(device->movedTo.size(), 1u);
    EXPECT_EQ(device->movedTo[0], app->GetSurface()->GlWindow());
    EXPECT_EQ(app->GetWindow()->View().get(), app->GetSurface());
}

}  // namespace
}  // namespace mrth
