// CanvasShadow: which rectangles of a canvas differ from what its texture
// holds, tile-aligned and merged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/gpu/CanvasShadow.h"

namespace mrth::tarnwick {
namespace {

struct ShadowCanvas {
    ShadowCanvas(std::int32_t w, std::int32_t h)
        : width(w), height(h), pixels(w * h, 0xFF102030u) {}
    void Set(std::int32_t x, std::int32_t y, std::uint32_t value) {
        pixels[static_cast<std::size_t>(y) * width + x] = value;
    }
    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint32_t> pixels;
};

std::vector<Rect> ShadowChanges(CanvasShadow& shadow, const ShadowCanvas& canvas) {
    std::vector<Rect> changed;
    shadow.Update(canvas.pixels.data(), canvas.width, canvas.height, changed);
    return changed;
}

TEST(CanvasShadow, AnUnknownTextureTakesTheWholeCanvasAndAStillOneNothing) {
    CanvasShadow shadow;
    ShadowCanvas canvas(200, 100);
    EXPECT_EQ(ShadowChanges(shadow, canvas), (std::vector<Rect>{{0, 0, 200, 100}}));
    EXPECT_TRUE(ShadowChanges(shadow, canvas).empty());
    shadow.Reset();
    EXPECT_EQ(ShadowChanges(shadow, canvas), (std::vector<Rect>{{0, 0, 200, 100}}));
    ShadowCanvas wider(232, 100);
    EXPECT_EQ(ShadowChanges(shadow, wider), (std::vector<Rect>{{0, 0, 232, 100}}));
}

TEST(CanvasShadow, ChangesBecomeTheirTilesMergedIntoFewRectangles) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
        std::vector<Rect> rects;
    };
    const Case cases[] = {
        {"one pixel", {{40, 70}}, {{32, 64, 32, 32}}},
        {"two pixels of one tile", {{33, 65}, {63, 95}}, {{32, 64, 32, 32}}},
        {"a clean tile between two changed ones is sent along",
         {{0, 0}, {64, 0}},
         {{0, 0, 96, 32}}},
        {"two clean tiles too", {{0, 0}, {96, 0}}, {{0, 0, 128, 32}}},
        {"three apart: two rectangles", {{0, 0}, {128, 0}}, {{0, 0, 32, 32}, {128, 0, 32, 32}}},
        {"the same columns band after band: one rectangle",
         {{200, 5}, {210, 40}, {220, 90}},
         {{192, 0, 32, 96}}},
        {"other columns below: two", {{200, 5}, {10, 40}}, {{192, 0, 32, 32}, {0, 32, 32, 32}}},
        {"the right and bottom edges are cut to the canvas", {{299, 149}}, {{288, 128, 12, 22}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasShadow shadow;
        ShadowCanvas canvas(300, 150);
        (void)ShadowChanges(shadow, canvas);
        for (const auto& [x, y] : c.points) canvas.Set(x, y, 0xFFFFFFFFu);
        EXPECT_EQ(ShadowChanges(shadow, canvas), c.rects);
        // The shadow took the new canvas: drawn again the same, nothing.
        EXPECT_TRUE(ShadowChanges(shadow, canvas).empty());
    }
}

TEST(CanvasShadow, MostOfTheCanvasChangedIsOneWholeWrite) {
    CanvasShadow shadow;
    ShadowCanvas canvas(128, 128);
    (void)ShadowChanges(shadow, canvas);
    for (std::int32_t y = 0; y < 96; ++y) canvas.Set(5, y, 0u);
    for (std::int32_t x = 0; x < 128; ++x) {
        canvas.Set(x, 10, 0u);
        canvas.Set(x, 100, 0u);
    }
    EXPECT_EQ(ShadowChanges(shadow, canvas), (std::vector<Rect>{{0, 0, 128, 128}}));
}

// Changed everywhere frame after frame, then still: nothing is sent, and
// what changes after is found again.
TEST(CanvasShadow, AfterChangesEverywhereAStillCanvasSendsNothing) {
    CanvasShadow shadow;
    ShadowCanvas canvas(128, 128);
    const std::vector<Rect> whole{{0, 0, 128, 128}};
    EXPECT_EQ(ShadowChanges(shadow, canvas), whole);
    for (std::uint32_t frame = 1; frame <= 6; ++frame) {
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0xFF000000u | frame);
        EXPECT_EQ(ShadowChanges(shadow, canvas), whole);
    }
    EXPECT_TRUE(ShadowChanges(shadow, canvas).empty());
    canvas.Set(40, 70, 0xFFFFFFFFu);
    EXPECT_EQ(ShadowChanges(shadow, canvas), (std::vector<Rect>{{32, 64, 32, 32}}));
}

TEST(CanvasShadow, ContentIsTheTilesWithAnyPixelButTransparentBlack) {
    CanvasShadow shadow;
    ShadowCanvas canvas(100, 70);
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
    (void)ShadowChanges(shadow, canvas);
    EXPECT_TRUE(shadow.ContentRects().empty());
    // A view cut out of an interface: a frame of content around nothing.
    canvas.Set(5, 5, 0x01000000u);  // alpha alone is content
    canvas.Set(70, 10, 0x00000001u);
    canvas.Set(99, 69, 0xFF000000u);
    (void)ShadowChanges(shadow, canvas);
    EXPECT_EQ(shadow.ContentRects(),
              (std::vector<Rect>{{0, 0, 32, 32}, {64, 0, 32, 32}, {96, 64, 4, 6}}));
    // A tile emptied again leaves; one taking content below joins its column.
    canvas.Set(5, 5, 0u);
    canvas.Set(70, 40, 0x00FFFFFFu);
    (void)ShadowChanges(shadow, canvas);
    EXPECT_EQ(shadow.ContentRects(), (std::vector<Rect>{{64, 0, 32, 64}, {96, 64, 4, 6}}));
    shadow.Reset();
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 7u);
    (void)ShadowChanges(shadow, canvas);
    EXPECT_EQ(shadow.ContentRects(), (std::vector<Rect>{{0, 0, 100, 70}}));
}

