/*
 * Checks string helpers that split, trim in place, compare without regard to ASCII case and format
 * in printf style. The formatting tests look at the reuse of a string's storage as well as at the
 * text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/StringUtils.h"

namespace mrth {
namespace {

TEST(StringUtils, SplitAtCommas) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // A text with n commas gives n + 1 pieces, empty ones included: "a,,b" has two commas and
    // gives three pieces.
    const Case cases[] = {
        {"", {""}},
        {"a,", {"a", ""}},
        {"a,,b", {"a", "", "b"}},
        {"one", {"one"}},
        {",", {"", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitAtCommas(c.text), c.pieces) << c.text;
}

TEST(StringUtils, TrimTrailingZeros) {
    struct Case {
        const char* text;
        const char* trimmed;
        int length;
    };
    // Zeros go only after a decimal point, and a point left bare goes too: "2.000" becomes "2" but
    // "100" stays.
    const Case cases[] = {
        {"1.500", "1.5", 3}, {"2.000", "2", 1}, {"0.0", "0", 1},
        {"100", "100", 3},   {"10.0", "10", 2}, {"", "", 0},
    };
    for (const auto& c : cases) {
        char buffer[16] = {};
        std::strcpy(buffer, c.text);
        EXPECT_EQ(TrimTrailingZeros(buffer, static_cast<int>(std::strlen(c.text))), c.length)
            << c.text;
        EXPECT_STREQ(buffer, c.trimmed);
    }
}

TEST(StringUtils, EqualsIgnoreCaseFoldsOnlyAsciiLetters) {
    EXPECT_TRUE(EqualsIgnoreCase("Live", "LIVE"));
    EXPECT_FALSE(EqualsIgnoreCase("live", "lives"));
    EXPECT_FALSE(EqualsIgnoreCase("\xC9", "\xE9"));
    EXPECT_TRUE(EqualsIgnoreCase("", ""));
    // '[' is 0x5B and '{' is 0x7B, apart by 0x20 just as letter cases are, so folding by that bit
    // alone would match them.
    EXPECT_FALSE(EqualsIgnoreCase("[", "{"));
}

TEST(StringUtils, FormatToStringReusesStorage) {
    std::string text;
    text.reserve(32);
    const std::size_t capacity = text.capacity();
    const std::size_t lengths[] = {0, capacity - 1, capacity, 10 * capacity, 3};
    for (const auto length : lengths) {
        SCOPED_TRACE(length);
        const std::string expected(length, 'q');
        const char* storage = text.data();
        // Taken before the call, because formatting may grow the string and change its capacity.
        const bool fits = length < text.capacity();
        FormatToString(text, "%s", expected.c_str());
        EXPECT_EQ(text, expected);
        if (fits) {
            EXPECT_EQ(text.data(), storage);
        }
    }
    FormatToString(text, "%d-%x", 42, 255);
    EXPECT_EQ(text, "42-ff");
}

TEST(StringUtils, FormattedStrings) {
    std::string text = "old";
    AssignFormat(text, "%s=%d", "a", 5);
    EXPECT_EQ(text, "a=5");
    EXPECT_EQ(MakeFormatted("%.*s", 3, "abcdef"), "abc");
    EXPECT_EQ(MakeFormatted("%llx", 0x123456789abcULL), "123456789abc");
    // 2147483648 does not fit an int, so the smallest int is written as a subtraction.
    EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
    std::string out = "x";
    TextViewFormatter{}(out, "yz!", 2);
    EXPECT_EQ(out, "xyz");
}

}  // namespace
}  // namespace mrth
