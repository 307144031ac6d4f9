// Drawing marked-up text with the project font: colours, shadows, lines,
// alpha, boxes, justification, the span mask and the "img=" icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "cachebuilder/FontWriter.h"
#include "cachebuilder/RankIconSprites.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/SpriteData.h"
#include "tarnwick/morvith3/pix/TextStyle.h"
#include "tarnwick/morvith3/pix/tests/ToolkitFixture.h"

namespace mrth::tarnwick {
namespace {

using test::SmallRaster;

class FontDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        const mrth::test::SampleFontFiles files = mrth::test::SampleFont(0);
        m_font = decodeFont(mrth::test::EncodeSpriteArchive(files.glyphs), files.metrics);
        ASSERT_NE(m_font, nullptr);
    }

    // Colours found in columns [from, to) of the raster.
    static std::set<std::uint32_t> ColoursIn(const SmallRaster& raster, int from, int to,
                                             int height) {
        std::set<std::uint32_t> colours;
        for (int y = 0; y < height; ++y) {
            for (int x = from; x < to; ++x) {
                if (raster.at(x, y) != 0) colours.insert(raster.at(x, y));
            }
        }
        return colours;
    }

    // Rows holding ink of the given colour.
    static std::vector<int> InkRows(const SmallRaster& raster, int width, int height,
                                    std::uint32_t colour) {
        std::vector<int> rows;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (raster.at(x, y) == colour) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    }

    std::shared_ptr<Font> m_font;
};

TEST_F(FontDrawTest, ColourTagsAndTheirEnd) {
    SmallRaster raster(24, 8);
    m_font->drawLeft("x<col=ff0000>r</col>x<col=zz>x", 0, 6, 0x00FF00, -1, raster.toolkit());
    EXPECT_EQ(ColoursIn(raster, 0, 4, 8), std::set<std::uint32_t>{0xFF00FF00});
    EXPECT_EQ(ColoursIn(raster, 4, 8, 8), std::set<std::uint32_t>{0xFFFF0000});
    EXPECT_EQ(ColoursIn(raster, 8, 16, 8), std::set<std::uint32_t>{0xFF00FF00});
    raster.fill(0);
    m_font->drawLeft("<col=0xff>x", 0, 6, 0, -1, raster.toolkit());
    EXPECT_EQ(ColoursIn(raster, 0, 4, 8), std::set<std::uint32_t>{0xFF0000FF});
}

// The project's rank icons as the icon table: "<img=0>" draws icon 0's
// pixels with its bottom row on the baseline, and the text goes on after
// its full width; a number past the table draws nothing.
TEST_F(FontDrawTest, ImgTagDrawsTheIconsPixelsOnTheBaseline) {
    const mrth::test::SpriteArchiveLayout art = mrth::test::RankIconSprites();
    ASSERT_TRUE(SpriteData::decode(mrth::test::EncodeSpriteArchive(art)));
    const std::vector<std::shared_ptr<IndexedSprite>> icons = SpriteData::allIndexedSprites();
    ASSERT_EQ(icons.size(), mrth::test::RankIconCount);
    ModIconTable::set({icons.begin(), icons.end()});

    constexpr int Side = static_cast<int>(mrth::test::RankIconSide);
    constexpr int Baseline = 13;
    constexpr std::uint32_t Ink = 0xFFFFFFFF;
    SmallRaster raster(40, 16);
    m_font->drawLeft("I<img=0>I<img=4>I", 0, Baseline, 0xFFFFFF, -1, raster.toolkit());
    ModIconTable::set({});

    const int iconX = m_font->glyphAdvance('I');
    const int iconTop = Baseline - Side;
    const mrth::test::SpriteArchiveImageSpec& crown = art.images[0];
    int opaque = 0;
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            const std::uint8_t index = crown.indices[static_cast<std::size_t>(y * Side + x)];
            const std::uint32_t expected =
                index == 0 ? 0u : 0xFF000000u | art.palette[static_cast<std::size_t>(index - 1)];
            opaque += index != 0 ? 1 : 0;
            ASSERT_EQ(raster.at(iconX + x, iconTop + y), expected) << x << ", " << y;
        }
    }
    EXPECT_GT(opaque, Side * Side / 2);
    // Its clear last column, then the second "I"; icon 4 is past the table.
    const int afterIcon = iconX + static_cast<int>(mrth::test::RankIconFullWidth);
    EXPECT_EQ(ColoursIn(raster, iconX + Side, afterIcon, 16), std::set<std::uint32_t>{});
    EXPECT_EQ(ColoursIn(raster, afterIcon, afterIcon + iconX, 16), std::set<std::uint32_t>{Ink});
    EXPECT_EQ(ColoursIn(raster, afterIcon + 2 * iconX, 40, 16), std::set<std::uint32_t>{});
    EXPECT_EQ(ColoursIn(raster, afterIcon + iconX, afterIcon + 2 * iconX, 16),
              std::set<std::uint32_t>{Ink});
}

