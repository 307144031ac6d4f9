/*
 * Tests the Base64 decoder for its return value, its output size and its exact bytes. The first
 * test runs a table of well-formed and damaged texts through both the byte and the string form of
 * the decoder, which must agree. The second decodes every prefix of one text to check the bounds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Base64.h"

namespace mrth {
namespace {

std::vector<std::uint8_t> BytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(Base64, DecodesAsStoredTextsExpect) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::string bytes;  // the whole output, n * 3 / 4 bytes
    };
    // Padding does not shorten the output: 16 characters give 12 bytes, so the ten-letter name
    // ends in two zeros. "+" and "*" both stand for 62, "/" and "-" for 63. Expected values with
    // zero bytes need the s suffix, since a plain literal would end at the first zero.
    const Case cases[] = {
        {"padded name", "QUxVUGVyZi5mcw==", true, "ALUPerf.fs\0\0"s},
        {"empty", "", true, ""},
        {"full groups", "TWFu", true, "Man"},
        {"second alphabet", "+*/-", true, "\xfb\xef\xff"s},
        {"one pad", "TWE=", true, "Ma\0"s},
        {"unpadded tail of three", "TWFuTWE", true, "ManMa"},
        {"unpadded tail of two", "TWFuTQ", true, "ManM"},
        {"bad third ends with success", "TW!u", true, "M\0\0"s},
        {"bad fourth ends with success", "TWF!", true, "Ma\0"s},
        {"unchecked second character", "T=Fu", true, "\xff\xf1n"s},
        {"bad first character fails", "!WFu", false, "\0\0\0"s},
        {"high first character fails", "\x80WFu", false, "\0\0\0"s},
        {"bad first of a later group", "TWFu=AAA", false, "Man\0\0\0"s},
        {"high third character ends", "TW\xc3u", true, "M\0\0"s},
    };
    const Base64Codec& codec = Base64Codec::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand with more bytes than some cases produce, so old content or a wrong
        // size shows up in the comparison.
        std::vector<std::uint8_t> bytes{9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(Base64::DecodeBytes(codec, bytes, c.text.data(), c.text.data() + c.text.size()),
                  c.ok);
        EXPECT_EQ(bytes, BytesOf(c.bytes));
        std::string text = "leftover";
        EXPECT_EQ(Base64::Decode(codec, text, c.text.data(), c.text.data() + c.text.size()), c.ok);
        EXPECT_EQ(text, c.bytes);
    }
}

// Every length of a hand-edited text: a last group of one character has no
// room in the output and must not be written (AddressSanitizer watches).
TEST(Base64, WritesStayInsideTheOutputForEveryLength) {
    const std::string full = "QUJDREVGR0hJSktM";  // "ABCDEFGHIJKL"
    const Base64Codec& codec = Base64Codec::Instance();
    for (std::size_t length = 1; length <= full.size(); ++length) {
        SCOPED_TRACE(length);
        // Unlike the string, the vector has no terminating zero, so reading even one character too
        // far leaves its contents.
        const std::vector<char> text(full.begin(),
                                     full.begin() + static_cast<std::ptrdiff_t>(length));
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(Base64::DecodeBytes(codec, bytes, text.data(), text.data() + text.size()));
        // Five characters give 15 / 4 = 3 bytes, so the fifth adds nothing; six give 4 and seven
        // give 5. A single character succeeds with no output.
        ASSERT_EQ(bytes.size(), length * 3 / 4);
        // Whatever was decoded is the start of the full decode.
        const std::string expected = std::string("ABCDEFGHIJKL").substr(0, bytes.size());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    }
}

}  // namespace
}  // namespace mrth
