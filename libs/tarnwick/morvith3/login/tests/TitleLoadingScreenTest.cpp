// The title's loading screen on a clock the test sets: the bar, the emblem
// drawn then glowing, the ring's lit segment, "Error" once per screen, what
// a frame draws, the title area's left edge, and the screen at 1,000 ms
// against its golden images. After an intended change, rewrite them with
//   titlecard loading libs/tarnwick/morvith3/login/tests/golden/title-loading.png
//   titlecard error libs/tarnwick/morvith3/login/tests/golden/title-error.png
#include <gtest/gtest.h>

#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/login/TitleLoadingScreen.h"
#include "tarnwick/morvith3/login/TitleWidgetScreen.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "testsupport/FileBytes.h"
#include "titlecard/TitleCard.h"
#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::RecordingPixToolkit;
using mrth::test::ToolkitOp;

// Holds one clock value, m_now, which the screen reads through a callback, so time moves when a
// test sets it and not with the wall clock. Screens made later in the same test read the same
// value.
class TitleScreenClock : public testing::Test {
protected:
    // The outer lambda is a factory: TitleLoadingScreen calls it when it needs a screen, so a
    // screen dropped and made again gets a fresh timeline on the same clock.
    TitleScreenClock()
        : m_title(
              [this] { return std::make_unique<TitleWidgetScreen>([this] { return m_now; }); }) {}

    // Loads the assets in a start-up state and takes the first update at 1000.
    void Start(std::int32_t gameState = 2) {
        m_title.assetsLoaded(gameState);
        At(0);
    }
    // One update at this many ms after the first.
    void At(std::uint64_t ms, std::uint32_t percent = 0) {
        // The time is absolute, not a step: At(600) after At(16) is 600 ms after the first update,
        // not 616.
        m_now = 1000 + ms;
        m_title.screen()->update(percent);
    }
    WidgetLayer& Layer(std::size_t i) { return *m_title.screen()->layer(i); }
    template <typename W>
    W& Slot(std::size_t layer, std::size_t slot) {
        // W must be the widget type the slot really holds, as the cast's result is dereferenced at
        // once.
        return *dynamic_cast<W*>(Layer(layer).slot(slot));
    }
    // Slot 68 comes after the stroke slots, which start at 1; slot 0 of the same layer is a sprite
    // too, but appears after the last stroke.
    SpriteWidget& Emblem() { return Slot<SpriteWidget>(1, 68); }
    bool RingShown() { return Slot<ContainerWidget>(0, 1).current().visible; }

    std::uint64_t m_now = 0;
    TitleLoadingScreen m_title;
};

TEST_F(TitleScreenClock, BarFollowsTheLoadingPercent) {
    Start();
    // The widths fit 10 + 490 * percent / 100, rounded down: 37 gives 10 + 181.3, so 191. An empty
    // bar still shows 10 pixels. The width is read after two updates with the same percent, so one
    // that arrives a frame late still passes.
    for (const auto& [percent, width] :
         std::vector<std::pair<std::uint32_t, std::int32_t>>{{0, 10}, {37, 191}, {100, 500}}) {
        At(16, percent);
        At(32, percent);
        EXPECT_EQ(Slot<RectWidget>(3, 0).current().width, width) << percent;
    }
}

TEST_F(TitleScreenClock, StrokesAppearInSlotOrderThenTheEmblemAndRing) {
    Start();
    // The times fit (slot - 1) * 900 / 66, rounded down: slot 8 gives 7 * 900 / 66 = 95.45, so 95,
    // and slot 52 gives 695.45, so 695.
    EXPECT_EQ(TitleWidgetScreen::strokeTime(1), 0u);
    EXPECT_EQ(TitleWidgetScreen::strokeTime(8), 95u);
    EXPECT_EQ(TitleWidgetScreen::strokeTime(52), 695u);
    EXPECT_EQ(TitleWidgetScreen::strokeTime(67), 900u);
    // Stepping through every millisecond checks both sides of each stroke's start: hidden one
    // millisecond before, visible on it and still visible later.
    for (std::uint64_t ms = 1; ms <= 926; ++ms) {
        At(ms);
        for (std::size_t slot = 1; slot <= TitleWidgetScreen::StrokeCount; ++slot) {
            ASSERT_EQ(Slot<SpriteWidget>(1, slot).current().visible,
                      TitleWidgetScreen::strokeTime(slot) <= ms)
                << slot << " at " << ms;
        }
        // Slot 0 takes the place after the last stroke at the same spacing: 67 * 900 / 66 = 913.6,
        // so 913.
        ASSERT_EQ(Slot<SpriteWidget>(1, 0).current().visible, ms >= 913) << ms;
        ASSERT_FALSE(Emblem().current().visible) << ms;
        ASSERT_FALSE(RingShown()) << ms;
    }
    // One more step of the spacing, 68 * 900 / 66 = 927.3, brings the emblem and the ring in on
    // the same update.
    At(927);
    EXPECT_TRUE(Emblem().current().visible);
    EXPECT_TRUE(RingShown());
}