TEST_F(FontDrawTest, ShadowMinusOneIsNoneAndZeroIsBlack) {
    SmallRaster raster(8, 8);
    m_font->drawLeft("I", 0, 6, 0xFFFFFF, -1, raster.toolkit());
    EXPECT_EQ(ColoursIn(raster, 0, 8, 8), std::set<std::uint32_t>{0xFFFFFFFF});
    raster.fill(0);
    m_font->drawLeft("I", 0, 6, 0xFFFFFF, 0, raster.toolkit());
    // 'I' is "72227": its bottom row's right end casts a shadow at (3, 6);
    // shadow 0 draws as 1, black.
    EXPECT_EQ(raster.at(3, 6), 0xFF000001u);
    EXPECT_EQ(raster.at(1, 1), 0xFFFFFFFFu);
}

TEST_F(FontDrawTest, StrikeAndUnderlineSpanTheAdvances) {
    SmallRaster raster(16, 10);
    m_font->drawLeft("<u=0000ff>a b</u><str>c", 0, 6, 0xFFFFFF, -1, raster.toolkit());
    for (int x = 0; x < 12; ++x) EXPECT_EQ(raster.at(x, 7), 0xFF0000FFu) << x;
    EXPECT_EQ(raster.at(12, 7), 0u);
    // Strike at 0.7 x base = row 4 from the line's top, over 'c' only.
    EXPECT_EQ(raster.at(13, 4), 0xFF800000u);
    EXPECT_NE(raster.at(3, 4), 0xFF800000u);
}

TEST_F(FontDrawTest, AlphaOverEmptyAndOpaquePixels) {
    SmallRaster raster(8, 8);
    m_font->drawLeftAlpha("I", 0, 6, 0xFF0000, 128, raster.toolkit());
    // (0, 1) lies outside the black shadow.
    EXPECT_EQ(raster.at(0, 1), 0x80FF0000u);  // over empty: colour | alpha
    raster.fill(0xFF0000FF);
    m_font->drawLeftAlpha("I", 0, 6, 0xFF0000, 128, raster.toolkit());
    // 255 x 128 / 256 = 127; 255 x 127 / 256 = 126.
    EXPECT_EQ(raster.at(0, 1), 0xFF7F007Eu);
}

TEST_F(FontDrawTest, RightAlignedTextIsYellowWithoutShadow) {
    SmallRaster raster(24, 8);
    m_font->drawRight("HH", 20, 6, raster.toolkit());
    EXPECT_EQ(ColoursIn(raster, 0, 24, 8), std::set<std::uint32_t>{0xFFFFFF00});
    EXPECT_EQ(ColoursIn(raster, 0, 12, 8).size(), 0u);
    EXPECT_EQ(raster.at(12, 1), 0xFFFFFF00u);
}

TEST_F(FontDrawTest, SpreadAlignmentLeavesEqualGaps) {
    SmallRaster raster(20, 38);
    const std::int32_t lines = m_font->drawLines("H<br>H<br>H", Rect(0, 0, 20, 38), 0xFFFFFF, -1, 0,
                                                 3, 0, raster.toolkit());
    EXPECT_EQ(lines, 3);
    // Ascent 5, descent 1, line height 6: (38 - 5 - 12 - 1) / 4 = 5 above,
    // between (after each line's descent) and below.
    const std::vector<int> rows = InkRows(raster, 20, 38, 0xFFFFFFFF);
    const std::vector<int> expected{5, 6, 7, 8, 9, 16, 17, 18, 19, 20, 27, 28, 29, 30, 31};
    EXPECT_EQ(rows, expected);
}

TEST_F(FontDrawTest, JustifiedLinesShareTheSpareWidth) {
    SmallRaster raster(30, 20);
    m_font->drawLines("a b c<br>d", Rect(0, 0, 25, 20), 0xFFFFFF, -1, 3, 0, 0, raster.toolkit());
    // 640 a space: the first adds 2 pixels, the second 3; 'b' at 10, 'c' at 21.
    EXPECT_NE(raster.at(10, 1), 0u);
    EXPECT_EQ(raster.at(9, 1), 0u);
    // The line's top is at -1 (baseline 5, base 6); 'c' is "00343", whose
    // row 3 starts at its left.
    EXPECT_NE(raster.at(21, 3), 0u);
    EXPECT_EQ(raster.at(20, 3), 0u);
}

