// The loading-screen toolkit: layer timing (progress, loops, holds, jumps,
// tweens, labels), the screen's clock and drawing through the recording
// toolkit.
#include <gtest/gtest.h>

#include "cachebuilder/FontWriter.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "pngfixture/PngFixture.h"
#include "tarnwick/morvith3/interface/WidgetScreen.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/SpriteData.h"
#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::RecordingPixToolkit;
using mrth::test::ToolkitOp;

// A screen whose content and font the test gives, on a clock the test sets.
class ScriptedScreen final : public WidgetScreen {
public:
    // The base is constructed before now and m_fill, so it is given a lambda that reads now
    // whenever it is called. Setting now in a test therefore takes effect at the next update.
    explicit ScriptedScreen(std::function<void(WidgetScreen&)> fill,
                            std::shared_ptr<Font> font = nullptr)
        : WidgetScreen([this] { return now; }), m_fill(std::move(fill)), m_builtFont(font) {}

    std::uint64_t now = 0;

protected:
    // Runs the test's fill during build(), which the tests call on the finished object; a virtual
    // call from the base constructor would not reach this override.
    void fillLayers() override { m_fill(*this); }
    std::shared_ptr<Font> loadBuiltinFont() override { return m_builtFont; }

private:
    std::function<void(WidgetScreen&)> m_fill;
    std::shared_ptr<Font> m_builtFont;
};

// The layer owns the widget and the returned pointer merely looks at it. Tests pass fields of
// current() to events as targets, so the widget must stay in its slot as long as those events can
// run.
RectWidget* PlaceRect(WidgetLayer& layer, std::size_t slot, RectProperties p) {
    return layer.place(slot, std::make_unique<RectWidget>(p));
}

RectProperties VisibleRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                           std::uint32_t fill, std::uint32_t border = 0) {
    RectProperties p;
    p.x = x;
    p.y = y;
    p.width = w;
    p.height = h;
    p.fill = fill;
    p.border = border;
    // Default properties leave a rectangle hidden, so it has to be switched on here.
    p.visible = true;
    return p;
}

TEST(WidgetLayerTiming, ProgressDrivenTimeAndTweenFollowThePercent) {
    WidgetLayer layer;
    layer.setTiming(1000, WidgetLayer::Hold, true);
    layer.resizeSlots(1);
    RectWidget* bar = PlaceRect(layer, 0, VisibleRect(0, 0, 10, 50, 0xFF800000));
    layer.addEvent(0, TimelineEvent::tween(bar->current().width, 500, 1000));
    layer.reset();
    struct Case {
        std::uint32_t progress;
        std::uint32_t time;
        std::int32_t width;
    };
    // The first advance starts the tween; the width follows from the next.
    layer.advance(0, 0);
    // With progress timing, the time is the percentage of 1000 and the 16 passed in is ignored. At
    // 37 the time is 370 and the width 10 + 490 * 370 / 1000 = 191. The value follows the time
    // backwards too: at 0 it is 10 again.
    for (const Case& c : {Case{37, 370, 191}, Case{0, 0, 10}, Case{100, 1000, 500}}) {
        layer.advance(16, c.progress);
        EXPECT_EQ(layer.time(), c.time) << c.progress;
        EXPECT_EQ(bar->current().width, c.width) << c.progress;
    }
}

TEST(WidgetLayerTiming, LoopRunsDueEventsThenResetsEveryWidget) {
    WidgetLayer layer;
    layer.setTiming(2000, WidgetLayer::Loop, false);
    layer.resizeSlots(1);
    RectWidget* rect = PlaceRect(layer, 0, VisibleRect(4, 4, 8, 8, 0xFF00FF00));
    std::int32_t ranAt2005 = 0;
    layer.addEvent(500, TimelineEvent::set(rect->current().x, 70));
    layer.addEvent(1000, TimelineEvent::tween(rect->current().width, 100, 3000));
    // Lies beyond the loop length of 2000 but is due when a single step reaches 2010. Its target
    // is a local variable, not a widget property, so the reset leaves the 1 in place.
    layer.addEvent(2005, TimelineEvent::set(ranAt2005, 1));
    layer.reset();
    layer.advance(1500, 0);
    ASSERT_EQ(rect->current().x, 70);
    layer.advance(510, 0);
    EXPECT_EQ(ranAt2005, 1);
    // The step went 10 past the end, yet the new round starts at 0: the surplus is dropped, not
    // carried over. The running tween goes too, so the width is back at 8.
    EXPECT_EQ(layer.time(), 0u);
    EXPECT_EQ(rect->current().x, 4);
    EXPECT_EQ(rect->current().width, 8);
    EXPECT_EQ(layer.runningTweens(), 0u);
    // The time line starts over: the event at 500 runs again.
    layer.advance(500, 0);
    EXPECT_EQ(rect->current().x, 70);
}

