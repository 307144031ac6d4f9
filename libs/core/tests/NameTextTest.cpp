/*
 * Tables of expected results for the text helpers: names packed into integers, wildcard matching,
 * integer parsing, masking and markup removal. Most tests run a list of inputs through one
 * function and report the failing input. The edge cases are the contract here: length limits,
 * overflow, empty text, bytes outside ASCII and malformed tags.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/MarkupText.h"
#include "core/NameCodec.h"
#include "core/TextRoutines.h"
#include "core/WildcardMatch.h"

namespace mrth {
namespace {

TEST(NameCodec, Encode) {
    EXPECT_EQ(NameCodec::encode("lumen"), NameCodec::encode("LUMEN"));
    // A name is a base-37 number with the first character most significant: '_' is 0, letters are
    // 1 to 26, digits 27 to 36. So "ab" would be 1 * 37 + 2 = 39.
    EXPECT_EQ(NameCodec::encode("lumen"), ((((12 * 37 + 21) * 37 + 13) * 37 + 5) * 37 + 14));
    EXPECT_EQ(NameCodec::encode(""), 0);
    // A trailing '_' would only multiply the value by 37, so it is dropped and both spellings
    // share one value.
    EXPECT_EQ(NameCodec::encode("a_"), NameCodec::encode("a"));
    EXPECT_EQ(NameCodec::encode("a b"), NameCodec::encode("a_b"));
    // Twelve characters count and the thirteenth is ignored. Leading blanks, as in the next case,
    // do not use up that limit.
    EXPECT_EQ(NameCodec::encode("abcdefghijklm"), NameCodec::encode("abcdefghijkl"));
    EXPECT_EQ(NameCodec::encode("   abcdefghijkl"), NameCodec::encode("abcdefghijkl"));
    // '9' is the highest digit, 36, so twelve of them give the largest name; longer input is cut
    // and cannot exceed it.
    EXPECT_EQ(NameCodec::encode("999999999999"), NameCodec::MaxName);
    EXPECT_EQ(NameCodec::encode("9999999999999999"), NameCodec::MaxName);
    // Bytes outside ASCII count as '_', and the last one is then dropped as trailing.
    EXPECT_EQ(NameCodec::encode("\xE9t\xE9"), NameCodec::encode("_t"));
}

TEST(NameCodec, DecodeAndDisplay) {
    EXPECT_EQ(NameCodec::decode(0), "");
    // No encoded name is a non-zero multiple of 37, so such a value is rejected like a negative or
    // too large one.
    EXPECT_EQ(NameCodec::decode(37), "");  // ends in '_'
    EXPECT_EQ(NameCodec::decode(-5), "");
    EXPECT_EQ(NameCodec::decode(NameCodec::MaxName + 1), "");
    EXPECT_EQ(NameCodec::decode(std::numeric_limits<std::int64_t>::max()), "");
    EXPECT_EQ(NameCodec::decode(NameCodec::MaxName), "999999999999");
    EXPECT_EQ(NameCodec::decode(NameCodec::encode("Red Fox")), "red_fox");
    // Spaces in display names are the UTF-8 no-break space, C2 A0. The literal is split because
    // the 'F' of "Fox" would otherwise be read as part of the hex escape.
    EXPECT_EQ(NameCodec::toDisplayName(NameCodec::encode("red_fox")),
              "Red\xC2\xA0"
              "Fox");
    // Each '_' gives its own space, and a letter after a digit stays lower-case.
    EXPECT_EQ(NameCodec::toDisplayName(NameCodec::encode("a__b9c")),
              "A\xC2\xA0\xC2\xA0"
              "B9c");
    EXPECT_EQ(NameCodec::toDisplayName(0), "");
    EXPECT_EQ(NameCodec::displayFormOf("zed 2"),
              "Zed\xC2\xA0"
              "2");
    EXPECT_EQ(NameCodec::canonicalLoginName("  Lumen Star  "), "lumen_star");
}

TEST(WildcardMatch, Table) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // '*' takes any run, even an empty one, '%' exactly one character and '#' exactly one digit;
    // the pattern must cover the whole text. In "*ab" against "aab" the star has to take the first
    // 'a', although that 'a' also fits the pattern's own.
    const Case cases[] = {
        {"a*c", "abc", true},       {"a*c", "ac", true},
        {"a%c", "abc", true},       {"a#c", "a1c", true},
        {"a#c", "abc", false},      {"abc", "ABC", false},
        {"*", "abc", true},         {"*", "", true},
        {"a%", "a", false},         {"", "", true},
        {"", "a", false},           {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYcZ", false}, {"*a*", "bab", true},
        {"**", "x", true},          {"#*#", "1abc2", true},
        {"#*#", "1abc", false},     {"%*%", "x", false},
        {"*ab", "aab", true},       {"a*", "b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
    }
    EXPECT_TRUE(WildcardMatch(nullptr, nullptr));
}

// Ten "*a" then "*b" against forty "a": a depth-first search explores an
// exponential number of ways; this one must answer at once.
TEST(WildcardMatch, ManyStarsStayLinear) {
    std::string pattern;
    for (int i = 0; i < 10; ++i) pattern += "*a";
    pattern += "*b";
    const std::string text(40, 'a');
    EXPECT_FALSE(WildcardMatch(pattern.c_str(), text.c_str()));
    EXPECT_TRUE(WildcardMatch(pattern.c_str(), (text + "b").c_str()));
}

TEST(TextRoutines, TryParseInt) {
    struct Case {
        const char* text;
        int base;
        bool ok;
        std::int32_t value;
    };
    // The whole text must be a number in range, after an optional sign and, in base 16 only, a
    // lower-case "0x". The limits are not symmetric: -80000000 in base 16 is INT32_MIN, while
    // 80000000 is one too large.
    const Case cases[] = {
        {"123", 10, true, 123},
        {"-2147483648", 10, true, INT32_MIN},
        {"2147483647", 10, true, INT32_MAX},
        {"2147483648", 10, false, 0},
        {"-2147483649", 10, false, 0},
        {"99999999999", 10, false, 0},
        {"-7f", 16, true, -127},
        {"0x1f", 16, true, 31},
        {"0X1f", 16, false, 0},
        {"-0x1F", 16, true, -31},
        {"+0x10", 16, true, 16},
        {"0x", 16, false, 0},
        {"-0x", 16, false, 0},
        {"10x5", 16, false, 0},
        {"0x1f", 10, false, 0},
        {"7fffffff", 16, true, INT32_MAX},
        {"-80000000", 16, true, INT32_MIN},
        {"80000000", 16, false, 0},
        {"-", 10, false, 0},
        {"+", 10, false, 0},
        {"+5", 10, true, 5},
        {"12a", 10, false, 0},
        {"zz", 36, true, 35 * 36 + 35},
        {"102", 2, false, 0},
        {"", 10, false, 0},
        {" 1", 10, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" base " << c.base);
        // A value that no case expects, so a write on failure shows.
        std::int32_t value = 424242;
        EXPECT_EQ(TryParseInt(value, c.text, c.base), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 424242);  // untouched on failure
    }
}

TEST(TextRoutines, MaskAndReservedChars) {
    EXPECT_EQ(MaskText("hello"), "*****");
    EXPECT_EQ(MaskText(""), "");
    // Masking counts bytes, not characters: this single letter is two bytes in UTF-8 and gives two
    // stars.
    EXPECT_EQ(MaskText("\xC3\xA9"), "**");
    std::string name = "a|b#c*d%e_f";
    ReplaceReservedChars(name);
    EXPECT_EQ(name, "a_b_c_d_e_f");
}

TEST(MarkupText, StripMarkup) {
    struct Case {
        std::string text;
        std::string stripped;
    };
    // A '<' opens a tag only if a '>' follows before the next '<'. In "x<<lt>y" the first '<' is
    // therefore plain text and "<lt>" becomes the second one.
    const Case cases[] = {
        {ColourTag(0xFF0000) + "Hi</col>", "Hi"},
        {"a<lt>b", "a<b"},
        {"a<gt>b", "a>b"},
        {"1<br>2", "1\n2"},
        {"<BR>x", "x"},  // names are case-sensitive; unknown tags vanish
        {"a<b", "a<b"},
        {"<", "<"},
        {"a>b", "a>b"},
        {"x<<lt>y", "x<<y"},
        {"<col=ff>\xC3\xA9t\xC3\xA9</col>", "\xC3\xA9t\xC3\xA9"},
        {"\xE2\x82\xAC<br>\xE2", "\xE2\x82\xAC\n\xE2"},  // cut-off sequence kept as is
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StripMarkup(c.text), c.stripped) << c.text;
}

TEST(MarkupText, ColourTag) {
    EXPECT_EQ(ColourTag(0xFF0000), "<col=ff0000>");
    // The colour is written in hex without leading zeros, so the tag's length varies.
    EXPECT_EQ(ColourTag(0x00FF00), "<col=ff00>");
    EXPECT_EQ(ColourTag(0), "<col=0>");
}

}  // namespace
}  // namespace mrth
