// Bit access.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "BufferTestUtil.h"

namespace mrth::tarnwick {
namespace {

using test::BufferOf;
using test::Bytes;

// Packs values most significant bit first, as the server does.
class BitWriter {
public:
    void Put(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (m_bits % 8 == 0) m_bytes.push_back(0);
            if ((value >> i) & 1) m_bytes.back() |= static_cast<std::uint8_t>(0x80 >> (m_bits % 8));
            ++m_bits;
        }
    }
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
    std::uint64_t m_bits = 0;
};

TEST(BufferBits, EndMovesToTheNextWholeByte) {
    Buffer buffer = BufferOf(Bytes(4, 0xA5));
    buffer.beginBitAccess();
    EXPECT_EQ(buffer.readBits(3), 0x5u);
    EXPECT_EQ(buffer.readBits(13), 0x05A5u);
    buffer.endBitAccess();
    EXPECT_EQ(buffer.position(), 2u);

    buffer.setPosition(0);
    buffer.beginBitAccess();
    EXPECT_EQ(buffer.readBits(1), 1u);
    buffer.endBitAccess();
    EXPECT_EQ(buffer.position(), 1u);
    buffer.endBitAccess();  // not in bit access: nothing
    EXPECT_EQ(buffer.position(), 1u);

    // Beginning again ends the open access first.
    buffer.beginBitAccess();
    EXPECT_EQ(buffer.readBits(2), 0x2u);
    buffer.beginBitAccess();
    buffer.endBitAccess();
    EXPECT_EQ(buffer.position(), 2u);
    EXPECT_FALSE(buffer.hasOverrun());
}

TEST(BufferBits, ThirtyTwoBitsOnAByteBoundaryEqualReadInt) {
    Buffer buffer = BufferOf({0x00, 0xDE, 0xAD, 0xBE, 0xEF, 0x12, 0x34, 0x56, 0x78});
    buffer.setPosition(1);
    const std::uint32_t expected = static_cast<std::uint32_t>(buffer.readInt());
    buffer.setPosition(1);
    buffer.beginBitAccess();
    EXPECT_EQ(buffer.readBits(32), expected);
    EXPECT_EQ(buffer.readBits(32), 0x12345678u);  // the last four bytes, near the end
    buffer.endBitAccess();
    EXPECT_EQ(buffer.position(), 9u);
}

TEST(BufferBits, RandomWidthsMatchABitWriter) {
    std::mt19937 random(12345);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        BitWriter writer;
        std::vector<std::pair<std::uint32_t, int>> fields;
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            const int width = 1 + static_cast<int>(random() % 32);
            const std::uint32_t value = width == 32 ? random() : random() & ((1u << width) - 1);
            writer.Put(value, width);
            fields.emplace_back(value, width);
        }
        Buffer buffer = BufferOf(writer.bytes());
        buffer.beginBitAccess();
        std::uint64_t left = writer.bytes().size() * 8;
        for (const auto& [value, width] : fields) {
            ASSERT_EQ(buffer.bitsRemaining(), left);
            ASSERT_EQ(buffer.readBits(width), value);
            left -= static_cast<std::uint64_t>(width);
        }
        buffer.endBitAccess();
        EXPECT_EQ(buffer.position(), writer.bytes().size());
        EXPECT_FALSE(buffer.hasOverrun());
    }
}

TEST(BufferBits, ReadingPastTheEndReadsNothing) {
    Buffer buffer = BufferOf({0xFF, 0xFF, 0xFF});
    buffer.setDataLength(2);
    buffer.beginBitAccess();
    EXPECT_EQ(buffer.readBits(12), 0xFFFu);
    EXPECT_EQ(buffer.bitsRemaining(), 4u);
    EXPECT_EQ(buffer.readBits(5), 0u);
    EXPECT_TRUE(buffer.hasOverrun());
    EXPECT_EQ(buffer.readBits(4), 0xFu);
    EXPECT_EQ(buffer.bitsRemaining(), 0u);
    EXPECT_EQ(buffer.readBits(1), 0u);
    EXPECT_EQ(buffer.readBits(0), 0u);
    EXPECT_EQ(buffer.readBits(33), 0u);
    buffer.endBitAccess();
    EXPECT_EQ(buffer.position(), 2u);

    Buffer outside = BufferOf({0xFF});
    EXPECT_EQ(outside.readBits(1), 0u);  // not in bit access
    EXPECT_TRUE(outside.hasOverrun());
}

}  // namespace
}  // namespace mrth::tarnwick
