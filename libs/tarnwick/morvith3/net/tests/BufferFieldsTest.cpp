// Field encodings: every write read back by its variant, and the golden
// bytes of the protocol's transformed and smart forms.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/IsaacRandom.h"
#include "BufferTestUtil.h"

namespace mrth::tarnwick {
namespace {

using test::BufferOf;
using test::Bytes;
using test::Written;

// Checks Buffer's field encodings from two sides. A table of write and read pairs is run as round
// trips, and literal byte sequences pin the layouts, because a pair that shares the same mistake
// would still round-trip. Values travel as 64-bit integers so one table can hold fields of every
// width, with each lambda narrowing to its own type. Position and overrun flag are compared along
// with values, since a field of the wrong length would shift whatever follows it. The last tests
// pass opcodes through IsaacRandom, where writer and reader need equally seeded generators
// advanced in step.
struct Variant {
    const char* name;
    // Bytes that one write must add and one read must consume.
    int width;
    std::function<void(Buffer&, std::int64_t)> write;
    std::function<std::int64_t(Buffer&)> read;
    // Must be exactly what the read returns, so rows with unsigned reads list no negative numbers
    // and SignedShort lists some.
    std::vector<std::int64_t> values;
};

TEST(BufferFields, EveryReadInvertsItsWrite) {
    const std::vector<std::int64_t> bytes{0, 1, 127, 128, 200, 255};
    // The low bytes 0x80 and 0xFF matter to the Add128 forms: 0x80 + 0x80 leaves 0x00 in the low
    // byte, and the carry must not reach the high byte.
    const std::vector<std::int64_t> shorts{0, 1, 0x7F, 0x80, 0xFF, 0x100, 0x1234, 0x8000, 0xFFFF};
    // 0x11223344 has four different bytes, so a swapped pair shows; 0x7F80FF01 mixes bytes with
    // and without the top bit, so a sign-extended byte would spoil its neighbours.
    const std::vector<std::int64_t> ints{std::numeric_limits<std::int32_t>::min(), -1, 0, 1, 0x11223344, 0x7F80FF01,
                                         std::numeric_limits<std::int32_t>::max()};
    // Float is written as an int and compared by bit pattern, because -0.0f equals 0.0f as a
    // number while its bits differ. SignedShort shares writeShort with Short, as only the reading
    // side knows about the sign.
    const Variant variants[] = {
        {"Byte", 1, [](Buffer& b, std::int64_t v) { b.writeByte(int(v)); },
         [](Buffer& b) { return b.readUnsignedByte(); }, bytes},
        {"ByteAdd128", 1, [](Buffer& b, std::int64_t v) { b.writeByteAdd128(int(v)); },
         [](Buffer& b) { return b.readUnsignedByteAdd128(); }, bytes},
        {"ByteNeg", 1, [](Buffer& b, std::int64_t v) { b.writeByteNeg(int(v)); },
         [](Buffer& b) { return b.readUnsignedByteNeg(); }, bytes},
        {"Byte128Minus", 1, [](Buffer& b, std::int64_t v) { b.writeByte128Minus(int(v)); },
         [](Buffer& b) { return b.readUnsignedByte128Minus(); }, bytes},
        {"Short", 2, [](Buffer& b, std::int64_t v) { b.writeShort(int(v)); },
         [](Buffer& b) { return b.readUnsignedShort(); }, shorts},
        {"SignedShort", 2, [](Buffer& b, std::int64_t v) { b.writeShort(int(v)); },
         [](Buffer& b) { return b.readShort(); }, {-32768, -2, -1, 0, 1, 32767}},
        {"ShortLE", 2, [](Buffer& b, std::int64_t v) { b.writeShortLE(int(v)); },
         [](Buffer& b) { return b.readUnsignedShortLE(); }, shorts},
        {"ShortAdd128", 2, [](Buffer& b, std::int64_t v) { b.writeShortAdd128(int(v)); },
         [](Buffer& b) { return b.readUnsignedShortAdd128(); }, shorts},
        {"ShortLEAdd128", 2, [](Buffer& b, std::int64_t v) { b.writeShortLEAdd128(int(v)); },
         [](Buffer& b) { return b.readUnsignedShortLEAdd128(); }, shorts},
        {"Medium", 3, [](Buffer& b, std::int64_t v) { b.writeMedium(int(v)); },
         [](Buffer& b) { return b.readUnsignedMedium(); }, {0, 1, 0x800000, 0x123456, 0xFFFFFF}},
        {"Int", 4, [](Buffer& b, std::int64_t v) { b.writeInt(std::int32_t(v)); },
         [](Buffer& b) { return b.readInt(); }, ints},
        {"IntLE", 4, [](Buffer& b, std::int64_t v) { b.writeIntLE(std::int32_t(v)); },
         [](Buffer& b) { return b.readIntLE(); }, ints},
        {"IntME", 4, [](Buffer& b, std::int64_t v) { b.writeIntME(std::int32_t(v)); },
         [](Buffer& b) { return b.readIntME(); }, ints},
        {"IntIME", 4, [](Buffer& b, std::int64_t v) { b.writeIntIME(std::int32_t(v)); },
         [](Buffer& b) { return b.readIntIME(); }, ints},
        {"Long", 8, [](Buffer& b, std::int64_t v) { b.writeLong(v); }, [](Buffer& b) { return b.readLong(); },
         {std::numeric_limits<std::int64_t>::min(), -1, 0, 0x0102030405060708, std::numeric_limits<std::int64_t>::max()}},
        {"Float", 4, [](Buffer& b, std::int64_t v) { b.writeInt(std::int32_t(v)); },
         [](Buffer& b) { return std::int64_t{std::bit_cast<std::int32_t>(b.readFloat())}; },
         {std::bit_cast<std::int32_t>(1.5f), std::bit_cast<std::int32_t>(-0.0f), std::bit_cast<std::int32_t>(3.0e38f)}},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        // Eight bytes per value suits the widest row, Long, so no row runs out of room: the seven
        // ints get 56 bytes and use 28.
        Buffer buffer(variant.values.size() * 8);
        for (const std::int64_t value : variant.values) variant.write(buffer, value);
        // Stops the test on a wrong total, since the reads below would start from misplaced
        // fields.
        ASSERT_EQ(buffer.position(), variant.values.size() * static_cast<std::uint64_t>(variant.width));
        buffer.setPosition(0);
        for (const std::int64_t value : variant.values) {
            const std::uint64_t before = buffer.position();
            EXPECT_EQ(variant.read(buffer), value);
            // Checked per read, so that one read too long and another too short cannot cancel out.
            EXPECT_EQ(buffer.position() - before, static_cast<std::uint64_t>(variant.width));
        }
        EXPECT_FALSE(buffer.hasOverrun());
    }
}

TEST(BufferFields, TransformedOrdersWriteTheProtocolBytes) {
    struct Case {
        const char* name;
        std::function<void(Buffer&)> write;
        Bytes expected;
    };
    // IntME swaps the bytes inside each 16-bit half, while IntIME keeps them and puts the low half
    // first. Add128 touches the low byte alone, 0x34 + 0x80 = 0xB4, wherever the order places it.
    // Byte128Minus stores 128 - 1 = 0x7F. Long48 drops the top two bytes, 0x7F and 0x01, and
    // writes the other six from high to low.
    const Case cases[] = {
        {"IntME", [](Buffer& b) { b.writeIntME(0x11223344); }, {0x22, 0x11, 0x44, 0x33}},
        {"IntIME", [](Buffer& b) { b.writeIntIME(0x11223344); }, {0x33, 0x44, 0x11, 0x22}},
        {"IntLE", [](Buffer& b) { b.writeIntLE(0x11223344); }, {0x44, 0x33, 0x22, 0x11}},
        {"Int", [](Buffer& b) { b.writeInt(0x11223344); }, {0x11, 0x22, 0x33, 0x44}},
        {"ShortLEAdd128", [](Buffer& b) { b.writeShortLEAdd128(0x1234); }, {0xB4, 0x12}},
        {"ShortAdd128", [](Buffer& b) { b.writeShortAdd128(0x1234); }, {0x12, 0xB4}},
        {"ByteNeg", [](Buffer& b) { b.writeByteNeg(1); }, {0xFF}},
        {"Byte128Minus", [](Buffer& b) { b.writeByte128Minus(1); }, {0x7F}},
        {"Long48", [](Buffer& b) { b.writeLong48(0x7F0102030405060B); }, {0x02, 0x03, 0x04, 0x05, 0x06, 0x0B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer(16);
        c.write(buffer);
        EXPECT_EQ(Written(buffer), c.expected);
    }
}

// The stored order is middle, high, low: 02 01 03 reads as 0x010203. The sign therefore sits in
// the second byte, so 00 80 00 is 0x800000, or -8388608 once extended, while FF 7F FF stays
// positive.
TEST(BufferFields, MediumAltOrderAndSign) {
    Buffer negative = BufferOf({0x00, 0x80, 0x00});
    EXPECT_EQ(negative.readMediumAlt(), -8388608);
    Buffer positive = BufferOf({0x02, 0x01, 0x03});
    EXPECT_EQ(positive.readUnsignedMediumAlt(), 0x010203);
    EXPECT_EQ(positive.position(), 3u);
    Buffer top = BufferOf({0xFF, 0x7F, 0xFF});
    EXPECT_EQ(top.readMediumAlt(), 0x7FFFFF);
}

// The top bit of the first byte picks the form. An unsigned smart is one byte, or two less 0x8000;
// the signed one takes off a further 64 or 16384, so FF FF gives 16383. The int smart has two or
// four bytes, and its short form reserves 7F FF for -1. A summed smart adds unsigned smarts until
// one differs from 0x7FFF, which is why an exact multiple still needs a closing 0.
TEST(BufferFields, Smarts) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<std::int64_t(Buffer&)> read;
        std::int64_t value;
        std::uint64_t width;
    };
    const auto unsignedSmart = [](Buffer& b) { return std::int64_t{b.readUnsignedSmart()}; };
    const auto smartInt = [](Buffer& b) { return std::int64_t{b.readSmartInt()}; };
    const auto signedSmart = [](Buffer& b) { return std::int64_t{b.readSignedSmart()}; };
    const auto summed = [](Buffer& b) { return std::int64_t{b.readSummedSmart()}; };
    const Case cases[] = {
        {"unsigned 7F", {0x7F}, unsignedSmart, 127, 1},
        {"unsigned 80 00", {0x80, 0x00}, unsignedSmart, 0, 2},
        {"unsigned FF FF", {0xFF, 0xFF}, unsignedSmart, 32767, 2},
        {"int 7F FF", {0x7F, 0xFF}, smartInt, -1, 2},
        {"int 00 05", {0x00, 0x05}, smartInt, 5, 2},
        {"int 80 00 00 05", {0x80, 0x00, 0x00, 0x05}, smartInt, 5, 4},
        {"int FF FF FF FF", {0xFF, 0xFF, 0xFF, 0xFF}, smartInt, 0x7FFFFFFF, 4},
        {"signed 00", {0x00}, signedSmart, -64, 1},
        {"signed 7F", {0x7F}, signedSmart, 63, 1},
        {"signed 80 00", {0x80, 0x00}, signedSmart, -16384, 2},
        {"signed FF FF", {0xFF, 0xFF}, signedSmart, 16383, 2},
        {"summed 7FFF + 5", {0xFF, 0xFF, 0x05}, summed, 0x7FFF + 5, 3},
        {"summed 7FFF + 7FFF + 0", {0xFF, 0xFF, 0xFF, 0xFF, 0x00}, summed, 2 * 0x7FFF, 5},
        {"summed 5", {0x05}, summed, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer = BufferOf(c.bytes);
        EXPECT_EQ(c.read(buffer), c.value);
        // The width tells the forms apart where the value cannot: 00 05 and 80 00 00 05 both read
        // as 5.
        EXPECT_EQ(buffer.position(), c.width);
        EXPECT_FALSE(buffer.hasOverrun());
    }
}

TEST(BufferFields, LengthPatchesFillTheReservedBytesAndKeepThePosition) {
    Buffer buffer(32);
    buffer.writeByte(0x40);  // packet type
    // The space reserved must match the patch used later, two bytes for writeShortLength.
    buffer.writeShort(0);    // placeholder
    buffer.writeInt(0x01020304);
    buffer.writeByte(9);
    // The length counts the body behind the placeholder, so the patch lands at 8 - 5 - 2 = 1, just
    // after the packet type.
    buffer.writeShortLength(5);
    EXPECT_EQ(buffer.position(), 8u);
    EXPECT_EQ(Written(buffer), (Bytes{0x40, 0x00, 0x05, 1, 2, 3, 4, 9}));

    Buffer small(16);
    small.writeByte(0);
    small.writeShort(0x1234);
    small.writeByteLength(2);
    EXPECT_EQ(Written(small), (Bytes{0x02, 0x12, 0x34}));

    Buffer wide(16);
    wide.writeInt(0);
    wide.writeByte(7);
    wide.writeIntLength(1);
    EXPECT_EQ(wide.position(), 5u);
    EXPECT_EQ(Written(wide), (Bytes{0, 0, 0, 1, 7}));
    EXPECT_FALSE(buffer.hasOverrun() || small.hasOverrun() || wide.hasOverrun());
}

// The two batches after the one Init makes, in index order (core's fixture).
std::vector<std::uint32_t> ZeroSeedBatches() {
    // A file that fails to open yields an empty vector, which the caller's size check catches
    // before indexing.
    std::ifstream in(MRTH_SOURCE_DIR "/tools/fixtures/isaac_zero_seed.txt");
    std::vector<std::uint32_t> words;
    std::uint32_t word = 0;
    while (in >> std::hex >> word) words.push_back(word);
    return words;
}

// Each call builds a new generator from the same seed, so two of them agree for as long as both
// have handed out equally many words.
std::unique_ptr<IsaacRandom> ZeroSeededCipher() {
    auto cipher = std::make_unique<IsaacRandom>();
    const std::array<std::uint32_t, 4> seed{};
    cipher->Init(seed);
    return cipher;
}

TEST(BufferFields, OpcodeCipherTakesWordsFromTheLastResult) {
    const auto vectors = ZeroSeedBatches();
    ASSERT_EQ(vectors.size(), 512u);
    auto cipher = ZeroSeededCipher();
    // The fixture starts one batch later, so the first 256 words are discarded to line the cipher
    // up with it.
    for (int i = 0; i < 256; ++i) cipher->Next();  // the batch Init made
    Buffer buffer(2);
    // Next hands out a batch from its end, hence vectors[255] and then vectors[254]. Type 0
    // exposes the low byte of the word itself; type 0x10 shows that the word is added, modulo 256.
    buffer.writeOpcode(0, *cipher);
    buffer.writeOpcode(0x10, *cipher);
    EXPECT_EQ(Written(buffer), (Bytes{static_cast<std::uint8_t>(vectors[255]),
                                      static_cast<std::uint8_t>(vectors[254] + 0x10)}));
}

TEST(BufferFields, OpcodesRoundTripWithOneWordPerByte) {
    auto writer = ZeroSeededCipher();
    auto reader = ZeroSeededCipher();
    // Types below 128 take one byte each, so 108 bytes hold them all.
    Buffer buffer(108);
    for (int type = 0; type < 108; ++type) buffer.writeOpcode(type, *writer);
    buffer.setPosition(0);
    for (int type = 0; type < 108; ++type) {
        const auto before = reader->Remaining();
        ASSERT_EQ(buffer.readOpcode(*reader), type);
        // The subtraction holds because 108 words stay inside the first batch of 256, with no
        // refill on the way.
        ASSERT_EQ(before - reader->Remaining(), 1u);
    }
    EXPECT_EQ(buffer.position(), 108u);

    // A deciphered 0x81 then 0x05 is type 0x105, taking two words.
    auto peek = ZeroSeededCipher();
    // A separate generator reveals the coming words without advancing the one used for the read.
    const std::uint32_t first = peek->Next();
    const std::uint32_t second = peek->Next();
    // Adding the words enciphers by hand what readOpcode subtracts. The set top bit of 0x81 asks
    // for a second byte: (0x81 - 0x80) * 256 + 5 = 0x105.
    Buffer twoBytes = BufferOf({static_cast<std::uint8_t>(0x81 + first), static_cast<std::uint8_t>(0x05 + second)});
    auto cipher = ZeroSeededCipher();
    EXPECT_EQ(twoBytes.readOpcode(*cipher), 0x105);
    EXPECT_EQ(twoBytes.position(), 2u);
    EXPECT_EQ(cipher->Remaining(), 254u);

    // 0x7F is the largest type that fits in one byte, so a single word is used and 255 remain.
    Buffer oneByte = BufferOf({static_cast<std::uint8_t>(0x7F + ZeroSeededCipher()->Next())});
    auto again = ZeroSeededCipher();
    EXPECT_EQ(oneByte.readOpcode(*again), 127);
    EXPECT_EQ(oneByte.position(), 1u);
    EXPECT_EQ(again->Remaining(), 255u);
}

}  // namespace
}  // namespace mrth::tarnwick