TEST_F(TitleScreenClock, StrokesSitAtTheirPlacesInsideTheOutline) {
    Start();
    struct Row {
        std::size_t slot;
        std::uint32_t image;
        std::int32_t x, y, mirror;
    };
    const Row rows[] = {{0, 0, 200, 14, 3},   {1, 1, 190, 17, 0},  {2, 1, 174, 49, 0},
                        {8, 0, 79, 233, 0},   {9, 2, 51, 231, 0},  {17, 4, 78, 40, 0},
                        {52, 3, 187, 242, 1}, {67, 4, 222, 14, 1}, {68, 5, 19, 17, 0}};
    for (const Row& row : rows) {
        const SpriteProperties& p = Slot<SpriteWidget>(1, row.slot).current();
        EXPECT_EQ(p.image, row.image) << row.slot;
        EXPECT_EQ(p.x, row.x) << row.slot;
        EXPECT_EQ(p.y, row.y) << row.slot;
        EXPECT_EQ(p.mirror, row.mirror) << row.slot;
        EXPECT_EQ(p.sourceWidth, -1) << row.slot;
    }
    // Slot 68 stays out of this loop: its picture is 284 wide at x 19, so its last column is 302,
    // beyond the limit of 282.
    for (std::size_t slot = 0; slot <= TitleWidgetScreen::StrokeCount; ++slot) {
        const SpriteProperties& p = Slot<SpriteWidget>(1, slot).current();
        // An assertion, because the index is used to fetch the picture on the next line. Image 5
        // belongs to the emblem.
        ASSERT_LT(p.image, 5u) << slot;
        const Sprite& image = *Layer(1).image(p.image);
        EXPECT_GE(p.x, 9) << slot;
        EXPECT_GE(p.y, 14) << slot;
        // The last covered column is x + width - 1. Slot 67 at x 222 with the 32 wide image 4 ends
        // at 253.
        EXPECT_LE(p.x + image.m_width - 1, 282) << slot;
        EXPECT_LE(p.y + image.m_height - 1, 269) << slot;
    }
    // The embedded pictures have the sizes the layout is made for.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{25, 16}, {22, 32}, {30, 18},
                                                           {30, 18}, {32, 6},  {284, 254}};
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Layer(1).image(i)->m_width, sizes[i].first) << i;
        EXPECT_EQ(Layer(1).image(i)->m_height, sizes[i].second) << i;
    }
    EXPECT_EQ(Layer(0).image(0)->m_width, 70);
    EXPECT_EQ(Layer(2).image(3)->m_height, 64);
    ASSERT_NE(m_title.screen()->font(), nullptr);
}

TEST_F(TitleScreenClock, EmblemGlowsInALoopOf1909Milliseconds) {
    Start();
    struct Step {
        std::uint64_t ms;
        std::uint32_t layerTime;
        std::int32_t alpha;
    };
    // Reaching 2863 sends the layer back to 954, so 3340 reads 3340 - 1909 = 1431. The last step
    // would be 1909 + 955 = 2864 and also reads 954, not 955. Alpha depends on the pass as well as
    // on the layer time: 954 shows 255 the first time and 200 after a jump, because the fade down
    // to 200 ends where the rise back to 255 begins.
    const Step steps[] = {
        {927, 927, 255},  {954, 954, 255},   {1909, 1909, 255}, {2386, 2386, 228},
        {2863, 954, 200}, {3340, 1431, 227}, {3818, 1909, 255}, {4773, 954, 200},
    };
    for (const Step& step : steps) {
        At(step.ms);
        EXPECT_EQ(Layer(1).time(), step.layerTime) << step.ms;
        EXPECT_EQ(Emblem().current().alpha, step.alpha) << step.ms;
    }
}