TEST(WidgetLayerTiming, EndModesHoldOrLetTimeRun) {
    struct Case {
        std::int32_t endMode;
        std::uint32_t time;
    };
    // Hold clamps 3100 to the length of 3000. Mode 2 does neither that nor a loop, and time runs
    // on to 3100.
    for (const Case& c : {Case{WidgetLayer::Hold, 3000}, Case{2, 3100}}) {
        WidgetLayer layer;
        layer.setTiming(3000, c.endMode, false);
        layer.reset();
        layer.advance(3100, 0);
        EXPECT_EQ(layer.time(), c.time) << c.endMode;
    }
}

TEST(WidgetLayerTiming, JumpBackRestartsTheTweensDueThereFromCurrentValues) {
    WidgetLayer layer;
    layer.setTiming(3000, WidgetLayer::Hold, false);
    std::int32_t alpha = 100;
    layer.addEvent(954, TimelineEvent::tween(alpha, 255, 1909));
    layer.addEvent(1909, TimelineEvent::tween(alpha, 200, 2863));
    layer.addEvent(2863, TimelineEvent::jump(954));
    layer.reset();
    // The steps land exactly on the events: 954 starts the rise to 255, 1909 ends it and starts
    // the fall to 200, and 2863 ends the fall and jumps.
    layer.advance(954, 0);
    layer.advance(955, 0);
    EXPECT_EQ(alpha, 255);
    layer.advance(954, 0);
    // At 2863 the second swing ended and the jump restarted the first.
    EXPECT_EQ(alpha, 200);
    EXPECT_EQ(layer.time(), 954u);
    EXPECT_EQ(layer.runningTweens(), 1u);
    layer.advance(477, 0);
    // The restarted tween begins at 200, not at the original 100. It is 955 long, so after 477 it
    // has covered 55 * 477 / 955 = 27 and stands at 227.
    EXPECT_EQ(alpha, 200 + 55 * 477 / 955);
}

TEST(WidgetLayerTiming, RestartedTweenTakesTheNewStartValue) {
    WidgetLayer layer;
    layer.setTiming(5000, WidgetLayer::Hold, false);
    std::int32_t x = 0;
    layer.addEvent(100, TimelineEvent::tween(x, 1000, 1100));
    layer.addEvent(600, TimelineEvent::jump(100));
    layer.reset();
    layer.advance(500, 0);
    // Tweens move before the events at the new time fire: at 600, x is already 500 when the jump
    // restarts the tween, and that becomes its new start value.
    layer.advance(100, 0);
    EXPECT_EQ(x, 500);
    // Restarted at 100 from 500: 500 time units later it is half way to 1000.
    layer.advance(500, 0);
    EXPECT_EQ(x, 750);
}

