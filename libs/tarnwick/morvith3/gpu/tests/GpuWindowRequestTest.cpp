// The window requests in the frame records without a window: what the
// logic thread sees of them at the swap, and the sample count they set.
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "tarnwick/morvith3/cache/GameProfile.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"

namespace mrth::tarnwick {
namespace {

class NoWindowApplication final : public Application {
public:
    void OnFrame() override {}
};

TEST(GpuWindowRequests, SampleCountIsClampedToTheDevice) {
    // The count is 2 to the power of exponent, held between 1 and maxSamples. Exponent 2 gives 4;
    // 5 would give 32 and is cut to 8; a negative exponent gives 1, and so does a device limit of
    // 0. Exponents from 31 up must not reach a 32-bit shift, which would overflow. The last row is
    // the smallest int32, written as a subtraction because 2147483648 does not fit an int.
    const struct {
        std::int32_t exponent;
        std::int32_t maxSamples;
        std::int32_t count;
    } cases[] = {{0, 8, 1},       {-3, 8, 1},
                 {1, 8, 2},       {2, 8, 4},
                 {3, 8, 8},       {5, 8, 8},
                 {31, 8, 8},      {32, 8, 8},
                 {31, 0, 1},      {2, 1, 1},
                 {29, 64, 64},    {4, 16, 16},
                 {1 << 30, 4, 4}, {-2147483647 - 1, 4, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(GpuRenderer::SampleCountFor(c.exponent, c.maxSamples), c.count)
            << c.exponent << " of " << c.maxSamples;
    }
}

class GpuWindowSwap : public ::testing::Test {
protected:
    // The window as the main thread captured it before the barrier.
    void capture(const std::vector<Rect>& monitors) {
        // Written to the presenting record because SwapFrames takes the captured window from
        // there. The frame is 20 wider and 40 higher than the client area, and a requested client
        // size has to keep that border.
        WindowState& state = renderer.PresentingRecord().window;
        state.frame = Rect(100, 50, 820, 640);
        state.client = Rect(0, 0, 800, 600);
        state.monitors = monitors;
        state.fullscreen = 0;
    }

    NoWindowApplication application;
    GpuRenderer renderer{application};
};

TEST_F(GpuWindowSwap, TheLogicThreadSeesItsSizeAndPositionAtOnce) {
    capture({Rect(0, 0, 1280, 1024)});
    WindowRequests& requests = renderer.RecordingRecord().requests;
    requests.requestSize(1000, 700);
    requests.requestPosition(30, 40);
    renderer.SwapFrames();
    const WindowState& seen = renderer.RecordingRecord().window;
    // The requested client size plus the captured border: 1000 + 20 by 700 + 40, placed at the
    // requested position.
    EXPECT_EQ(seen.frame, Rect(30, 40, 1020, 740));
    EXPECT_EQ(seen.client, Rect(0, 0, 1000, 700));
    EXPECT_EQ(seen.fullscreen, 0);
    // The requests travel on to be applied; nothing left to record over.
    EXPECT_EQ(renderer.PresentingRecord().requests.flags,
              WindowRequests::Size | WindowRequests::Position);
    EXPECT_EQ(renderer.RecordingRecord().requests.flags, 0u);
}

TEST_F(GpuWindowSwap, FullscreenTakesTheMonitorTheWindowIsMostlyOn) {
    capture({Rect(0, 0, 1280, 1024), Rect(1280, 0, 1920, 1080)});
    // The frame covers x from 1000 to 1820: 280 columns lie on the first monitor and 540 on the
    // second, so the second is chosen although the window starts on the first.
    renderer.PresentingRecord().window.frame = Rect(1000, 50, 820, 640);
    renderer.RecordingRecord().requests.setFullscreen(true);
    renderer.SwapFrames();
    const WindowState& seen = renderer.RecordingRecord().window;
    EXPECT_EQ(seen.frame, Rect(1280, 0, 1920, 1080));
    // The client area takes the monitor's size but keeps its own origin, so the 1280 offset shows
    // up in the frame only.
    EXPECT_EQ(seen.client, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(seen.fullscreen, 1);
}

TEST_F(GpuWindowSwap, FullscreenOnNoMonitorKeepsTheRectangles) {
    // With an empty monitor list there is no rectangle to take, so only the fullscreen state
    // changes.
    capture({});
    renderer.RecordingRecord().requests.setFullscreen(true);
    renderer.SwapFrames();
    const WindowState& seen = renderer.RecordingRecord().window;
    EXPECT_EQ(seen.frame, Rect(100, 50, 820, 640));
    EXPECT_EQ(seen.client, Rect(0, 0, 800, 600));
    EXPECT_EQ(seen.fullscreen, 1);

    // Off the desktop entirely: the first monitor.
    capture({Rect(0, 0, 1280, 1024), Rect(1280, 0, 1920, 1080)});
    // Spans -5000 to -4200 and overlaps neither monitor, so no overlap can decide the choice.
    renderer.PresentingRecord().window.frame = Rect(-5000, -5000, 800, 600);
    renderer.RecordingRecord().requests.setFullscreen(true);
    renderer.SwapFrames();
    EXPECT_EQ(renderer.RecordingRecord().window.frame, Rect(0, 0, 1280, 1024));
}

TEST_F(GpuWindowSwap, RequestsAreAppliedOnceAndSetTheSampleCount) {
    WindowRequests& requests = renderer.RecordingRecord().requests;
    // Exponent 3 asks for 8 samples, which the missing device reduces to 1 when the requests are
    // applied.
    requests.setSampleExponent(3);
    requests.setTopmost(true);
    renderer.SwapFrames();
    renderer.ApplyWindowRequests();
    // No device: one sample, so no scene target.
    EXPECT_EQ(renderer.SampleCount(), 1);
    EXPECT_FALSE(renderer.MultisampleRequested());
    // The flags are cleared even though no window was there to take the topmost request, so
    // applying again would find nothing pending.
    EXPECT_EQ(renderer.PresentingRecord().requests.flags, 0u);
    EXPECT_EQ(renderer.SceneTarget(), nullptr);
}

TEST_F(GpuWindowSwap, TheHostedCacheWorkerIsDeletedOnce) {
    renderer.StartCacheWorker(GameProfile{"renderer", 1, "en"});
    EXPECT_TRUE(renderer.HasCacheWorker());
    renderer.DestroyResources();
    EXPECT_FALSE(renderer.HasCacheWorker());
    EXPECT_EQ(renderer.ResourceReleaseCount(), 1u);
    // The worker is already gone, so the second call releases nothing and the count stays at 1.
    renderer.DestroyResources();
    EXPECT_EQ(renderer.ResourceReleaseCount(), 1u);
    EXPECT_FALSE(renderer.IsReady());
}

}  // namespace
}  // namespace mrth::tarnwick