TEST_F(TitleScreenClock, RingHighlightsLightInTurn) {
    // Thirteen bounds for twelve segments, k * 2000 / 12 rounded down: k = 4 gives 666.7, so 666.
    // Segment k rises from T[k] to T[k + 1].
    constexpr std::uint32_t T[] = {0,    166,  333,  500,  666,  833, 1000,
                                   1166, 1333, 1500, 1666, 1833, 2000};
    Start();
    auto alpha = [this](std::size_t slot) { return Slot<SpriteWidget>(2, slot).current().alpha; };
    EXPECT_EQ(alpha(15), 255);
    // Starting at 1 skips T[0], so the zero alpha of slot 4 at time 0 is checked after the loop
    // has started over.
    for (std::uint64_t ms = 1; ms < 2000; ++ms) {
        At(ms);
        // Covers slots 4 to 14. Slot 15 starts lit and has to be dark by 333, so it has its own
        // check below.
        for (std::size_t k = 0; k + 1 < 12; ++k) {
            if (ms == T[k]) {
                ASSERT_EQ(alpha(4 + k), 0) << k;
            }
            if (ms == T[k + 1]) {
                ASSERT_EQ(alpha(4 + k), 255) << k;
            }
        }
        if (ms == 333) {
            ASSERT_EQ(alpha(15), 0);
        }
    }
    // The loop starts over with every segment at its initial alpha.
    At(2000);
    EXPECT_EQ(Layer(2).time(), 0u);
    EXPECT_EQ(alpha(4), 0);
    EXPECT_EQ(alpha(15), 255);
}

TEST_F(TitleScreenClock, ErrorPlaysOncePerScreen) {
    Start(TitleLoadingScreen::ErrorState);
    const WidgetScreen* first = m_title.screen();
    // The error form swaps what layer 0 shows: these three containers go, and the sprite in slot 2
    // and the text in slot 4 come up.
    for (const std::size_t slot : {0u, 1u, 3u})
        EXPECT_FALSE(Slot<ContainerWidget>(0, slot).current().visible) << slot;
    EXPECT_TRUE(Slot<SpriteWidget>(0, 2).current().visible);
    EXPECT_TRUE(Slot<TextWidget>(0, 4).current().visible);
    EXPECT_EQ(Layer(1).time(), 954u);  // the label's jump

    // 954 + 600 = 1554, short of the loop's end at 2863, so the time can't be confused with a
    // second jump to 954.
    At(600);
    ASSERT_EQ(Layer(1).time(), 1554u);
    // The same state again must keep the screen and its running time; a replay would put the layer
    // back at 954.
    m_title.assetsLoaded(TitleLoadingScreen::ErrorState);
    EXPECT_EQ(m_title.screen(), first);
    EXPECT_EQ(Layer(1).time(), 1554u);

    // A screen made again plays it again.
    m_title.assetsLoaded(5);
    // State 5 has no loading screen, so the old one is dropped. That is what lets the next error
    // state play from the start.
    EXPECT_EQ(m_title.screen(), nullptr);
    m_title.assetsLoaded(TitleLoadingScreen::ErrorState);
    ASSERT_NE(m_title.screen(), nullptr);
    EXPECT_TRUE(Slot<SpriteWidget>(0, 2).current().visible);
    m_title.assetsUnloaded();
    EXPECT_EQ(m_title.screen(), nullptr);
}