TEST(WidgetLayerTiming, JumpsEndOrDropRunningTweens) {
    struct Case {
        const char* name;
        std::uint32_t jumpTo;
        std::int32_t value;
        std::size_t running;
    };
    // The tween runs from 200 to 400, 0 to 1000; the jump list fires at 300.
    for (const Case& c : {Case{"past its end", 450, 1000, 0}, Case{"before its start", 50, 500, 0},
                          Case{"inside it", 250, 500, 1}}) {
        WidgetLayer layer;
        layer.setTiming(5000, 3, false);
        std::int32_t value = 0;
        layer.addEvent(200, TimelineEvent::tween(value, 1000, 400));
        layer.reset();
        layer.advance(200, 0);
        layer.advance(100, 0);
        ASSERT_EQ(value, 500) << c.name;
        WidgetLayer::EventList jump{TimelineEvent::jump(c.jumpTo)};
        // The false tells the caller that a jump moved the time, which now equals the target of
        // the jump and not the 300 passed in.
        EXPECT_FALSE(layer.fireEvents(jump, 300)) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(layer.runningTweens(), c.running) << c.name;
        EXPECT_EQ(layer.time(), c.jumpTo) << c.name;
    }
}

TEST(WidgetLayerTiming, TweenWithoutLengthSetsAtOnceAndUnknownKindsAreIgnored) {
    WidgetLayer layer;
    layer.setTiming(1000, WidgetLayer::Hold, false);
    std::int32_t value = 3;
    TimelineEvent unknown = TimelineEvent::set(value, 99);
    unknown.kind = 7;
    // Starts and ends at 100, so there is no length to divide by and the value must be set
    // directly.
    layer.addEvent(100, TimelineEvent::tween(value, 42, 100));
    // Added after the tween at the same time, so if kind 7 were run as a set, the 99 would replace
    // the 42.
    layer.addEvent(100, unknown);
    layer.reset();
    layer.advance(100, 0);
    // A step of 0 gives a tween started by the previous step the chance to act without moving the
    // time.
    layer.advance(0, 0);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(layer.runningTweens(), 0u);
}

TEST(WidgetScreenLabels, ALabelChangesOnlyTheLayersThatHaveIt) {
    bool* shown1 = nullptr;
    bool* shown2 = nullptr;
    // The pointers are filled while build() runs the fill, and they point into widgets the layers
    // own. The label event has to come after the loop because it needs shown1 to be set.
    ScriptedScreen screen([&](WidgetScreen& s) {
        for (std::size_t i = 1; i <= 2; ++i) {
            s.layer(i)->resizeSlots(1);
            RectWidget* rect = PlaceRect(*s.layer(i), 0, RectProperties{});
            (i == 1 ? shown1 : shown2) = &rect->current().visible;
        }
        s.layer(1)->addLabelEvent("Error", TimelineEvent::show(*shown1));
    });
    screen.build();
    screen.playLabel("Error");
    // A label that no layer has is passed over without effect.
    screen.playLabel("missing");
    EXPECT_TRUE(*shown1);
    EXPECT_FALSE(*shown2);
}

TEST(WidgetScreenClock, FirstUpdateAndStillClockGiveNoTimeAndHiddenLayersAdvance) {
    ScriptedScreen screen([](WidgetScreen& s) {
        s.layer(0)->resizeSlots(1);
        ContainerProperties hidden;
        // Layer 1 is reached through a container that is not shown, and layer 3 through none at
        // all, yet both must keep time, so advancing cannot depend on drawing.
        hidden.layer = s.layer(1);
        s.layer(0)->place(0, std::make_unique<ContainerWidget>(hidden));
        for (std::size_t i = 0; i < WidgetScreen::LayerCount; ++i)
            s.layer(i)->setTiming(100000, WidgetLayer::Hold, false);
    });
    screen.build();
    struct Step {
        std::uint64_t now;
        std::uint32_t time;
    };
    // The first update just sets the starting point, so 5000 gives 0. Going back to 4000 adds
    // nothing but becomes the new reference: 4033 then adds 33 to 16, which makes 49.
    for (const Step& step :
         {Step{5000, 0}, Step{5000, 0}, Step{5016, 16}, Step{4000, 16}, Step{4033, 49}}) {
        screen.now = step.now;
        screen.update(0);
        EXPECT_EQ(screen.layer(1)->time(), step.time) << step.now;
        EXPECT_EQ(screen.layer(3)->time(), step.time) << step.now;
    }
}

