// Bitmap font metrics, markup measuring and line breaking, over the
// project font (tools/cachebuilder FontWriter) and hand-made metrics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cachebuilder/FontWriter.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/SpriteData.h"

namespace mrth::tarnwick {
namespace {

std::shared_ptr<Font> ProjectFont(std::int32_t id) {
    const mrth::test::SampleFontFiles files = mrth::test::SampleFont(id);
    return decodeFont(mrth::test::EncodeSpriteArchive(files.glyphs), files.metrics);
}

// Two icons 7 wide (full image), for "img=".
void SetTwoIcons() {
    std::vector<std::shared_ptr<const IndexedSprite>> icons;
    for (int i = 0; i < 2; ++i) {
        auto icon = std::make_shared<IndexedSprite>();
        icon->m_fullWidth = 7;
        icon->m_fullHeight = 5;
        icons.push_back(icon);
    }
    ModIconTable::set(std::move(icons));
}

TEST(FontMetrics, ShortFormGivesBaseAndNoKerning) {
    std::array<std::uint8_t, 256> advances{};
    advances['a'] = 5;
    const auto font = Font::make(mrth::test::EncodeShortFontMetrics(advances, 12), nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->base(), 12);
    EXPECT_FALSE(font->hasKerning());
    EXPECT_EQ(font->glyphAdvance('a'), 5);
}

// Characters 'A' and 'B' share rows 2..3; 'C' sits in rows 6..7 and shares
// none with them; the space has rows 0..9 (so the base is 10).
mrth::test::LongFontMetrics HandMetrics() {
    mrth::test::LongFontMetrics m;
    m.advances['A'] = 6;
    m.advances['B'] = 5;
    m.advances['C'] = 4;
    m.advances[' '] = 3;
    m.advances[160] = 3;
    m.tops['A'] = 1;
    m.firstProfiles['A'] = {9, 9, 9};  // rows 1..3
    m.secondProfiles['A'] = {1, 2, 3};
    m.tops['B'] = 2;
    m.firstProfiles['B'] = {0, -2, 9};  // rows 2..4
    m.secondProfiles['B'] = {4, 4, 4};
    m.tops['C'] = 6;
    m.firstProfiles['C'] = {1, 1};
    m.secondProfiles['C'] = {1, 1};
    m.firstProfiles[' '].assign(10, 0);
    m.secondProfiles[' '].assign(10, 0);
    m.firstProfiles[160].assign(2, -5);
    m.secondProfiles[160].assign(2, -5);
    return m;
}

TEST(FontMetrics, LongFormComputesKerning) {
    const auto font = Font::make(mrth::test::EncodeLongFontMetrics(HandMetrics()), nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->base(), 10);  // top of the space 0 + its 10 rows
    ASSERT_TRUE(font->hasKerning());
    // A then B: rows 2 and 3; s = 2 + 0 and 3 + (-2) = 1; m = min(5, 2, 1).
    EXPECT_EQ(font->kerning('A', 'B'), -1);
    // B then A: rows 2 and 3; s = 4 + 9 each; m = min(5, 13) = 5.
    EXPECT_EQ(font->kerning('B', 'A'), -5);
    // A and C share no rows: -min(advances).
    EXPECT_EQ(font->kerning('A', 'C'), -4);
    // Spaces and no-break spaces take no part.
    EXPECT_EQ(font->kerning('A', ' '), 0);
    EXPECT_EQ(font->kerning(160, 'A'), 0);
    EXPECT_EQ(font->stringWidth("AB"), 6 + 5 - 1);
}

TEST(FontMetrics, LongFormOneByteShortIsRefused) {
    EXPECT_EQ(Font::make(mrth::test::EncodeLongFontMetrics(HandMetrics(), 1), nullptr), nullptr);
    Font font;
    EXPECT_FALSE(font.decodeMetrics(std::vector<std::uint8_t>(600, 1)));
}

TEST(FontMetrics, GlyphsPastTheSpriteFileAreEmpty) {
    mrth::test::SampleFontFiles files = mrth::test::SampleFont(0);
    files.glyphs.images.resize(40);  // up to '\''
    const auto font = decodeFont(mrth::test::EncodeSpriteArchive(files.glyphs), files.metrics);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->glyphHeight('!'), 5);
    EXPECT_EQ(font->glyphHeight('Z'), 0);
    EXPECT_EQ(font->glyphAdvance('Z'), 4);  // the metrics still give it
}

TEST(FontMetrics, ProjectFontHeightsAndAccessors) {
    const auto font = ProjectFont(0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->base(), 6);
    EXPECT_EQ(font->ascent(), 5);   // glyph tops at row 1
    EXPECT_EQ(font->descent(), 1);  // descenders end at row 7
    EXPECT_EQ(font->capHeight(), 5);
    EXPECT_EQ(font->glyphAdvance(160), font->glyphAdvance(' '));
    // UTF-16 units 128..159 are not code page bytes: '?'.
    EXPECT_EQ(font->glyphYOffset(0x80), font->glyphYOffset('?'));
    EXPECT_EQ(font->glyphHeight(0x20AC), font->glyphHeight('?'));  // euro sign: 128
}

TEST(FontMarkup, MeasuresAsTheTagsSay) {
    const auto font = ProjectFont(0);
    ASSERT_NE(font, nullptr);
    SetTwoIcons();
    const std::string lead = "a\xE2";
    struct Case {
        std::string text;
        std::int32_t characters;  // 4 pixels each
        std::int32_t iconPixels;
    };
    const Case cases[] = {
        {"a<b", 1, 0},
        {"a<lt>b", 3, 0},
        {"a>b", 3, 0},
        {"x<col=ff0000>red</col>x", 5, 0},
        {"<col=zz>ab", 2, 0},
        {"<col=0xff>ab", 2, 0},
        {"a<img=1>b", 2, 7},
        {"a<img=2>b", 2, 0},
        {"a<img=-1>b", 2, 0},
        {"a\xC2\xA0z", 3, 0},
        {"\xC4\x80", 1, 0},            // outside the code page: '?'
        {"\xF0\x9F\x98\x80", 1, 0},    // above U+FFFF: one '?'
        {"\xE2\x82", 2, 0},            // cut short: '?' for each byte
        {"ab<col=ff", 2, 0},           // ends inside an open tag
        {"<unknown>x<br>y", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(font->stringWidth(c.text), c.characters * 4 + c.iconPixels);
    }
    // A lead byte at the very end of an exact-size buffer.
    const std::vector<char> exact(lead.begin(), lead.end());
    EXPECT_EQ(font->stringWidth(std::string_view(exact.data(), exact.size())), 8);
    ModIconTable::set({});
}

TEST(FontMarkup, QuotesAndCentredRectangles) {
    const auto font = ProjectFont(0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Font::quoteMarkup("a<b>c"), "a<lt>b<gt>c");
    const Rect empty = font->centredSubstringRect(0, 1, "", 50, 20);
    EXPECT_EQ(empty, Rect(50, 20, 0, 0));
    // "abcd" is 16 wide, centred on 50: starts at 42; "bc" from 46.
    const Rect box = font->centredSubstringRect(1, 2, "abcd", 50, 20);
    EXPECT_EQ(box, Rect(46, 20 - font->ascent(), 8, font->ascent() + font->descent()));
}

std::vector<std::string> Lines(const Font& font, std::string_view text,
                               std::vector<std::int32_t> widths) {
    LineTable& table = LineTable::shared();
    const std::int32_t count = font.breakLines(text, widths, table);
    return {table.lines.begin(), table.lines.begin() + count};
}

TEST(FontLines, BreaksAtSpacesHyphensAndTags) {
    const auto font = ProjectFont(0);
    ASSERT_NE(font, nullptr);
    using L = std::vector<std::string>;
    struct Case {
        std::string text;
        std::vector<std::int32_t> widths;
        L lines;
    };
    const Case cases[] = {
        {"aaa bbb", {12}, L{"aaa", "bbb"}},   // fits 'aaa', not 'aaa '
        {"aaa-bbb", {15}, L{"aaa-", "bbb"}},  // fits 'aaa' (and 'aaa-'), not 'aaa-b'
        {"aaaaaaaa", {8}, L{"aaaaaaaa"}},     // no opportunity: one line
        {"x<br>y", {}, L{"x<br>", "y"}},
        {"aa <col=ff0000>bb cc", {20}, L{"aa <col=ff0000>bb", "cc"}},
        {"a b c", {4, 100}, L{"a", "b c"}},  // the last width holds for the rest
        {"", {}, L{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Lines(*font, c.text, c.widths), c.lines);
    }
}

TEST(FontLines, StopsAtOneHundredLines) {
    const auto font = ProjectFont(0);
    ASSERT_NE(font, nullptr);
    std::string text;
    for (int i = 0; i < 150; ++i) text += "x<br>";
    EXPECT_EQ(Lines(*font, text, {}).size(), 100u);
    EXPECT_EQ(font->lineCount(text, 0), 100);
    std::string words;
    for (int i = 0; i < 150; ++i) words += "ab ";
    EXPECT_EQ(font->lineCount(words, 8), 100);
    EXPECT_EQ(font->maxLineWidth("aa bbbb c", 16), 16);
}

}  // namespace
}  // namespace mrth::tarnwick
