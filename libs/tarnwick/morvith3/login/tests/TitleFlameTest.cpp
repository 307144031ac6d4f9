// The title fire from fixed seeds of the shared generator: palettes, the
// first draw, repeated draws, the cooling-map wrap, the order of the draws,
// seeds, fades, sway off the left edge, short rasters, and the fire after
// 300 cycles against its golden image. After an intended change, rewrite
// the golden with
//   flamecard libs/tarnwick/morvith3/login/tests/golden/flame.png
#include <gtest/gtest.h>

#include "core/LcgRandom.h"
#include "flamecard/FlameCard.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/login/TitleFlame.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "testsupport/FileBytes.h"
#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::RecordingPixToolkit;

// Takes a strip over the full height, row by row, so strips from different x positions can be
// compared directly.
std::vector<std::uint32_t> FlameRegion(const RecordingPixToolkit& toolkit, std::int32_t x,
                                       std::int32_t width) {
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = 0; y < toolkit.Height(); ++y)
        for (std::int32_t i = 0; i < width; ++i) pixels.push_back(toolkit.pixel(x + i, y));
    return pixels;
}

// Every index is 1, so the whole rectangle belongs to the mask. The full size includes the offset:
// 200 by 300 at offset 100, 240 gives 300 by 540.
std::shared_ptr<IndexedSprite> FlameMask(std::int32_t width, std::int32_t height,
                                         std::int32_t xOffset, std::int32_t yOffset) {
    auto mask = std::make_shared<IndexedSprite>();
    mask->m_width = width;
    mask->m_height = height;
    mask->m_xOffset = xOffset;
    mask->m_yOffset = yOffset;
    mask->m_fullWidth = width + xOffset;
    mask->m_fullHeight = height + yOffset;
    mask->m_indices.assign(static_cast<std::size_t>(width * height), 1);
    return mask;
}

TEST(TitleFlameTest, PalettesFollowTheChannelRule) {
    SetLcgSeed(1);
    const TitleFlame flame({});
    // One channel after another rises by 4 per entry: entry 63 has red 63 * 4 = 252 (FC), entry 64
    // has it full, and entry 65 starts green at 4. From 192 on all three are full. The green
    // palette fills green, blue, red in turn, so its entry 129 has red at 4; the blue one starts
    // with blue, then red.
    const struct {
        std::size_t entry;
        std::uint32_t base;
    } table[] = {{0, 0x000000},   {63, 0xFC0000},  {64, 0xFF0000},  {65, 0xFF0400}, {127, 0xFFFC00},
                 {128, 0xFFFF00}, {191, 0xFFFFFC}, {192, 0xFFFFFF}, {255, 0xFFFFFF}};
    for (const auto& row : table) EXPECT_EQ(flame.basePalette()[row.entry], row.base) << row.entry;
    EXPECT_EQ(flame.greenPalette()[129], 0x04FFFFU);
    EXPECT_EQ(flame.bluePalette()[65], 0x0400FFU);
}

TEST(TitleFlameTest, FirstDrawAdvancesNothingAndASecondDrawInTheCycleRepeats) {
    SetLcgSeed(7);
    TitleFlame flame({});
    RecordingPixToolkit toolkit(400, 280);
    const std::int32_t seedAfterInit = LcgSeed();
    flame.draw(0, 100, toolkit);
    // The first draw only takes clock 100 as its starting point: it uses no random numbers and
    // leaves the heat at zero.
    EXPECT_EQ(LcgSeed(), seedAfterInit);
    for (const std::int32_t v : flame.heat()) ASSERT_EQ(v, 0);
    for (std::int32_t clock = 101; clock <= 140; ++clock) flame.draw(0, clock, toolkit);
    const std::int32_t seed = LcgSeed();
    // Clock 140 has been drawn already, so no cycle passes and the generator must not move, even
    // though the position is new.
    flame.draw(200, 140, toolkit);
    EXPECT_EQ(LcgSeed(), seed);
    // The first draw at x 0 was overdrawn by later cycles; draw once more
    // there on a clean raster to compare.
    RecordingPixToolkit fresh(400, 280);
    flame.draw(0, 140, fresh);
    flame.draw(200, 140, fresh);
    EXPECT_EQ(FlameRegion(fresh, 0, 128), FlameRegion(fresh, 200, 128));
}

