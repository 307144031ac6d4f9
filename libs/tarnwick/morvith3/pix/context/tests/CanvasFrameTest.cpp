// What the canvas viewport writes into the frames it binds.
#include <gtest/gtest.h>

#include <cstdint>

#include "tarnwick/morvith3/pix/CanvasViewport.h"
#include "tarnwick/morvith3/pix/FrameHandOver.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"

namespace mrth::tarnwick {
namespace {

// Two frames handed over by turns, without a second thread.
class AlternatingFrames final : public FrameHandOver {
public:
    SoftwareFrame& BackFrame() override { return frames[back]; }
    SoftwareFrame& EndFrame() override {
        ++handedOver;
        // Flips between 0 and 1, so the frame returned is the one not just handed over, and after
        // two calls the first is back.
        back ^= 1;
        return frames[back];
    }

    // Public so that the tests can inspect a frame that is not bound.
    SoftwareFrame frames[2];
    int back = 0;
    int handedOver = 0;
};

// Follows one frame through construction and two layouts. The window is 1400 x 900, yet the canvas
// starts at the 765 x 503 minimum.
TEST(CanvasViewportFrames, SetDisplaySizeWritesTheFrameBeingDrawn) {
    AlternatingFrames frames;
    CanvasViewport viewport(1400, 900, 765, 503, &frames);
    SoftwareFrame& first = frames.frames[0];
    ASSERT_EQ(&viewport.CurrentFrame(), &first);
    EXPECT_EQ(first.canvasWidth, 765);
    EXPECT_EQ(first.pixels.size(), 765u * 503u);

    viewport.SetOrigin(40);
    viewport.SetDisplaySize(1280, 720);
    viewport.SetZoom(2.0f);
    // Zoom alone does not rewrite the frame; this second call does. 1280 x 720 halved is 640 x
    // 360, below the minimum, so the canvas grows in proportion until its height is 503: 503 x
    // 1280 / 720 gives 894.
    viewport.SetDisplaySize(1280, 720);
    // Canvas 894 x 503 at zoom 2 (the minimum's height wins).
    EXPECT_EQ(first.viewportX, 40);
    EXPECT_EQ(first.viewportY, 0);
    EXPECT_EQ(first.viewportWidth, 1280);
    EXPECT_EQ(first.viewportHeight, 720);
    EXPECT_EQ(first.originX, 40);
    EXPECT_EQ(first.originY, 0);
    EXPECT_EQ(first.canvasWidth, 894);
    EXPECT_EQ(first.canvasHeight, 503);
    EXPECT_EQ(first.displayWidth, 1280);
    EXPECT_EQ(first.displayHeight, 720);
    EXPECT_EQ(first.pixels.size(), 894u * 503u);
    // The raster is the frame's own storage and not a copy, so drawing into it lands in the frame.
    EXPECT_EQ(viewport.Raster().data(), first.pixels.data());
    // The second frame is untouched until it is bound.
    EXPECT_EQ(frames.frames[1].canvasWidth, 1);
}

TEST(CanvasViewportFrames, BindFrameReallocatesOnlyWhenTheCountChanges) {
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        bool same;
    };
    // The frame starts with 40 x 30 = 1200 pixels. 30 x 40 is also 1200 and keeps the storage,
    // while 1240 and 600 need a new one.
    const Case cases[] = {
        {"same size", 40, 30, true},
        {"same count, other shape", 30, 40, true},
        {"more pixels", 40, 31, false},
        {"fewer pixels", 20, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlternatingFrames frames;
        // Window and minimum are equal, which makes the canvas exactly the case's size.
        CanvasViewport viewport(c.width, c.height, c.width, c.height, &frames);
        SoftwareFrame frame;
        frame.setBounds(0, 0, 40, 30);
        // A non-zero mark in the old storage, to tell it from a freshly zeroed one.
        frame.pixels[7] = 0xABCDEFu;
        const std::uint32_t* const before = frame.pixels.data();
        viewport.BindFrame(frame);
        EXPECT_EQ(&viewport.CurrentFrame(), &frame);
        EXPECT_EQ(frame.canvasWidth, c.width);
        EXPECT_EQ(frame.canvasHeight, c.height);
        EXPECT_EQ(frame.pixels.size(), static_cast<std::size_t>(c.width * c.height));
        EXPECT_EQ(frame.pixels.data() == before, c.same);
        // New storage must come zeroed. When the storage is kept, the old pixels are not checked.
        if (!c.same) {
            EXPECT_EQ(frame.pixels[7], 0u);
        }
        EXPECT_EQ(viewport.Raster().data(), frame.pixels.data());
    }
}

// Binding carries origin, canvas, display and the UI, sky and fog settings over to the next frame,
// but leaves its viewport rectangle alone.
TEST(CanvasViewportFrames, BindFrameCopiesTheSettingsButNotTheViewport) {
    AlternatingFrames frames;
    CanvasViewport viewport(800, 600, 100, 50, &frames);
    viewport.SetOrigin(12);
    viewport.SetDisplaySize(300, 150);
    viewport.SetUiVisible(false);
    viewport.SetUiScaling(1);
    viewport.SetSkyColour(0.1f, 0.2f, 0.3f, 0.4f);
    viewport.SetFog(0.75f, 12.0f);

    SoftwareFrame& next = frames.frames[1];
    // Values unlike anything the layout would produce, so an overwrite by the binding would show
    // in the checks below.
    next.setViewport(5, 6, 7, 8);
    // Hands over frame 0 and binds frame 1, which is when the settings set above reach it.
    viewport.EndFrame();
    EXPECT_EQ(frames.handedOver, 1);
    ASSERT_EQ(&viewport.CurrentFrame(), &next);
    EXPECT_EQ(next.originX, 12);
    EXPECT_EQ(next.canvasWidth, 300);
    EXPECT_EQ(next.displayWidth, 300);
    EXPECT_EQ(next.displayHeight, 150);
    EXPECT_EQ(next.uiVisible, 0);
    EXPECT_EQ(next.uiScalingMode, 1);
    // The colour is copied, but setting it does not turn this flag on.
    EXPECT_EQ(next.useSkyColour, 0);
    // Exact comparison is fine here: the value is copied, not computed.
    EXPECT_EQ(next.skyColour[2], 0.3f);
    EXPECT_EQ(next.fogIntensity, 0.75f);
    EXPECT_EQ(next.fogStartDistance, 12.0f);
    EXPECT_EQ(next.viewportX, 5);
    EXPECT_EQ(next.viewportHeight, 8);
}

// SetFog is not called, so this pins the defaults and that the binding passes them on: intensity 0
// with a start distance of 7.
TEST(CanvasViewportFrames, FogStartsAwayFromZero) {
    AlternatingFrames frames;
    CanvasViewport viewport(800, 600, 100, 50, &frames);
    EXPECT_EQ(viewport.FogIntensity(), 0.0f);
    EXPECT_EQ(viewport.FogStart(), CanvasViewport::InitialFogStart);
    viewport.EndFrame();
    EXPECT_EQ(frames.frames[1].fogIntensity, 0.0f);
    EXPECT_EQ(frames.frames[1].fogStartDistance, 7.0f);
}

// With no hand-over given, EndFrame has no frame to pass on or bind. Canvas sizes are still worked
// out, and the raster stays at a single pixel.
TEST(CanvasViewportFrames, WithoutAHandOverOnlySizesAreKept) {
    CanvasViewport viewport(800, 600, 100, 50);
    viewport.SetDisplaySize(300, 150);
    viewport.EndFrame();
    EXPECT_FALSE(viewport.HasFrame());
    EXPECT_EQ(viewport.CanvasWidth(), 300);
    EXPECT_EQ(viewport.Raster().size(), 1u);
}

}  // namespace
}  // namespace mrth::tarnwick
