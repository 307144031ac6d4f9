// The window requests reaching a real window on the X display, and the
// window state coming back in the presenting record.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/AppWindow.h"
#include "platform/tests/SdlTestEvents.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"

namespace mrth::tarnwick {
namespace {

// An application whose main window is the test's.
class WindowedApplication final : public Application {
public:
    // The window is null until SetUp stores it and again after TearDown, so a caller may get
    // nullptr from here.
    AppWindow* GetWindow() override { return window; }
    void SetWindow(AppWindow* w) override { window = w; }
    void OnFrame() override {}

    // Not owned: the fixture's unique_ptr owns the window, and TearDown clears this pointer before
    // that window is destroyed.
    AppWindow* window = nullptr;
};

class GpuWindowGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // Events are started before the window is created and stopped after it is gone. An ASSERT
        // failing here ends SetUp, so no window or renderer is made.
        ASSERT_TRUE(os::StartEvents(error)) << error;
        WindowParams params;
        params.clientWidth = 640;
        params.clientHeight = 480;
        window = std::make_unique<AppWindow>(app, params);
        ASSERT_TRUE(window->IsCreated()) << window->CreationError();
        app.SetWindow(window.get());
        renderer = std::make_unique<GpuRenderer>(app);
    }
    // Undoes SetUp in reverse. The renderer was built on app, so it goes while app still has its
    // window; app then drops its pointer before the window is destroyed and it would dangle.
    void TearDown() override {
        renderer.reset();
        app.SetWindow(nullptr);
        window.reset();
        os::StopEvents();
    }
    // One frame's hand-over as the presenter runs it, after the logic
    // thread recorded its requests.
    void handOver() {
        // The capture has to come before the swap, which carries the captured state over to the
        // logic thread's record. The swap also moves the requests to the presenting record, where
        // ApplyWindowRequests finds them.
        renderer->CaptureWindowPlacement();
        renderer->SwapFrames();
        renderer->ApplyWindowRequests();
    }

    WindowedApplication app;
    std::unique_ptr<AppWindow> window;
    std::unique_ptr<GpuRenderer> renderer;
};

TEST_F(GpuWindowGlTest, MinimumSizeThenSizeEndsAtTheRequestedSize) {
    WindowRequests& requests = renderer->RecordingRecord().requests;
    // The window starts at 640 x 480, so this minimum alone would already grow it. The explicit
    // size that follows must win, leaving 900 x 700 and not 700 x 500.
    requests.requestMinimumSize(700, 500);
    requests.requestSize(900, 700);
    handOver();
    int minimumWidth = 0;
    int minimumHeight = 0;
    SDL_GetWindowMinimumSize(window->NativeHandle(), &minimumWidth, &minimumHeight);
    EXPECT_EQ(minimumWidth, 700);
    EXPECT_EQ(minimumHeight, 500);
    // What the logic thread sees at once, and what the window reports later.
    EXPECT_EQ(renderer->RecordingRecord().window.client, Rect(0, 0, 900, 700));
    // The window reports its new size only after events have been pumped, so each try captures the
    // placement again before comparing.
    ASSERT_TRUE(test::PumpUntil([&] {
        renderer->CaptureWindowPlacement();
        return renderer->PresentingRecord().window.client == Rect(0, 0, 900, 700);
    }));
    const WindowState& state = renderer->PresentingRecord().window;
    ASSERT_FALSE(state.monitors.empty());
    // Expects the X display the test runs on to be 1280 x 1024.
    EXPECT_EQ(state.monitors.front(), Rect(0, 0, 1280, 1024));
    EXPECT_EQ(state.maximised, 0);
    EXPECT_EQ(state.fullscreen, 0);
    EXPECT_EQ(renderer->PresentingRecord().requests.flags, 0u);
}

TEST_F(GpuWindowGlTest, AMinimumAboveTheWindowGrowsIt) {
    // Larger than 640 x 480 both ways and sent without a size request, so the growth to 800 x 600
    // comes from the minimum alone.
    renderer->RecordingRecord().requests.requestMinimumSize(800, 600);
    handOver();
    ASSERT_TRUE(test::PumpUntil([&] {
        renderer->CaptureWindowPlacement();
        return renderer->PresentingRecord().window.client == Rect(0, 0, 800, 600);
    }));
}

TEST_F(GpuWindowGlTest, PositionTopmostResizableAndFullscreenReachTheWindow) {
    WindowRequests& requests = renderer->RecordingRecord().requests;
    requests.requestPosition(50, 60);
    requests.setTopmost(true);
    requests.setResizable(true);
    handOver();
    ASSERT_TRUE(test::PumpUntil([&] {
        renderer->CaptureWindowPlacement();
        // A position request moves the outer frame. The client rectangle starts at (0, 0) wherever
        // the window is, so it could not show the move.
        const Rect frame = renderer->PresentingRecord().window.frame;
        return frame.x == 50 && frame.y == 60;
    }));
    const std::uint32_t flags = SDL_GetWindowFlags(window->NativeHandle());
    EXPECT_NE(flags & SDL_WINDOW_ALWAYS_ON_TOP, 0u);
    EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);

    bool switched = false;
    // Fullscreen goes through this callback, which runs within the hand-over: the flag is checked
    // straight afterwards, without pumping events.
    renderer->SetFullscreenSwitch([&](bool on) { switched = on; });
    // Fetched again because the requests reference above was taken before a swap and may now name
    // the presenting side.
    renderer->RecordingRecord().requests.setFullscreen(true);
    handOver();
    EXPECT_TRUE(switched);
    EXPECT_EQ(renderer->RecordingRecord().window.fullscreen, 1);
}

}  // namespace
}  // namespace mrth::tarnwick
