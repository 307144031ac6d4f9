// The chat text codec: code assignment, the wire form, round trips over
// tables from the lengths encoder, and refused tables and bit strings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BufferTestUtil.h"
#include "cachebuilder/HuffmanLengths.h"
#include "cachebuilder/SeededRandom.h"
#include "core/Cp1252.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"

namespace mrth::tarnwick {
namespace {

using test::BufferOf;
using test::Bytes;
using test::Written;

// Lengths of one byte each for the given symbols, 0 for the rest.
std::vector<std::uint8_t> Lengths(
    std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> codes) {
    std::vector<std::uint8_t> lengths(256, 0);
    for (const auto& [symbol, length] : codes) lengths[symbol] = length;
    return lengths;
}

HuffmanCodec Built(const std::vector<std::uint8_t>& lengths) {
    HuffmanCodec codec;
    EXPECT_TRUE(codec.build(lengths));
    return codec;
}

Bytes Encoded(HuffmanCodec& codec, const std::string& text, std::uint64_t capacity = 70000) {
    Buffer buffer(capacity);
    const std::uint64_t written = codec.encode(buffer, text);
    EXPECT_EQ(written, buffer.position());
    return Written(buffer);
}

// UTF-8 text of random CP1252 characters (none of the undefined bytes).
std::string RandomText(mrth::test::SeededRandom& random, std::size_t length) {
    std::string cp1252;
    while (cp1252.size() < length) {
        const auto byte = static_cast<std::uint8_t>(random.between(1, 255));
        if (Cp1252ToCodePoint(byte) != 0) cp1252.push_back(static_cast<char>(byte));
    }
    std::string text;
    Cp1252ToUtf8(cp1252, text);
    return text;
}

TEST(HuffmanCodec, CasesFromTheFormat) {
    HuffmanCodec codec = Built(Lengths({{'a', 1}, {'b', 1}}));
    EXPECT_EQ(codec.code('a'), 0u);
    EXPECT_EQ(codec.code('b'), 0x80000000u);
    EXPECT_EQ(Encoded(codec, "ab"), (Bytes{0x02, 0x40}));

    // The empty text is its count alone, and decoding it takes that byte.
    EXPECT_EQ(Encoded(codec, ""), (Bytes{0x00}));
    Buffer empty = BufferOf({0x00, 0x7F});
    std::string text = "stale";
    ASSERT_TRUE(codec.decode(empty, text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(empty.position(), 1u);

    // 200 characters: a two-byte count.
    const std::string long200 = std::string(100, 'a') + std::string(100, 'b');
    const Bytes encoded = Encoded(codec, long200);
    ASSERT_EQ(encoded.size(), 2u + 25u);
    EXPECT_EQ(encoded[0], 0x80);
    EXPECT_EQ(encoded[1], 0xC8);
    Buffer buffer = BufferOf(encoded);
    ASSERT_TRUE(codec.decode(buffer, text));
    EXPECT_EQ(text, long200);
    EXPECT_EQ(buffer.position(), encoded.size());
}

TEST(HuffmanCodec, CodesFollowTheAssignmentRule) {
    // Lengths 3, 1, 3, 2 in symbol order: each takes the next free code of
    // its length, whatever came before.
    HuffmanCodec codec = Built(Lengths({{'w', 3}, {'x', 1}, {'y', 3}, {'z', 2}}));
    EXPECT_EQ(codec.code('w'), 0x00000000u);  // 000
    EXPECT_EQ(codec.code('x'), 0x80000000u);  // 1
    EXPECT_EQ(codec.code('y'), 0x20000000u);  // 001
    EXPECT_EQ(codec.code('z'), 0x40000000u);  // 01
    EXPECT_EQ(Encoded(codec, "wxyz"), (Bytes{0x04, 0b0001'0010, 0b1000'0000}));
}

// Tables from the lengths encoder over random frequencies, some with symbols
// left without a code (an incomplete prefix code), each round trips texts.
TEST(HuffmanCodec, RandomTablesRoundTrip) {
    mrth::test::SeededRandom random(49);
    for (int table = 0; table < 200; ++table) {
        SCOPED_TRACE(table);
        std::vector<std::uint64_t> frequencies(256);
        for (std::uint64_t& frequency : frequencies) {
            frequency = table % 2 == 0 ? random.below(1000) : std::uint64_t{1} << random.below(40);
        }
        std::vector<std::uint8_t> lengths = mrth::test::BuildHuffmanLengths(frequencies);
        const bool incomplete = table % 3 == 0;
        if (incomplete) {
            for (std::uint8_t& length : lengths) {
                if (random.below(4) == 0) length = 0;
            }
        }
        HuffmanCodec codec;
        ASSERT_TRUE(codec.build(lengths));
        for (int i = 0; i < 5; ++i) {
            std::string text = RandomText(random, random.below(i == 0 ? 300 : 100));
            if (incomplete) {
                std::string coded;
                std::string cp1252;
                Utf8ToCp1252(text, cp1252);
                for (const char c : cp1252) {
                    if (codec.codeLength(static_cast<std::uint8_t>(c)) != 0) coded.push_back(c);
                }
                Cp1252ToUtf8(coded, text);
            }
            Buffer buffer = BufferOf(Encoded(codec, text));
            std::string decoded;
            ASSERT_TRUE(codec.decode(buffer, decoded));
            EXPECT_EQ(decoded, text);
            EXPECT_EQ(buffer.position(), buffer.capacity());
        }
    }
}

TEST(HuffmanCodec, RefusedTablesLeaveItUnloaded) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> lengths;
    };
    const Case cases[] = {
        {"a length of 33", Lengths({{'a', 1}, {'b', 33}})},
        {"three codes of one bit", Lengths({{'a', 1}, {'b', 1}, {'c', 1}})},
        {"a code through another", Lengths({{'a', 1}, {'b', 1}, {'c', 2}, {'d', 2}})},
        {"no code at all", std::vector<std::uint8_t>(256, 0)},
        {"no lengths", {}},
        {"more than 256 lengths", std::vector<std::uint8_t>(257, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HuffmanCodec codec;
        EXPECT_FALSE(codec.build(c.lengths));
        EXPECT_FALSE(codec.isLoaded());
        EXPECT_FALSE(codec.ensureLoaded());
        Buffer out(16);
        EXPECT_EQ(codec.encode(out, "abc"), 0u);
        EXPECT_EQ(out.position(), 0u);
        Buffer in = BufferOf({0x01, 0x00});
        std::string text = "stale";
        EXPECT_FALSE(codec.decode(in, text));
        EXPECT_EQ(text, "");
        EXPECT_EQ(in.position(), 0u);
    }
    // A file longer than 256 is refused from a buffer too.
    Buffer file(300);
    std::fill_n(file.data(), 300, 9);
    HuffmanCodec fromFile(file);
    EXPECT_FALSE(fromFile.isLoaded());
}

TEST(HuffmanCodec, MalformedBitStringsAreRefused) {
    HuffmanCodec ab = Built(Lengths({{'a', 1}, {'b', 1}}));
    HuffmanCodec onlyA = Built(Lengths({{'a', 1}}));  // "1" leads nowhere
    struct Case {
        const char* name;
        HuffmanCodec* codec;
        Bytes bytes;
    };
    const Case cases[] = {
        {"an incomplete code", &onlyA, {0x02, 0x40}},
        {"a bit string cut short", &ab, {0x09, 0x55}},
        {"a count above the bits", &ab, {0x80, 0x20, 0x00, 0x00}},
        {"no count", &ab, {}},
        {"half a two-byte count", &ab, {0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer = BufferOf(c.bytes);  // exactly as large: ASan sees any read past
        std::string text = "stale";
        EXPECT_FALSE(c.codec->decode(buffer, text));
        EXPECT_EQ(text, "");
        EXPECT_EQ(buffer.position(), 0u);
    }
    // The readable end bounds the walk, not the capacity.
    Buffer framed = BufferOf({0x0A, 0x55, 0xFF});
    framed.setDataLength(2);
    std::string text;
    EXPECT_FALSE(ab.decode(framed, text));
    framed.clearDataLength();
    ASSERT_TRUE(ab.decode(framed, text));
    EXPECT_EQ(text, "ababababbb");
    EXPECT_EQ(framed.position(), 3u);
}

TEST(HuffmanCodec, EncodeRefusals) {
    HuffmanCodec codec = Built(mrth::test::SampleHuffmanLengths());
    // 32767 bytes still have a count; 32768 have none and are not sent.
    EXPECT_EQ(Encoded(codec, std::string(32767, 'e'))[0], 0xFF);
    Buffer big(70000);
    EXPECT_EQ(codec.encode(big, std::string(32768, 'e')), 0u);
    EXPECT_EQ(big.position(), 0u);

    // No room: nothing written, the overrun flag set.
    Buffer small(3);
    EXPECT_EQ(codec.encode(small, "hello there"), 0u);
    EXPECT_EQ(small.position(), 0u);
    EXPECT_TRUE(small.hasOverrun());

    // Bytes the table has no code for are left out of the text.
    HuffmanCodec ab = Built(Lengths({{'a', 1}, {'b', 1}}));
    EXPECT_EQ(Encoded(ab, "a-b"), (Bytes{0x02, 0x40}));

    HuffmanCodec unloaded;
    Buffer out(8);
    EXPECT_EQ(unloaded.encode(out, "a"), 0u);
    EXPECT_EQ(out.position(), 0u);
}

TEST(HuffmanCodec, TextIsCp1252OnTheWire) {
    HuffmanCodec codec = Built(mrth::test::SampleHuffmanLengths());
    const std::string text =
        "caf\xC3\xA9 \xE2\x82\xAC"
        "5";  // é and the euro sign
    const Bytes encoded = Encoded(codec, text);
    EXPECT_EQ(encoded[0], 7);  // seven CP1252 bytes
    Buffer buffer = BufferOf(encoded);
    std::string decoded;
    ASSERT_TRUE(codec.decode(buffer, decoded));
    EXPECT_EQ(decoded, text);
}

}  // namespace
}  // namespace mrth::tarnwick
