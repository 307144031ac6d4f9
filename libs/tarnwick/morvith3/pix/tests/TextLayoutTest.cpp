// Text-field layouts: insertion with its limits, wrapping, alignment,
// hit tests, caret moves, ranges, code page conversion and masked drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cachebuilder/FontWriter.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/SpriteData.h"
#include "tarnwick/morvith3/pix/TextLayout.h"
#include "tarnwick/morvith3/pix/tests/ToolkitFixture.h"

namespace mrth::tarnwick {
namespace {

// Every glyph 10 wide, 'x' 5 and 'W' 50; lines 12 high.
std::shared_ptr<TextFont> TenWideFont() {
    // The newline gets width 0, so it takes no room on its line: in "abx\nab" both the newline and
    // the 'a' after it are expected at x -10.
    auto font = std::make_shared<TextFont>();
    for (TextFont::Record& record : font->m_records) record.layoutWidth = 10;
    font->m_records['x'].layoutWidth = 5;
    font->m_records['W'].layoutWidth = 50;
    font->m_records['\n'].layoutWidth = 0;
    font->m_lineHeight = 12;
    return font;
}

// The default width of 40 holds exactly four 10-wide glyphs, and the expected break positions in
// the tests with a limit of two or three lines depend on it.
TextLayout MakeLayout(std::uint8_t maxLines, std::uint32_t wrapMode, std::int32_t width = 40) {
    TextLayout layout;
    layout.m_font = TenWideFont();
    layout.m_width = width;
    layout.m_maxLines = maxLines;
    layout.m_wrapMode = wrapMode;
    return layout;
}

// Appends, since the insertion index is the current glyph count, so a second call carries on where
// the first ended. The result is dropped: a test that cares about limits has to call the insert
// method itself.
void Type(TextLayout& layout, std::string_view text) {
    (void)layout.insertUtf8(text.data(), text.size(), layout.m_glyphs.size());
}

// (character, x, y) of every glyph.
std::vector<std::tuple<char, int, int>> Placed(const TextLayout& layout) {
    std::vector<std::tuple<char, int, int>> out;
    for (const TextGlyph& g : layout.m_glyphs) out.emplace_back(static_cast<char>(g.c), g.x, g.y);
    return out;
}

using P = std::vector<std::tuple<char, int, int>>;

TEST(TextLayout, InsertionLimits) {
    TextLayout layout = MakeLayout(0, 1);
    const std::uint32_t a[] = {'a'};
    // Every insert goes in at index 0 with a limit of 3, so the text grows from 0 to 3 glyphs and
    // the next insert is the first one over the limit. That one answers the index it was given, 1,
    // because nothing went in.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(layout.insertChar(a, 0, nullptr, 3).limited);
    const InsertResult full = layout.insertChar(a, 1, nullptr, 3);
    EXPECT_TRUE(full.limited);
    EXPECT_EQ(full.index, 1u);
    EXPECT_EQ(layout.m_glyphs.size(), 3u);

    const std::uint32_t x[] = {'x'};
    const CharacterFilter noX = [](std::uint8_t c, std::uint32_t) { return c != 'x'; };
    // A character turned down by the filter reports limited as well as refused, and the text keeps
    // its three glyphs.
    const InsertResult refused = layout.insertChar(x, 0, noX, 0);
    EXPECT_EQ(refused.refused, 1);
    EXPECT_TRUE(refused.limited);
    EXPECT_EQ(layout.m_glyphs.size(), 3u);
    const std::string paste = "axbx";
    // Unlike the length limit, a refusal does not stop the paste: 'a' and 'b' go in, both 'x' are
    // skipped and counted, and the index moves from 3 by the two accepted glyphs to 5.
    const InsertResult filtered =
        layout.insertUtf8Filtered(paste.data(), paste.size(), 3, noX);
    EXPECT_EQ(filtered.refused, 2);
    EXPECT_EQ(filtered.index, 5u);
    EXPECT_EQ(glyphsToUtf8(layout.m_glyphs), "aaaab");
}

TEST(TextLayout, PasteOverTheLineLimitKeepsWhatFits) {
    TextLayout layout = MakeLayout(2, 1);
    const std::string paste = "aaaa bbbb cccc";
    const InsertResult result = layout.insertUtf8(paste.data(), paste.size(), 0);
    EXPECT_TRUE(result.limited);
    EXPECT_EQ(result.index, 8u);
    EXPECT_EQ(glyphsToUtf8(layout.m_glyphs), "aaaa bbb");
    EXPECT_EQ(layout.lineCount(), 2);
}

TEST(TextLayout, WrapsAsItsModeSays) {
    struct Case {
        std::uint8_t maxLines;
        std::uint32_t wrapMode;
        std::string text;
        P placed;
    };
    const Case cases[] = {
        {2, 1, "aaa bbb",
         P{{'a', 0, 0}, {'a', 10, 0}, {'a', 20, 0}, {' ', 0, 12}, {'b', 10, 12}, {'b', 20, 12},
           {'b', 30, 12}}},
        {2, 0, "aaa bbb",
         P{{'a', 0, 0}, {'a', 10, 0}, {'a', 20, 0}, {' ', 30, 0}, {'b', 0, 12}, {'b', 10, 12},
           {'b', 20, 12}}},
        {1, 1, "aaaaaa", P{{'a', 0, 0}, {'a', 10, 0}, {'a', 20, 0}, {'a', 30, 0}, {'a', 40, 0},
                           {'a', 50, 0}}},
        {2, 1, "W", P{{'W', 0, 12}}},  // over-wide: line 0 stays empty
        {0, 1, "ab\n", P{{'a', 0, 0}, {'b', 10, 0}, {'\n', 0, 12}}},
    };
    for (const Case& c : cases) {
        // The first two cases share their text, so the wrap mode is needed to tell them apart in a
        // failure message.
        SCOPED_TRACE(c.text + " " + std::to_string(c.wrapMode));
        TextLayout layout = MakeLayout(c.maxLines, c.wrapMode);
        Type(layout, c.text);
        EXPECT_EQ(Placed(layout), c.placed);
    }
    // A newline at the very end already counts as a second line, though no glyph follows it.
    TextLayout trailing = MakeLayout(0, 1);
    Type(trailing, "ab");
    EXPECT_EQ(trailing.lineCount(), 1);
    Type(trailing, "\n");
    EXPECT_EQ(trailing.lineCount(), 2);
}

TEST(TextLayout, AlignmentsPlaceLinesAroundTheAnchor) {
    TextLayout right = MakeLayout(0, 1);
    // Right-aligned x runs back from 0: "abx" is 10 + 10 + 5 = 25 wide, so it starts at -25 and
    // its 5-wide 'x' at -5.
    right.m_alignX = 2;
    Type(right, "abx");
    EXPECT_EQ(right.m_glyphs.back().x, -5);
    EXPECT_EQ(right.m_glyphs.front().x, -25);
    TextLayout centre = MakeLayout(0, 1);
    // Centring starts each line at minus half its width, cut to a whole number: 25 gives -12 and
    // 20 gives -10. With m_alignY 2 the two lines of 12 end at the anchor, so they start at -24
    // and -12.
    centre.m_alignX = 1;
    centre.m_alignY = 2;
    Type(centre, "abx\nab");
    EXPECT_EQ(Placed(centre), (P{{'a', -12, -24}, {'b', -2, -24}, {'x', 8, -24},
                                 {'\n', -10, -12}, {'a', -10, -12}, {'b', 0, -12}}));
}

TEST(TextLayout, ErasingLetsAWordMoveBack) {
    TextLayout layout = MakeLayout(3, 1);
    Type(layout, "aa bb cc");  // "aa", " bb", " cc"
    ASSERT_EQ(layout.m_glyphs[3].y, 12);
    // The arguments are two caret positions, here given backwards: the one glyph between 3 and 4
    // goes, and the answer is the lower position. The remaining "aa b" is exactly 40 wide, which
    // still counts as fitting.
    EXPECT_EQ(layout.erase(4, 3), 3u);
    EXPECT_EQ(glyphsToUtf8(layout.m_glyphs), "aa b cc");
    EXPECT_EQ(layout.m_glyphs[3].y, 0);  // "aa b" fits the first line now
}

TEST(TextLayout, RangesAndCodePage) {
    TextLayout layout = MakeLayout(0, 1);
    Type(layout, "abcdef");
    EXPECT_EQ(layout.range(3, 3).first, layout.range(3, 3).last);
    const GlyphRange backwards = layout.range(5, 2);
    EXPECT_EQ(backwards.first, 2u);
    EXPECT_EQ(backwards.last, 5u);
    EXPECT_FALSE(backwards.endsAtTextEnd);
    layout.m_reveal = true;
    // The text has six glyphs, so a range up to 6 touches its end. Position 7 lies past it, and
    // the range then comes out empty instead of being cut back to 6.
    EXPECT_TRUE(layout.range(6, 1).endsAtTextEnd);
    EXPECT_EQ(layout.range(7, 1).first, layout.range(7, 1).last);

    // In code page 1252 byte 128 is the euro sign, U+20AC or 8364, which takes three bytes in
    // UTF-8; byte 129 has no character and becomes '?'.
    const TextGlyph euro{128, 0, 0};
    const TextGlyph unassigned{129, 0, 0};
    EXPECT_EQ(glyphsToUtf8(std::span(&euro, 1)), "\xE2\x82\xAC");
    EXPECT_EQ(glyphsToUtf8(std::span(&unassigned, 1)), "?");
    EXPECT_EQ(toCp1252Char(8364), 128);
    EXPECT_EQ(toCp1252Char(0), '?');
    // Code point 0x80 is a control character and not the euro sign that byte 0x80 stands for, so
    // it must not pass through unchanged; 0xE9 is the same in both.
    EXPECT_EQ(toCp1252Char(0x80), '?');
    EXPECT_EQ(toCp1252Char(0xE9), 0xE9);
    EXPECT_EQ(fromCp1252Char(0), static_cast<std::uint32_t>('?'));
    EXPECT_EQ(fromCp1252Char(159), 376u);
}

// "aaa\nbbb\nccc" and "aaa\nbx\nccc", left and top aligned, no wrap.
TEST(TextLayout, HitTestsAndCaretMovesOnThreeLines) {
    TextLayout layout = MakeLayout(0, 1);
    // The lines start at y 0, 12 and 24. Newlines count as glyphs, so the 'b's are 4 to 6, the
    // 'c's 8 to 10, and the end of the text is 11.
    Type(layout, "aaa\nbbb\nccc");
    EXPECT_EQ(layout.indexAt(15, 15), 5u);   // within the second 'b'
    EXPECT_EQ(layout.indexAt(35, 15), 7u);   // right of the line's end
    EXPECT_EQ(layout.indexAt(5, 100), 11u);  // below everything
    EXPECT_EQ(layout.indexAt(-3, 2), 0u);
    EXPECT_EQ(layout.moveVertical(0, -1), 0u);
    // Position 6 is at x 20, before the third 'b'; the positions at x 20 on the lines above and
    // below are 2 and 10.
    EXPECT_EQ(layout.moveVertical(6, -1), 2u);
    EXPECT_EQ(layout.moveVertical(6, 1), 10u);
    EXPECT_EQ(layout.moveVertical(6, 5), 11u);   // past the last line: the end
    EXPECT_EQ(layout.moveVertical(10, -5), 0u);  // past the first line: 0

    TextLayout ties = MakeLayout(0, 1);
    Type(ties, "aaa\nbx\nccc");  // the caret after 'x' sits at 15
    EXPECT_EQ(ties.moveVertical(6, 1), 8u);   // 10 and 20 are as near: 10 is found first
    EXPECT_EQ(ties.moveVertical(6, -1), 2u);  // walking up, 20 is found first
}

TEST(TextLayout, MaskedFieldsDrawStars) {
    const mrth::test::SampleFontFiles files = mrth::test::SampleFont(0);
    const auto font = decodeFont(mrth::test::EncodeSpriteArchive(files.glyphs), files.metrics);
    ASSERT_NE(font, nullptr);
    TextLayout layout;
    layout.m_font = TextFont::fromBitmapFont(*font);
    EXPECT_EQ(layout.m_font->m_records[130].layoutWidth, font->glyphAdvance('?'));
    Type(layout, "ab");
    // Needed for masking mode 1 below, where the last glyph stays readable; the drawn range 0 to 2
    // reaches the end of the text.
    layout.m_reveal = true;

    // Each call draws on a new raster of zeros, so the pixels found come from this draw alone. The
    // caret must be at 8 under every masking mode: hiding the text may not move it.
    const auto draw = [&](std::uint32_t masking) {
        layout.m_masking = masking;
        test::SmallRaster raster(16, 10);
        const TextFieldCaret caret =
            font->drawTextFieldGlyphs(layout.range(0, 2), 0, 6, 0xFFFFFF, -1, raster.toolkit());
        EXPECT_EQ(caret.x, 8);
        return raster.changed(0);
    };
    // Draws the wanted text openly at the same place and in the same colour, so the masked result
    // is compared pixel by pixel without glyph shapes written into the test.
    const auto expected = [&](std::string_view text) {
        test::SmallRaster raster(16, 10);
        font->drawLeft(text, 0, 6, 0xFFFFFF, -1, raster.toolkit());
        return raster.changed(0);
    };
    EXPECT_EQ(draw(0), expected("ab"));
    EXPECT_EQ(draw(1), expected("*b"));  // the just-typed one shows
    EXPECT_EQ(draw(2), expected("**"));
}

}  // namespace
}  // namespace mrth::tarnwick
