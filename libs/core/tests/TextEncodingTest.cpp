/*
 * Checks conversion between Windows-1252 and UTF-8, and two UTF-8 decoders with different manners.
 * The lenient one, behind Utf8ToCp1252 and Utf8DecodeAt, makes some value out of broken input,
 * while Utf8Decode reports an error and moves on by one byte. Inputs that end in mid-sequence are
 * held in blocks of their exact size, so that reading too far is caught.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Cp1252.h"
#include "core/Utf8.h"

namespace mrth {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The loop variable is unsigned because a plain char may be negative from 0x80 up, and
    // shifting it would then index before the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Text held in a heap block of exactly its size, with no terminator, so the
// sanitizer catches a read past the end.
class ExactBuffer {
public:
    explicit ExactBuffer(const Bytes& bytes) : m_size(bytes.size()), m_data(new char[bytes.size()]) {
        for (std::size_t i = 0; i < bytes.size(); ++i) m_data[i] = static_cast<char>(bytes[i]);
    }
    // The view points into this buffer and is valid only while the buffer lives.
    std::string_view View() const { return {m_data.get(), m_size}; }
    const char* Data() const { return m_data.get(); }
    std::size_t Size() const { return m_size; }

private:
    std::size_t m_size;
    std::unique_ptr<char[]> m_data;
};

TEST(Cp1252, EveryByteMatchesTheReferenceCodec) {
    std::ifstream fixture(MRTH_SOURCE_DIR "/tools/fixtures/cp1252_utf8.txt");
    ASSERT_TRUE(fixture.good());
    std::string line;
    int lines = 0;
    while (std::getline(fixture, line)) {
        std::istringstream fields(line);
        std::string byteHex;
        std::string expected;
        // If a line has no second field, expected stays empty, which is what a dropped byte
        // converts to.
        fields >> byteHex >> expected;
        const char byte = static_cast<char>(std::stoi(byteHex, nullptr, 16));
        // Old text in the output shows whether the call replaces the string or appends to it.
        std::string utf8 = "stale";
        EXPECT_EQ(Cp1252ToUtf8(&byte, 1, utf8), 1u);
        EXPECT_EQ(Hex(utf8), expected) << "byte " << byteHex;
        ++lines;
    }
    // Without this count a shortened fixture would pass with bytes untested.
    EXPECT_EQ(lines, 256);
}

TEST(Cp1252, ConvertsRunsAndDropsZeroAndUndefinedBytes) {
    std::string out;
    // The result counts bytes read, not written. 0x80 becomes the three bytes E2 82 AC, the
    // undefined 0x81 gives nothing and 0x41 stays, so three bytes in make four out.
    EXPECT_EQ(Cp1252ToUtf8(std::string_view("\x80\x81\x41", 3), out), 3u);
    EXPECT_EQ(Hex(out), "E282AC41");
    // The explicit length keeps the text from ending at its zero byte.
    EXPECT_EQ(Cp1252ToUtf8(std::string_view("a\0b", 3), out), 3u);
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(Cp1252ToUtf8(std::string_view(), out), 0u);
    EXPECT_EQ(out, "");
}

TEST(Cp1252, AppendUtf8DropsZeroAndAstralCodePoints) {
    std::string out;
    // The result is the number of bytes appended, with 0 for a dropped code point. The calls add
    // to the same string: 1, 2 and 3 bytes make the six checked at the end.
    EXPECT_EQ(AppendUtf8(out, 0), 0u);
    EXPECT_EQ(AppendUtf8(out, 0x1F600), 0u);
    EXPECT_EQ(AppendUtf8(out, 0x41), 1u);
    EXPECT_EQ(AppendUtf8(out, 0xE9), 2u);
    EXPECT_EQ(AppendUtf8(out, 0x20AC), 3u);
    EXPECT_EQ(Hex(out), "41C3A9E282AC");
}

TEST(Cp1252, UnicodeToCp1252MapsTheCodePagesCharacters) {
    // These 27 characters fill the range 0x80 to 0x9F apart from its five undefined bytes. The
    // mapping is checked in both directions.
    const std::pair<std::uint16_t, std::uint8_t> specials[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85},
        {0x2020, 0x86}, {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A},
        {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92},
        {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97},
        {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C},
        {0x017E, 0x9E}, {0x0178, 0x9F},
    };
    for (const auto& [unit, byte] : specials) {
        EXPECT_EQ(UnicodeToCp1252(unit), byte) << std::hex << unit;
        EXPECT_EQ(Cp1252ToCodePoint(byte), unit);
    }
    // Units 0x80 to 0x9F fit in a byte but are control characters in Unicode, and this code page
    // uses those bytes for other characters, so they become '?'. From 0xA0 to 0xFF unit and byte
    // are equal.
    const std::pair<std::uint16_t, std::uint8_t> others[] = {
        {0x0085, '?'}, {0x0080, '?'}, {0x009F, '?'}, {0x00E9, 0xE9}, {0x0041, 0x41},
        {0x00A0, 0xA0}, {0x0100, '?'}, {0x0000, 0x00}, {0xFFFF, '?'},
    };
    for (const auto& [unit, byte] : others) EXPECT_EQ(UnicodeToCp1252(unit), byte) << std::hex << unit;
}

TEST(Utf8ToCp1252, ReadsLenientlyWithinTheBuffer) {
    struct Case {
        Bytes utf8;
        Bytes cp1252;
    };
    // In the four-byte case the first three bytes are taken together and become '?', and the
    // leftover 0x80 gives its low 7 bits, 0. In the stray case '?' is no replacement: 0xBF without
    // its top bit is 0x3F, the code of '?' itself.
    const Case cases[] = {
        {{0xE2, 0x82, 0xAC}, {0x80}},
        {{0xC3, 0xA9}, {0xE9}},
        {{0xF0, 0x9F, 0x98, 0x80}, {'?', 0x00}},
        {{'a', 0xE2}, {'a', 0x00}},         // lone three-byte lead at the end
        {{0xC3}, {0x00}},                   // lone two-byte lead at the end
        {{0xE2, 0x82}, {0x00, 0x02}},       // cut-off sequence: 0, then the next byte alone
        {{0x80, 0xBF}, {0x00, '?'}},        // stray continuation bytes: low 7 bits
        {{}, {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const ExactBuffer input(cases[i].utf8);
        std::string out = "stale";
        // Here the result counts the bytes written, unlike Cp1252ToUtf8, which counts those read.
        EXPECT_EQ(Utf8ToCp1252(input.View(), out), cases[i].cp1252.size());
        EXPECT_EQ(Bytes(out.begin(), out.end()), cases[i].cp1252);
    }
}

TEST(Utf8DecodeAt, StopsAtTheEndOfTheText) {
    const ExactBuffer text(Bytes{'A', 0xC3, 0xA9, 0xE2, 0x82});
    std::size_t position = 0;
    EXPECT_EQ(Utf8DecodeAt(text.Data(), text.Size(), position), 0x41u);
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(Utf8DecodeAt(text.Data(), text.Size(), position), 0xE9u);
    EXPECT_EQ(position, 3u);
    // The truncated lead moves the position by one, so a loop over broken text still gets to the
    // end. The 0x82 after it is then read alone as its low 7 bits, 0x02.
    EXPECT_EQ(Utf8DecodeAt(text.Data(), text.Size(), position), 0u);  // truncated lead
    EXPECT_EQ(position, 4u);
    EXPECT_EQ(Utf8DecodeAt(text.Data(), text.Size(), position), 0x02u);
    EXPECT_EQ(position, 5u);
    // At the end the result is 0 and the position stays put. A truncated lead also gives 0, so a
    // caller has to compare the position with the size to know that the text is over.
    EXPECT_EQ(Utf8DecodeAt(text.Data(), text.Size(), position), 0u);  // at the end
    EXPECT_EQ(position, 5u);
    std::size_t untouched = 3;
    // Null text gives 0 and leaves the position alone, even with a nonzero size.
    EXPECT_EQ(Utf8DecodeAt(nullptr, 10, untouched), 0u);
    EXPECT_EQ(untouched, 3u);
}

TEST(Utf8Decode, StrictTable) {
    struct Case {
        Bytes bytes;
        bool ok;
        std::uint32_t codePoint;
        std::size_t advance;
    };
    // A failure gives 0xFFFF and an advance of one byte, so decoding can resume at the next byte.
    // Well-formed five- and six-byte sequences give 0xFFFF too but return true and are passed over
    // whole, so only the return value tells the two apart. Overlong means that a shorter form
    // exists: C0 80 spells 0, which fits in one byte.
    const Case cases[] = {
        {{0x41}, true, 0x41, 1},
        {{0xC3, 0xA9}, true, 0xE9, 2},
        {{0xC0, 0x80}, false, 0xFFFF, 1},                    // overlong
        {{0xC3}, false, 0xFFFF, 1},                          // cut off
        {{0xC3, 0x41}, false, 0xFFFF, 1},                    // not a continuation
        {{0xE2, 0x82, 0xAC}, true, 0x20AC, 3},
        {{0xE0, 0x80, 0x80}, false, 0xFFFF, 1},              // overlong
        {{0xED, 0xA0, 0x80}, true, 0xD800, 3},               // surrogates pass
        {{0xF0, 0x9F, 0x98, 0x80}, true, 0x1F600, 4},
        {{0xF4, 0x90, 0x80, 0x80}, false, 0xFFFF, 1},        // above U+10FFFF
        {{0xF0, 0x9F, 0x98}, false, 0xFFFF, 1},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, true, 0xFFFF, 5},   // five-byte form skipped
        {{0xF8, 0x88, 0x80, 0x80}, false, 0xFFFF, 1},
        {{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, true, 0xFFFF, 6},
        {{0xFE}, false, 0xFFFF, 1},
        {{0x80}, false, 0xFFFF, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Sized exactly to the case, so the cut-off sequences end where the block does.
        const auto bytes = std::make_unique<std::uint8_t[]>(cases[i].bytes.size());
        std::copy(cases[i].bytes.begin(), cases[i].bytes.end(), bytes.get());
        const std::uint8_t* cursor = bytes.get();
        std::uint32_t codePoint = 0;
        EXPECT_EQ(Utf8Decode(cursor, bytes.get() + cases[i].bytes.size(), codePoint), cases[i].ok);
        EXPECT_EQ(codePoint, cases[i].codePoint);
        EXPECT_EQ(static_cast<std::size_t>(cursor - bytes.get()), cases[i].advance);
    }
    const std::uint8_t none[1] = {0};
    const std::uint8_t* cursor = none;
    std::uint32_t codePoint = 0;
    // An empty range fails without moving the cursor, unlike the failures above. A loop must
    // therefore test for the end itself or it would not finish.
    EXPECT_FALSE(Utf8Decode(cursor, none, codePoint));
    EXPECT_EQ(cursor, none);
}

TEST(Utf8Encode, WritesOneToSixBytes) {
    struct Case {
        std::uint32_t codePoint;
        bool ok;
        Bytes bytes;
    };
    // The encoder goes up to 31 bits and also writes the five- and six-byte forms that Utf8Decode
    // skips. For 0x20AC the bits split into 0010, 000010 and 101100, giving E2 82 AC. A value with
    // bit 31 set returns false and still writes one byte, 0x01.
    const Case cases[] = {
        {0x41, true, {0x41}},
        {0xE9, true, {0xC3, 0xA9}},
        {0x20AC, true, {0xE2, 0x82, 0xAC}},
        {0x1F600, true, {0xF0, 0x9F, 0x98, 0x80}},
        {0x200000, true, {0xF8, 0x88, 0x80, 0x80, 0x80}},
        {0x4000000, true, {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}},
        {0x7FFFFFFF, true, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
        {0x80000000, false, {0x01}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        std::uint8_t out[6] = {};
        std::uint8_t* cursor = out;
        EXPECT_EQ(Utf8Encode(cases[i].codePoint, cursor), cases[i].ok);
        // The cursor ends just past the last byte written, so this range also checks the length.
        EXPECT_EQ(Bytes(out, cursor), cases[i].bytes);
    }
}

}  // namespace
}  // namespace mrth