TEST(WidgetLayerImages, LoadImageSwapsRedAndBlueIntoArgb) {
    WidgetLayer layer;
    layer.resizeImages(2);
    const std::vector<std::uint8_t> png =
        mrth::test::BuildRgbaPng(2, 1, {0x11, 0x22, 0x33, 0x80, 0xFF, 0x00, 0x00, 0xFF});
    ASSERT_TRUE(layer.loadImage(1, png));
    ASSERT_NE(layer.image(1), nullptr);
    // The PNG gives the bytes 11 22 33 80 in red, green, blue, alpha order; the pixel holds alpha
    // on top, then red, green and blue.
    EXPECT_EQ(layer.image(1)->m_pixels[0], 0x80112233u);
    EXPECT_EQ(layer.image(1)->m_pixels[1], 0xFFFF0000u);
    // Twenty bytes end inside the header chunk, before the height, so decoding has to fail.
    const std::vector<std::uint8_t> broken(png.begin(), png.begin() + 20);
    EXPECT_FALSE(layer.loadImage(0, broken));
    // Slots are not added on demand: index 2 is outside the two made above, and the load is
    // refused.
    EXPECT_FALSE(layer.loadImage(2, png));
    EXPECT_EQ(layer.image(0), nullptr);
}

// Layer 0 holds a container of layer 1 at (10, 20); the test fills layer 1.
struct DrawFixture {
    RecordingPixToolkit canvas{64, 64};
    std::unique_ptr<ScriptedScreen> screen;

    explicit DrawFixture(std::function<void(WidgetLayer&)> fill,
                         std::shared_ptr<Font> font = nullptr) {
        screen = std::make_unique<ScriptedScreen>(
            [fill](WidgetScreen& s) {
                s.layer(0)->resizeSlots(1);
                s.layer(0)->place(0, std::make_unique<ContainerWidget>(
                                         ContainerProperties{s.layer(1), 10, 20, true}));
                fill(*s.layer(1));
            },
            font);
        // build() must come first, since it fills the layers and loads the font. The text is set
        // before the draw, so the canvas is complete once the constructor returns.
        screen->build();
        screen->setText("Hi");
        screen->draw(canvas, 0, 0);
    }
};

TEST(WidgetDrawing, InvisibleKindsDrawNothing) {
    struct Case {
        const char* name;
        std::function<void(WidgetLayer&)> fill;
    };
    const Case cases[] = {
        {"sprite at alpha 0",
         [](WidgetLayer& l) {
             l.resizeImages(1);
             ASSERT_TRUE(l.loadImage(0, mrth::test::BuildRgbaPng(1, 1, {1, 2, 3, 255})));
             l.resizeSlots(1);
             SpriteProperties p;
             // Visible and with an image, so the alpha of 0 is the one thing that keeps it from
             // being drawn.
             p.alpha = 0;
             p.visible = true;
             l.place(0, std::make_unique<SpriteWidget>(p));
         }},
        {"rectangle at opacity 0",
         [](WidgetLayer& l) {
             l.resizeSlots(1);
             RectProperties p = VisibleRect(0, 0, 5, 5, 0xFFFFFFFF, 0xFFFFFFFF);
             // Fill and border are both fully opaque in their own colours; the opacity of the
             // widget overrides them.
             p.opacity = 0;
             PlaceRect(l, 0, p);
         }},
        {"text without a font",
         [](WidgetLayer& l) {
             // DrawFixture passes no font here, while the text "Hi", the box and the colour are
             // all set, so the missing font alone must stop the drawing.
             l.resizeSlots(1);
             TextProperties p;
             p.width = 40;
             p.height = 20;
             p.colour = 0xFFFFFFFF;
             p.visible = true;
             l.place(0, std::make_unique<TextWidget>(p));
         }},
    };
    for (const Case& c : cases) {
        DrawFixture f(c.fill);
        // Both the recorded calls and the pixels are checked: a call that changes nothing would
        // still fail here.
        EXPECT_TRUE(f.canvas.calls().empty()) << c.name << "\n" << f.canvas.log();
        for (std::int32_t y = 0; y < 64; ++y)
            for (std::int32_t x = 0; x < 64; ++x) ASSERT_EQ(f.canvas.pixel(x, y), 0u) << c.name;
    }
}