TEST(TitleFlameTest, CoolingMapRegeneratesOnThe257thSingleCycleAdvance) {
    SetLcgSeed(11);
    TitleFlame flame({});
    // A copy, not a reference, since the map is to be compared with its own later contents.
    const std::vector<std::int32_t> first = flame.coolingMap();
    for (std::int32_t i = 1; i <= 256; ++i) flame.advance(1, i);
    // Each cycle moves the offset on by one row of 128, so 256 cycles reach 256 * 128 = 32768, the
    // end of the map. The map is replaced only by the next advance, which starts again from 0 and
    // leaves the offset at 128.
    EXPECT_EQ(flame.coolingOffset(), 32768);
    EXPECT_EQ(flame.coolingMap(), first);
    flame.advance(1, 257);
    EXPECT_EQ(flame.coolingOffset(), 128);
    EXPECT_NE(flame.coolingMap(), first);
}

TEST(TitleFlameTest, EvenCyclesTakeSeedAndFadeDrawsOnlyAndOddOnesPlaceTheSparks) {
    SetLcgSeed(3);
    TitleFlame flame({});
    const std::int32_t start = LcgSeed();
    // An even cycle: 128 seed draws and the fade draw, no sparks, no blur.
    flame.advance(1, 2);
    std::int32_t expected = start;
    // Replays the generator separately, 128 + 1 steps, so one draw too many or too few gives a
    // different seed.
    for (int i = 0; i < 129; ++i) expected = LcgStep(expected, LcgMultiplier);
    EXPECT_EQ(LcgSeed(), expected);
    const std::vector<std::int32_t> heat = flame.heat();
    for (std::int32_t c = 0; c < TitleFlame::Columns; ++c) {
        // Row 255 is the bottom row, where the fire is seeded. Only columns 11 to 117 can be lit,
        // and without a blur in an even cycle their values are still exactly 0 or 255.
        const std::int32_t v = heat[static_cast<std::size_t>(255 * 128 + c)];
        if (c < 11 || c > 117)
            EXPECT_EQ(v, 0) << c;
        else
            EXPECT_TRUE(v == 0 || v == 255) << c;
    }
    // The odd cycle places the sparks of both: 200 pairs of draws.
    flame.advance(1, 3);
    // Goes on from the seed after the even cycle, so the two cycles together account for every
    // draw: 129 for seeds and fade, then 400 for the sparks.
    for (int i = 0; i < 129 + 400; ++i) expected = LcgStep(expected, LcgMultiplier);
    EXPECT_EQ(LcgSeed(), expected);
}

TEST(TitleFlameTest, GreenFadeShowsBaseThenGreenThenBase) {
    SetLcgSeed(5);
    TitleFlame flame({});
    RecordingPixToolkit toolkit(128, 263);
    // Read from 1024 downwards: the base palette turns green by 768, stays green down to at least
    // 260 and is the base again at 0.
    const struct {
        std::int32_t timer;
        const TitleFlame::Palette* expected;
    } table[] = {{1024, &flame.basePalette()},
                 {768, &flame.greenPalette()},
                 {260, &flame.greenPalette()},
                 {0, &flame.basePalette()}};
    for (const auto& row : table) {
        flame.setGreenFade(row.timer);
        flame.drawFrame(0, toolkit);
        EXPECT_EQ(flame.currentPalette(), *row.expected) << row.timer;
    }
    flame.setGreenFade(900);
    flame.drawFrame(0, toolkit);
    // At 900 the weight is 1024 - 900 = 124, a little under half of the 256 steps from base to
    // green.
    EXPECT_EQ(flame.currentPalette()[100],
              TitleFlame::blendColour(flame.basePalette()[100], flame.greenPalette()[100], 124));
}

