// Sealing client packets at hand-over: the type byte takes the next word of
// the outgoing cipher, lengths are filled in, and packets the server could
// not frame are refused without taking a word.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "PacketTestUtil.h"
#include "tarnwick/morvith3/net/ClientPacketSizes.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int FixedType = 12;       // 5-byte body
constexpr int OtherFixedType = 46;  // 2-byte body
using test::ByteLengthType;
using test::ShortLengthType;

Bytes Written(Buffer& buffer) {
    return Bytes(buffer.data(), buffer.data() + buffer.position());
}

std::uint8_t TypeByte(int type, std::uint32_t word) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(type) + word);
}

class OutboundPacketTest : public ::testing::Test {
protected:
    PacketBufferPools m_pools;
    // The connection's stream, and a twin that says which word comes next.
    std::unique_ptr<IsaacRandom> m_cipher = test::ZeroSeededCipher();
    std::unique_ptr<IsaacRandom> m_expected = test::ZeroSeededCipher();
};

TEST_F(OutboundPacketTest, TheTypeByteTakesTheNextWordWhenSealed) {
    OutboundPacket packet(FixedType, m_pools);
    EXPECT_EQ(packet.size(), 5);
    EXPECT_EQ(packet.buffer().position(), 1u);  // byte 0 kept for the type
    packet.buffer().writeInt(0x01020304);
    packet.buffer().writeByte(5);
    EXPECT_EQ(m_cipher->Remaining(), 256u);  // building takes no word
    ASSERT_TRUE(packet.seal(*m_cipher));
    EXPECT_TRUE(packet.isSealed());
    EXPECT_EQ(Written(packet.buffer()),
              (Bytes{TypeByte(FixedType, m_expected->Next()), 1, 2, 3, 4, 5}));
    // Sealed once only.
    EXPECT_FALSE(packet.seal(*m_cipher));
    EXPECT_EQ(m_cipher->Remaining(), 255u);
}

TEST_F(OutboundPacketTest, WordsGoToPacketsInTheOrderTheyLeave) {
    std::optional<OutboundPacket> dropped;
    dropped.emplace(FixedType, m_pools);  // built while not connected...
    dropped.reset();                      // ...and dropped: no word spent
    OutboundPacket first(FixedType, m_pools);
    OutboundPacket second(OtherFixedType, m_pools);
    first.buffer().writeInt(0);
    first.buffer().writeByte(0);
    second.buffer().writeShort(7);
    // Handed over in reverse build order.
    ASSERT_TRUE(second.seal(*m_cipher));
    ASSERT_TRUE(first.seal(*m_cipher));
    EXPECT_EQ(second.buffer().data()[0], TypeByte(OtherFixedType, m_expected->Next()));
    EXPECT_EQ(first.buffer().data()[0], TypeByte(FixedType, m_expected->Next()));
}

TEST_F(OutboundPacketTest, VariableBodiesHaveTheirLengthsFilledIn) {
    OutboundPacket byteLength(ByteLengthType, m_pools);
    byteLength.buffer().writeByte(0);  // placeholder
    byteLength.buffer().writeString("abc");
    ASSERT_TRUE(byteLength.seal(*m_cipher));
    EXPECT_EQ(Written(byteLength.buffer()),
              (Bytes{TypeByte(ByteLengthType, m_expected->Next()), 4, 'a', 'b', 'c', 0}));

    OutboundPacket shortLength(ShortLengthType, m_pools);
    shortLength.buffer().writeShort(0);
    for (int i = 0; i < 300; ++i) shortLength.buffer().writeByte(i);
    ASSERT_TRUE(shortLength.seal(*m_cipher));
    const std::uint8_t* bytes = shortLength.buffer().data();
    EXPECT_EQ(bytes[0], TypeByte(ShortLengthType, m_expected->Next()));
    EXPECT_EQ(bytes[1] << 8 | bytes[2], 300);
    EXPECT_EQ(shortLength.buffer().position(), 303u);

    // The largest bodies the length bytes can frame.
    OutboundPacket longest(ByteLengthType, m_pools);
    longest.buffer().writeByte(0);
    for (int i = 0; i < 255; ++i) longest.buffer().writeByte(i);
    ASSERT_TRUE(longest.seal(*m_cipher));
    EXPECT_EQ(longest.buffer().data()[1], 255);
}

TEST_F(OutboundPacketTest, UnframeablePacketsAreRefusedWithoutAWord) {
    struct Case {
        const char* name;
        int type;
        int bytes;  // body bytes written after the type byte (and length placeholder)
        std::string logged;
    };
    const Case cases[] = {
        {"byte length above 255", ByteLengthType, 256, "Client packet 4 dropped (258 bytes)"},
        {"overflowed small buffer", FixedType, 100, "Client packet 12 dropped (100 bytes)"},
        {"overflowed one-off block", ShortLengthType, 30000,
         "Client packet 55 dropped (30000 bytes)"},
        {"type outside the table", 96, 3, "Client packet 96 dropped (4 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedLogRecorder log;
        {
            OutboundPacket packet(c.type, m_pools);
            Buffer& buffer = packet.buffer();
            if (packet.size() == VariableByte) buffer.writeByte(0);
            if (packet.size() == VariableShort) buffer.writeShort(0);
            for (int i = 0; i < c.bytes; ++i) buffer.writeByte(i);
            EXPECT_FALSE(packet.seal(*m_cipher));
            EXPECT_FALSE(packet.isSealed());
            EXPECT_EQ(buffer.capacity(), 0u);  // back to its pool, or freed
            EXPECT_EQ(m_pools.small().lentCount(), 0);
            EXPECT_EQ(m_pools.large().lentCount(), 0);
            EXPECT_FALSE(packet.seal(*m_cipher));
        }
        EXPECT_TRUE(log.Holds(c.logged));
        EXPECT_EQ(m_cipher->Remaining(), 256u);
    }
    // The next packet that leaves gets the first word.
    OutboundPacket next(OtherFixedType, m_pools);
    next.buffer().writeShort(1);
    ASSERT_TRUE(next.seal(*m_cipher));
    EXPECT_EQ(next.buffer().data()[0], TypeByte(OtherFixedType, m_expected->Next()));
}

}  // namespace
}  // namespace mrth::tarnwick