TEST_F(FontDrawTest, BoxesWrapCarryColourAndBreaksReset) {
    SmallRaster raster(40, 40);
    // Lower than two lines: no wrap at the box width.
    EXPECT_EQ(
        m_font->drawLines("aaa bbb", Rect(0, 0, 12, 6), 0xFFFFFF, -1, 0, 0, 0, raster.toolkit()),
        1);
    EXPECT_EQ(
        m_font->drawLines("aaa bbb", Rect(0, 0, 12, 12), 0xFFFFFF, -1, 0, 0, 0, raster.toolkit()),
        2);
    raster.fill(0);
    m_font->drawLines("<col=ff0000>aa bb", Rect(0, 0, 8, 20), 0xFFFFFF, -1, 0, 0, 0,
                      raster.toolkit());
    EXPECT_EQ(InkRows(raster, 40, 40, 0xFFFF0000).back(), 10);  // line 2 red too
    raster.fill(0);
    m_font->drawLines("<col=ff0000>a<br>b", Rect(0, 0, 40, 20), 0xFFFFFF, -1, 0, 0, 0,
                      raster.toolkit());
    EXPECT_EQ(InkRows(raster, 40, 40, 0xFFFF0000).back(), 4);
    EXPECT_EQ(InkRows(raster, 40, 40, 0xFFFFFFFF).front(), 6);  // 'b' white again
}

TEST_F(FontDrawTest, MaskedGlyphsStayInsideTheRaster) {
    SmallRaster raster(10, 6);
    const std::vector<std::int32_t> starts(20, -5);
    const std::vector<std::int32_t> lengths(20, 100);
    GlyphMask mask{-3, -2, 20, starts, lengths};
    // Text far beyond the raster on every side draws only what lies on it.
    m_font->drawCenteredMasked("HHHHHHHHHH", 8, 8, 0xFFFFFF, raster.toolkit(), mask);
    const std::size_t inked = raster.changed(0).size();
    EXPECT_GT(inked, 0u);
    mask.x = 1000;
    m_font->drawCenteredMasked("HHHH", 0, 0, 0xFFFFFF, raster.toolkit(), mask);
    EXPECT_EQ(raster.changed(0).size(), inked);
}

TEST_F(FontDrawTest, OffsetsMoveTheKthDrawnCharacterAndZeroPastTheirEnd) {
    const std::int32_t step = m_font->advance('I') + m_font->kerning('I', 'I');
    SmallRaster expected(40, 12);
    resetTextStyle(0xFFFFFF, 0);
    m_font->drawString("I", 0, 6, expected.toolkit());
    m_font->drawString("I", step + 2, 7, expected.toolkit());
    m_font->drawString("I", 2 * step, 6, expected.toolkit());
    SmallRaster raster(40, 12);
    const std::int32_t dx[] = {0, 2};
    const std::int32_t dy[] = {0, 1};
    resetTextStyle(0xFFFFFF, 0);
    m_font->drawWithOffsets("III", 0, 6, dx, dy, raster.toolkit());
    EXPECT_EQ(raster.changed(0), expected.changed(0));
    EXPECT_TRUE(std::equal(raster.raster().begin(), raster.raster().end(),
                           expected.raster().begin()));
}

TEST_F(FontDrawTest, OffsetTextPutsItsUnderlineOnTheBaselineRow) {
    SmallRaster plain(16, 10);
    SmallRaster offset(16, 10);
    resetTextStyle(0xFFFFFF, -1);
    m_font->drawString("<u=0000ff>a b", 0, 6, plain.toolkit());
    resetTextStyle(0xFFFFFF, -1);
    m_font->drawWithOffsets("<u=0000ff>a b", 0, 6, {}, {}, offset.toolkit());
    EXPECT_EQ(InkRows(plain, 16, 10, 0xFF0000FF), std::vector<int>{7});
    EXPECT_EQ(InkRows(offset, 16, 10, 0xFF0000FF), std::vector<int>{6});
}

TEST_F(FontDrawTest, EffectsMoveCharactersNotAdvances) {
    SmallRaster raster(40, 30);
    m_font->drawWave("HHHH", 20, 15, 0xFFFFFF, 0, raster.toolkit());
    // k = 1: sin(0.5) x 5 = 2.39 -> 2 rows down; k = 0 stays.
    EXPECT_NE(raster.at(12, 10), 0u);
    EXPECT_NE(raster.at(16, 12), 0u);
    EXPECT_EQ(raster.at(16, 10), 0u);
    raster.fill(0);
    m_font->drawShake("HH", 20, 15, 0xFFFFFF, 0, 56, raster.toolkit());  // amplitude 0
    EXPECT_NE(raster.at(16, 10), 0u);
    EXPECT_NE(raster.at(20, 10), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