TEST(TitleFlameTest, RowsSwayedOffTheLeftEdgeLeaveLowerRowsInPlace) {
    SetLcgSeed(9);
    TitleFlame flame({});
    // Lets the fire burn first, so that there are lit rows to compare.
    for (std::int32_t clock = 1; clock <= 120; ++clock) flame.advance(1, clock);
    for (std::int32_t row = 0; row < TitleFlame::Rows; ++row) flame.setRowSway(row, 0);
    RecordingPixToolkit still(200, 263);
    flame.blit(still, 10);
    // Row r is shown at y = 8 + r, so rows 1 to 99 belong to y 9 to 107. Pushed far to the left
    // they leave those lines empty, but each must still take up its line, or the rows from 100
    // down would move up.
    for (std::int32_t row = 1; row < 100; ++row) flame.setRowSway(row, -2000);
    RecordingPixToolkit swayed(200, 263);
    flame.blit(swayed, 10);
    for (std::int32_t y = 9; y < 9 + 99; ++y)
        for (std::int32_t x = 0; x < 200; ++x) ASSERT_EQ(swayed.pixel(x, y), 0U) << y;
    for (std::int32_t y = 9 + 99; y < 263; ++y)
        for (std::int32_t x = 0; x < 200; ++x)
            ASSERT_EQ(swayed.pixel(x, y), still.pixel(x, y)) << x << "," << y;
}

TEST(TitleFlameTest, FewMasksAndAShortRasterStayInBounds) {
    SetLcgSeed(13);
    // Three masks, one reaching past the grid: draws of mask 3..11 get none.
    TitleFlame flame(
        {FlameMask(40, 30, 0, 0), FlameMask(200, 300, 100, 240), FlameMask(8, 8, 110, 0)});
    // The flame is drawn at x 80 and is 128 wide, so it would reach 208 on a raster of 150; the
    // height of 200 cuts off its lower rows too.
    RecordingPixToolkit toolkit(150, 200);
    for (std::int32_t clock = 1; clock <= 1100; ++clock) flame.draw(80, clock, toolkit);
    for (std::int32_t y = 0; y < 9; ++y) EXPECT_EQ(toolkit.pixel(100, y), 0U);
    // Some pixel must be lit, or a draw that did nothing at all would pass the checks above.
    bool lit = false;
    for (std::int32_t y = 150; y < 200 && !lit; ++y)
        for (std::int32_t x = 80; x < 150; ++x) lit = lit || toolkit.pixel(x, y) != 0;
    EXPECT_TRUE(lit);
}

TEST(TitleFlameTest, FireAfter300CyclesEqualsTheGoldenImage) {
    const std::string path =
        std::string(MRTH_SOURCE_DIR) + "/libs/tarnwick/morvith3/login/tests/golden/flame.png";
    const std::vector<std::uint32_t> golden =
        mrth::test::PngArgb(mrth::test::ReadFileBytes(path), mrth::test::FlameCardWidth,
                            mrth::test::FlameCardHeight);
    const std::vector<std::uint32_t> card = mrth::test::FlameCardPixels();
    // Fatal, because the loop below indexes both images with one counter.
    ASSERT_EQ(golden.size(), card.size()) << path;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < card.size(); ++i) {
        // The counter goes up only for a differing pixel, and for each of them, while just the
        // first five are reported. A wholly different image thus gives a short log and still the
        // full number at the end.
        if (card[i] != golden[i] && differing++ < 5) {
            ADD_FAILURE() << "pixel (" << i % mrth::test::FlameCardWidth << ", "
                          << i / mrth::test::FlameCardWidth << ") " << std::hex << card[i]
                          << " where the golden has " << golden[i];
        }
    }
    EXPECT_EQ(differing, 0U);
}

}  // namespace
}  // namespace mrth::tarnwick