// Blending changes nothing where no pixel is partly transparent (alpha 0
// with a colour is drawn opaque) and, over transparent black, where some
// are transparent black too.
TEST(CanvasShadow, ContentDrawsOpaqueWithoutPartlyTransparentPixels) {
    struct Case {
        const char* name;
        std::uint32_t pixel;
        bool overAnything;
        bool overTransparent;
    };
    const Case cases[] = {
        {"opaque everywhere", 0xFF102030u, true, true},
        {"alpha 0 with a colour", 0x00102030u, true, true},
        {"one transparent black pixel", 0u, false, true},
        {"one half transparent pixel", 0x80FFFFFFu, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasShadow shadow;
        ShadowCanvas canvas(100, 70);
        (void)ShadowChanges(shadow, canvas);
        EXPECT_TRUE(shadow.ContentDrawsOpaque(false));
        canvas.Set(50, 40, c.pixel);
        (void)ShadowChanges(shadow, canvas);
        EXPECT_EQ(shadow.ContentDrawsOpaque(false), c.overAnything);
        EXPECT_EQ(shadow.ContentDrawsOpaque(true), c.overTransparent);
    }
    // A run of whole writes is not looked through until it ends.
    CanvasShadow shadow;
    ShadowCanvas canvas(64, 64);
    (void)ShadowChanges(shadow, canvas);
    bool opaqueThroughout = true;
    for (std::uint32_t frame = 1; frame <= 4; ++frame) {
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0xFF000000u | frame);
        (void)ShadowChanges(shadow, canvas);
        opaqueThroughout = opaqueThroughout && shadow.ContentDrawsOpaque(false);
    }
    EXPECT_FALSE(opaqueThroughout);
    EXPECT_TRUE(ShadowChanges(shadow, canvas).empty());
    EXPECT_TRUE(shadow.ContentDrawsOpaque(false));
}

// Only tiles whose every pixel has alpha 255 may be copied; every other
// content tile (alpha 0 with a colour, partly transparent, transparent
// black, or not yet looked through) is drawn.
TEST(CanvasShadow, SolidTilesAreThoseOfOpaquePixelsOnly) {
    CanvasShadow shadow;
    ShadowCanvas canvas(128, 64);
    // Bottom band empty; the top band's tiles: opaque, then one odd pixel each.
    for (std::int32_t y = 32; y < 64; ++y) {
        for (std::int32_t x = 0; x < 128; ++x) canvas.Set(x, y, 0u);
    }
    canvas.Set(40, 3, 0x00102030u);
    canvas.Set(70, 31, 0u);
    canvas.Set(127, 0, 0x80FFFFFFu);
    canvas.Set(1, 40, 0xFF000000u);  // a lone opaque pixel makes no tile solid
    (void)ShadowChanges(shadow, canvas);
    EXPECT_EQ(shadow.SolidRects(), (std::vector<Rect>{{0, 0, 32, 32}}));
    EXPECT_EQ(shadow.MixedRects(), (std::vector<Rect>{{32, 0, 96, 32}, {0, 32, 32, 32}}));
    // Mended, the odd tiles turn solid and merge with the first.
    canvas.Set(40, 3, 0xFF102030u);
    canvas.Set(70, 31, 0xFF102030u);
    canvas.Set(127, 0, 0xFF102030u);
    (void)ShadowChanges(shadow, canvas);
    EXPECT_EQ(shadow.SolidRects(), (std::vector<Rect>{{0, 0, 128, 32}}));
    EXPECT_EQ(shadow.MixedRects(), (std::vector<Rect>{{0, 32, 32, 32}}));
    // Changed everywhere frame after frame, the tiles are not looked
    // through: none is solid until the run ends.
    for (std::uint32_t frame = 1; frame <= 3; ++frame) {
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0xFF000000u | frame);
        (void)ShadowChanges(shadow, canvas);
    }
    EXPECT_TRUE(shadow.SolidRects().empty());
    EXPECT_EQ(shadow.MixedRects(), (std::vector<Rect>{{0, 0, 128, 64}}));
    (void)ShadowChanges(shadow, canvas);
    EXPECT_EQ(shadow.SolidRects(), (std::vector<Rect>{{0, 0, 128, 64}}));
}

TEST(CanvasShadow, NothingForNoCanvas) {
    CanvasShadow shadow;
    std::vector<Rect> changed{{1, 2, 3, 4}};
    shadow.Update(nullptr, 10, 10, changed);
    EXPECT_TRUE(changed.empty());
    const std::uint32_t pixel = 0;
    shadow.Update(&pixel, 0, 1, changed);
    EXPECT_TRUE(changed.empty());
}

}  // namespace
}  // namespace mrth::tarnwick
