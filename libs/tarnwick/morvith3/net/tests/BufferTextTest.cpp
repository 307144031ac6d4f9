// Strings: CP1252 on the wire, UTF-8 in the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "BufferTestUtil.h"
#include "core/Cp1252.h"

namespace mrth::tarnwick {
namespace {

using test::BufferOf;
using test::Bytes;
using test::Written;

// The expected position counts wire bytes including the terminator, not UTF-8 bytes: "ab" ends at
// 3, and the euro case reads four wire bytes and also gives four bytes of text.
TEST(BufferText, ReadsCp1252AsUtf8) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string text;
        std::uint64_t position;
    };
    const Case cases[] = {
        {"lone terminator", {0x00}, "", 1},
        {"plain", {'a', 'b', 0x00, 'c'}, "ab", 3},
        {"0x81 dropped, 0x80 is the euro", {'a', 0x81, 0x80, 0x00}, "a\xE2\x82\xAC", 4},
        {"latin-1 range", {0xE9, 0xFF, 0x00}, "\xC3\xA9\xC3\xBF", 3},
        {"the 16th byte ends it",
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 0xE9, 0x00},
         "abcdefghijklmn\xC3\xA9", 16},
        {"past 16 bytes",
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 0x00},
         "abcdefghijklmnopq", 18},
    };
    for (const Case& c : cases) {
        // As the buffer's end, and followed by more bytes, some that would
        // need converting: only the text's own bytes count.
        for (const bool followed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (followed ? ", followed" : ""));
            Bytes bytes = c.bytes;
            // Sixteen more bytes follow the terminator, starting with a convertible character and
            // a second zero, so reading on past the first terminator would change the text or the
            // position.
            if (followed) bytes.insert(bytes.end(), {0xE9, 0x00, 0xE9, 'x', 0xE9, 0xE9, 0xE9, 0xE9,
                                                     0xE9, 0xE9, 0xE9, 0xE9, 0xE9, 0xE9, 0xE9, 0xE9});
            Buffer buffer = BufferOf(bytes);
            EXPECT_EQ(buffer.readString(), c.text);
            EXPECT_EQ(buffer.position(), c.position);
            EXPECT_FALSE(buffer.hasOverrun());
        }
    }
}

TEST(BufferText, WritesUtf8AsCp1252) {
    struct Case {
        const char* name;
        std::string text;
        Buffer::LeadingZero leadingZero;
        Bytes bytes;
    };
    const auto no = Buffer::LeadingZero::No;
    // A malformed or cut-off sequence becomes a single '?', however many bytes it has: E2 82 gives
    // one, not two. The overlong zero is also replaced, so it cannot pass as a terminator. A real
    // zero inside the text ends it, because the reader would stop there anyway.
    const Case cases[] = {
        {"e acute", "\xC3\xA9", no, {0xE9, 0x00}},
        {"euro", "\xE2\x82\xAC", no, {0x80, 0x00}},
        {"outside the code page", "\xCE\xA9", no, {'?', 0x00}},
        {"leading zero", "ab", Buffer::LeadingZero::Yes, {0x00, 'a', 'b', 0x00}},
        {"empty", "", no, {0x00}},
        {"four-byte sequence", "a\xF0\x9F\x98\x80" "b", no, {'a', '?', 'b', 0x00}},
        {"two-byte cut off", "a\xC3", no, {'a', '?', 0x00}},
        {"three-byte cut off", "a\xE2\x82", no, {'a', '?', 0x00}},
        {"four-byte cut off", "a\xF0\x9F", no, {'a', '?', 0x00}},
        {"overlong zero", "a\xC0\x80" "b", no, {'a', '?', 'b', 0x00}},
        {"embedded zero ends the text", std::string("ab\0cd", 5), no, {'a', 'b', 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer(16);
        buffer.writeString(c.text, c.leadingZero);
        EXPECT_EQ(Written(buffer), c.bytes);
        EXPECT_FALSE(buffer.hasOverrun());
        // stringBytes counts the converted text and its terminator but not the leading zero. For
        // "ab" with one it gives 3, and the wire has 4 bytes.
        const std::uint64_t leading = c.leadingZero == Buffer::LeadingZero::Yes ? 1 : 0;
        EXPECT_EQ(Buffer::stringBytes(c.text) + leading, c.bytes.size());
    }
}

TEST(BufferText, EveryCp1252CharacterRoundTrips) {
    std::string all;
    // Starts at 1 because a zero byte would end the string when it is written.
    for (int byte = 1; byte < 256; ++byte) {
        std::string one;
        Cp1252ToUtf8(std::string(1, static_cast<char>(byte)), one);
        all += one;
    }
    Buffer buffer(512);
    buffer.writeString(all);
    const std::uint64_t written = buffer.position();
    // 255 byte values less the five undefined ones leave 250 characters, and the terminator makes
    // 251. The UTF-8 text is longer than that, since many of the characters take two or three
    // bytes.
    EXPECT_EQ(written, 255u - 5u + 1u);  // the five undefined bytes have no character
    buffer.setPosition(0);
    EXPECT_EQ(buffer.readString(), all);
    EXPECT_EQ(buffer.position(), written);
}

TEST(BufferText, PrefixedString) {
    // A leading zero byte says that a string follows, so the read takes the prefix, the text and
    // the terminator.
    Buffer present = BufferOf({0x00, 'a', 0x00});
    EXPECT_EQ(present.readPrefixedString(), "a");
    EXPECT_EQ(present.position(), 3u);

    // Another first byte means no string: just that byte is consumed, and the result is empty
    // without an overrun.
    Buffer absent = BufferOf({0x05});
    EXPECT_EQ(absent.readPrefixedString(), "");
    EXPECT_EQ(absent.position(), 1u);
    EXPECT_FALSE(present.hasOverrun() || absent.hasOverrun());
}

TEST(BufferText, TerminatedBytes) {
    Buffer buffer(8);
    // The length is given explicitly, so the zero in the middle is written like other bytes, where
    // writeString would stop. A null pointer with length 0 adds just a terminator.
    buffer.writeBytesTerminated("\x01\x00\x02", 3);
    buffer.writeBytesTerminated(nullptr, 0);
    EXPECT_EQ(Written(buffer), (Bytes{0x01, 0x00, 0x02, 0x00, 0x00}));
}

}  // namespace
}  // namespace mrth::tarnwick