TEST(WidgetDrawing, BorderIsTwoLargerAndMovesTheFillInByOne) {
    DrawFixture f([](WidgetLayer& l) {
        l.resizeSlots(1);
        PlaceRect(l, 0, VisibleRect(1, 2, 6, 4, 0xFF0000FF, 0xFFFF0000));
    });
    const auto fills = f.canvas.callsOf(ToolkitOp::FillRectAlpha);
    ASSERT_EQ(fills.size(), 1u);
    // The rectangle at (1, 2) lands at (11, 22) inside the container. The border grows the 6 x 4
    // box to 8 x 6 from that corner, and the fill keeps its size but starts one further in, at
    // (12, 23).
    EXPECT_EQ(fills[0].values, (std::vector<std::int32_t>{12, 23, 6, 4}));
    // Border from (11, 22) to (18, 27), fill inside it.
    EXPECT_EQ(f.canvas.pixel(11, 22) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(f.canvas.pixel(18, 27) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(f.canvas.pixel(19, 27), 0u);
    EXPECT_EQ(f.canvas.pixel(12, 23) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(f.canvas.pixel(17, 26) & 0xFFFFFFu, 0x0000FFu);
}

TEST(WidgetDrawing, ContainerOffsetsAddUpAndLaterSlotsDrawOver) {
    DrawFixture f([](WidgetLayer& l) {
        l.resizeImages(1);
        ASSERT_TRUE(l.loadImage(0, mrth::test::BuildRgbaPng(1, 1, {0, 255, 0, 255})));
        l.resizeSlots(3);
        PlaceRect(l, 0, VisibleRect(0, 0, 4, 4, 0xFFFF0000));
        PlaceRect(l, 1, VisibleRect(2, 2, 4, 4, 0xFF0000FF));
        SpriteProperties p;
        p.x = 3;
        p.y = 3;
        p.visible = true;
        l.place(2, std::make_unique<SpriteWidget>(p));
    });
    // The first rectangle covers 10 to 13 across and 20 to 23 down, the second starts at (12, 22),
    // and the sprite sits at (13, 23). Each point is chosen where one more slot overlaps, so its
    // colour names the slot drawn last.
    EXPECT_EQ(f.canvas.pixel(10, 20) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(f.canvas.pixel(12, 22) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(f.canvas.pixel(13, 23) & 0xFFFFFFu, 0x00FF00u);
    const auto sprites = f.canvas.callsOf(ToolkitOp::DrawSpriteRegion);
    ASSERT_EQ(sprites.size(), 1u);
    // The position is the container offset plus that of the sprite: 10 + 3 and 20 + 3.
    EXPECT_EQ(sprites[0].values[0], 13);
    EXPECT_EQ(sprites[0].values[1], 23);
}

TEST(WidgetDrawing, TextDrawsTheScreenTextInTheBuiltinFont) {
    const mrth::test::SampleFontFiles files = mrth::test::SampleFont(0);
    std::shared_ptr<Font> font =
        decodeFont(mrth::test::EncodeSpriteArchive(files.glyphs), files.metrics);
    ASSERT_NE(font, nullptr);
    DrawFixture f(
        [](WidgetLayer& l) {
            l.resizeSlots(1);
            TextProperties p;
            p.width = 40;
            p.height = 20;
            p.colour = 0xFFFFFFFF;
            p.visible = true;
            // The widget is given no font of its own, so the glyphs come from the one the screen
            // loads as its built-in font.
            l.place(0, std::make_unique<TextWidget>(p));
        },
        font);
    bool inked = false;
    for (std::int32_t y = 0; y < 64; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
            if (f.canvas.pixel(x, y) == 0) continue;
            inked = true;
            // The 40 x 20 box moved by (10, 20) covers 10 to 49 across and 20 to 39 down; ink
            // outside it means the text was misplaced.
            EXPECT_TRUE(x >= 10 && x < 50 && y >= 20 && y < 40) << x << "," << y;
        }
    }
    // Without this check a blank canvas would pass, since the loop skips empty pixels.
    EXPECT_TRUE(inked);
}

}  // namespace
}  // namespace mrth::tarnwick
