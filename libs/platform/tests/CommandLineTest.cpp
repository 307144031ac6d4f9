/*
 * Pins down how a command line is cut into tokens and how UTF-16 units become UTF-8, both by
 * tables of named cases. Only blanks and double quotes shape the tokens, and a program path, when
 * given, goes first. The converter replaces its output string and returns the number of units used
 * up.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Utf16.h"

namespace mrth {
namespace {

TEST(SplitCommandLine, SplitsLikeTheHostShellDid) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> tokens;  // after the program path
    };
    // A closed pair of quotes forms a token by itself, and text touching it on either side is
    // lost: ab"cd" gives cd alone. From an opening quote without a partner the rest of the line is
    // dropped.
    const Case cases[] = {
        {"option, quoted text and word", "-opt  \"a b\"  word", {"-opt", "a b", "word"}},
        {"empty quotes", "\"\"", {""}},
        {"text glued before quotes", "ab\"cd\"", {"cd"}},
        {"text glued after quotes", "\"cd\"ef gh", {"cd", "gh"}},
        {"empty quotes glued between text", "a\"\"b", {""}},
        {"unclosed quote", "a \"bc d", {"a"}},
        {"tabs are ordinary", "a\tb c", {"a\tb", "c"}},
        {"trailing blanks", "a b   ", {"a", "b"}},
        {"leading blanks", "   a", {"a"}},
        {"empty line", "", {}},
        {"only blanks", "    ", {}},
        {"quote right after blanks", "x   \"y z\"", {"x", "y z"}},
        {"no escape character", "\"a\\\" b", {"a\\", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected{"/opt/prog"};
        expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
        EXPECT_EQ(SplitCommandLine("/opt/prog", c.text), expected);
    }
}

TEST(SplitCommandLine, WithoutPathStartsWithTheTokens) {
    EXPECT_EQ(SplitCommandLine(std::nullopt, "x y"), (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(SplitCommandLine(std::nullopt, "").empty());
}

TEST(Utf16ToUtf8, ConvertsUnitsUntilCountOrZero) {
    struct Case {
        const char* name;
        std::u16string units;
        std::size_t count;
        std::string utf8;
        std::size_t consumed;
    };
    // A surrogate pair adds its ten-bit halves to 0x10000: D83D and DE00 give 0x10000 + 0xF400 +
    // 0x200 = 0x1F600. A lone DC41 keeps only its low bits, 0x41, which is A.
    const Case cases[] = {
        {"one to three bytes", u"A\u00e9\u20ac", 3, "A\xC3\xA9\xE2\x82\xAC", 3},
        {"surrogate pair is one four-byte sequence", {0xD83D, 0xDE00}, 2, "\xF0\x9F\x98\x80", 2},
        {"stops at a zero unit, not consumed", {0x41, 0, 0x42}, 3, "A", 1},
        {"stops at the count", u"ABC", 2, "AB", 2},
        {"lone high surrogate before a plain unit is dropped", {0xD800, 0x41}, 2, "A", 2},
        {"lone high surrogate at the end gives nothing", {0x41, 0xD800}, 2, "A", 2},
        {"lone low surrogate gives its ten bits", {0xDC41}, 1, "A", 1},
        {"second high surrogate replaces the first",
         {0xD800, 0xD83D, 0xDE00},
         3,
         "\xF0\x9F\x98\x80",
         3},
        {"highest code point", {0xDBFF, 0xDFFF}, 2, "\xF4\x8F\xBF\xBF", 2},
        {"empty", {}, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old content must be gone even when nothing is converted, as in the empty case.
        std::string out = "left over";
        EXPECT_EQ(Utf16ToUtf8(c.units.data(), c.count, out), c.consumed);
        EXPECT_EQ(out, c.utf8);
    }
}

}  // namespace
}  // namespace mrth
