/*
 * Checks how a viewport sizes its canvas from display size, zoom and minimum size, and how it maps
 * points between window and canvas. Each test builds its own viewports, so no state passes between
 * tests. The setters run first, then the getters or conversions show their combined effect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "tarnwick/morvith3/pix/CanvasViewport.h"

namespace mrth::tarnwick {
namespace {

TEST(CanvasViewport, CanvasFollowsZoomAndMinimum) {
    struct Case {
        const char* name;
        float zoom;
        std::int32_t width;
        std::int32_t height;
    };
    const Case cases[] = {
        {"zoom 1", 1.0f, 1280, 720},
        // 640 x 360 is below the minimum: widened to 765 x 430, then 430 is
        // still too low, so the height wins.
        {"zoom 2", 2.0f, 894, 503},
        {"zoom below 1", 0.5f, 1280, 720},
        {"NaN zoom", std::nanf(""), 1280, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasViewport viewport(1280, 720, 765, 503);
        viewport.SetDisplaySize(1280, 720);
        viewport.SetZoom(c.zoom);
        EXPECT_EQ(viewport.CanvasWidth(), c.width);
        EXPECT_EQ(viewport.CanvasHeight(), c.height);
        // Scale follows the canvas actually chosen, not the zoom asked for: 1280 / 894 is about
        // 1.43 at zoom 2.
        EXPECT_FLOAT_EQ(viewport.Scale(), 1280.0f / static_cast<float>(c.width));
    }
    CanvasViewport viewport(1280, 720, 0, 0);
    viewport.SetZoom(7.0f);
    EXPECT_EQ(viewport.Zoom(), CanvasViewport::MaxZoom);
}

TEST(CanvasViewport, NarrowGameViewRaisesTheMinimumInProportion) {
    CanvasViewport viewport(1000, 500, 400, 10);
    viewport.SetDisplaySize(1000, 500);
    viewport.SetGameViewRect(Rect(0, 0, 500, 500));
    EXPECT_EQ(viewport.CanvasWidth(), 1000);
    viewport.SetZoom(2.0f);
    // Zoom 2 alone would give 500, but the view spans half the display, so a minimum of 400 needs
    // 400 x 1000 / 500 = 800.
    EXPECT_EQ(viewport.CanvasWidth(), 800);
    // A view without area is refused.
    viewport.SetGameViewRect(Rect(0, 0, 0, 500));
    EXPECT_EQ(viewport.GameViewRect(), Rect(0, 0, 500, 500));
}

TEST(CanvasViewport, WindowToCanvasRoundsHalvesAwayFromZero) {
    CanvasViewport viewport(1100, 600, 500, 300);
    viewport.SetOrigin(100);
    viewport.SetDisplaySize(1000, 600);
    viewport.SetZoom(2.0f);
    ASSERT_EQ(viewport.CanvasWidth(), 500);
    struct Case {
        std::int32_t x;
        std::int32_t canvasX;
    };
    // The origin of 100 comes off x before halving: 99 gives -0.5, hence -1, and 103 gives 1.5,
    // hence 2.
    const Case cases[] = {{101, 1}, {99, -1}, {100, 0}, {102, 1}, {1100, 500}, {103, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        std::int32_t x = 0;
        std::int32_t y = 0;
        viewport.WindowToCanvas(c.x, 3, x, y);
        EXPECT_EQ(x, c.canvasX);
        EXPECT_EQ(y, 2);  // 1.5 rounds up
    }
    // The sentinel of an unusable position does not overflow.
    std::int32_t x = 0;
    std::int32_t y = 0;
    viewport.WindowToCanvas(std::numeric_limits<std::int32_t>::min(), 0, x, y);
    EXPECT_LT(x, -1'000'000'000);

    // The origin is not added back here: x is 1 x 2 = 2, not 102.
    viewport.CanvasToWindow(1, 1, x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 2);
}

}  // namespace
}  // namespace mrth::tarnwick