TEST_F(TitleScreenClock, AFrameDrawsTheBarAndMessageAtTheTitleLeft) {
    m_title.assetsLoaded(2);
    // The title is 765 wide, so with its left edge at 217 it ends exactly at the canvas's right
    // edge.
    RecordingPixToolkit canvas(765 + 217, 503);
    m_now = 1000;
    m_title.drawFrame(canvas, 37, "Loading", 217);
    // The first frame only sets the starting time; its calls are cleared so that the counts below
    // belong to the frame at 16 ms.
    canvas.clearCalls();
    m_now = 1016;
    m_title.drawFrame(canvas, 37, "Loading title screen - 37%", 217);
    const auto fills = canvas.callsOf(ToolkitOp::FillRectAlpha);
    ASSERT_EQ(fills.size(), 1u);
    // The bar starts 134 + 2 pixels right of the title's left edge, and 191 is the width for 37
    // percent.
    EXPECT_EQ(fills[0].values, (std::vector<std::int32_t>{217 + 134 + 2, 362, 191, 50}));
    EXPECT_EQ(fills[0].colours, std::vector<std::uint32_t>{0x800000u});
    EXPECT_EQ(m_title.screen()->text(), "Loading title screen - 37%");
    // The message in the bar: white ink inside its box.
    bool inked = false;
    for (std::int32_t y = 365; y < 410; ++y)
        for (std::int32_t x = 217 + 184; x < 217 + 584; ++x)
            inked = inked || canvas.pixel(x, y) == 0xFFFFFFFFu;
    EXPECT_TRUE(inked);
    // Strokes 1 and 2 are up at 16 ms, inside the emblem's place.
    const auto sprites = canvas.callsOf(ToolkitOp::DrawSpriteRegion);
    // Stroke 2 is due at 13 ms and stroke 3 at 27, so two are drawn at 16.
    ASSERT_EQ(sprites.size(), 2u);
    // Title left, then the emblem layer's offset of 224, then stroke 1's own x of 190. The layer
    // adds nothing to y, which stays 17.
    EXPECT_EQ(sprites[0].values[0], 217 + 224 + 190);
    EXPECT_EQ(sprites[0].values[1], 17);
}

TEST(TitleLeftEdge, CentresInsideTheViewport) {
    struct Case {
        const char* name;
        Rect viewport;
        double scale;
        std::int32_t canvasWidth;
        std::int32_t left;
    };
    // The results fit centring 765 pixels in the canvas and then moving the title into the
    // viewport, taken in canvas pixels. Offset viewport: (1600 - 765) / 2 = 417 is left of 600, so
    // 600. Far narrower: 1617 would pass the right edge at 1800, so 1800 - 765 = 1035. Scaled by
    // 2: the viewport is 200 to 1200 and 317 already fits. A canvas too narrow gives 0, not a
    // negative edge.
    const Case cases[] = {
        {"viewport covers a wide canvas", {0, 0, 1200, 800}, 1.0, 1200, 217},
        {"canvas narrower than the title", {0, 0, 700, 500}, 1.0, 700, 0},
        {"viewport offset inside the canvas", {600, 0, 1000, 800}, 1.0, 1600, 600},
        {"scaled viewport offset", {400, 0, 2000, 1000}, 2.0, 1400, 317},
        {"viewport far narrower than the canvas", {1000, 0, 800, 600}, 1.0, 4000, 1035},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TitleLoadingScreen::titleLeft(c.viewport, c.scale, c.canvasWidth), c.left)
            << c.name;
}

TEST(TitleCardGolden, LoadingAndErrorFormsEqualTheirGoldens) {
    struct Case {
        const char* file;
        mrth::test::TitleCardRun run;
    };
    mrth::test::TitleCardRun error;
    error.error = true;
    error.message = "Unable to connect to the content server";
    for (const Case& c : {Case{"title-loading.png", {}}, Case{"title-error.png", error}}) {
        const std::string path =
            std::string(MRTH_SOURCE_DIR) + "/libs/tarnwick/morvith3/login/tests/golden/" + c.file;
        const std::vector<std::uint32_t> golden =
            mrth::test::PngArgb(mrth::test::ReadFileBytes(path), mrth::test::TitleCardWidth,
                                mrth::test::TitleCardHeight);
        const std::vector<std::uint32_t> card = mrth::test::TitleCardPixels(c.run, 1000);
        // Both vectors are indexed together below, so a size mismatch has to end the test here.
        ASSERT_EQ(golden.size(), card.size()) << path;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < card.size(); ++i) {
            // The counter rises for each differing pixel, but only the first five are printed, so
            // a wholly changed picture doesn't flood the log.
            if (card[i] != golden[i] && differing++ < 5) {
                ADD_FAILURE() << c.file << " pixel (" << i % mrth::test::TitleCardWidth << ", "
                              << i / mrth::test::TitleCardWidth << ") " << std::hex << card[i]
                              << " where the golden has " << golden[i];
            }
        }
        EXPECT_EQ(differing, 0u) << c.file;
    }
}

}  // namespace
}  // namespace mrth::tarnwick
