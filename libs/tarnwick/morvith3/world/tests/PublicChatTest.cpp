/*
 * Checks how typed public chat is split into colour, effect and text, and the exact bytes it is
 * sent as. The packet tests share a two-letter Huffman codec, which makes the compressed bits easy
 * to work out by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "tarnwick/morvith3/world/PublicChat.h"

namespace mrth::tarnwick {
namespace {

constexpr int PublicChatPacket = 16;

struct PrefixCase {
    const char* typed;
    std::int32_t colour;
    std::int32_t effect;
    const char* rest;
};

TEST(PublicChat, PrefixesAreCutInOrder) {
    // A colour is looked for once and then an effect, regardless of case. In "wave:red:go" the
    // effect comes first, so "red:" stays in the text.
    const PrefixCase cases[] = {
        {"Yellow:hi", 0, 0, "hi"},       {"wave2:hi", 0, 2, "hi"},
        {"glow3:", 11, 0, ""},           {"red:wave:go", 1, 1, "go"},
        {"wave:red:go", 0, 1, "red:go"}, {"SLIDE:x", 0, 5, "x"},
        {"plain", 0, 0, "plain"},        {"re", 0, 0, "re"},
    };
    for (const auto& c : cases) {
        const PublicChatText chat = parsePublicChatPrefixes(c.typed);
        EXPECT_EQ(chat.colour, c.colour) << c.typed;
        EXPECT_EQ(chat.effect, c.effect) << c.typed;
        EXPECT_EQ(chat.text, c.rest) << c.typed;
    }
}

class PublicChatPacketTest : public ::testing::Test {
protected:
    PublicChatPacketTest() {
        std::vector<std::uint8_t> lengths(256, 0);
        // With one bit each, a is 0 and b is 1, so "ab" packs to 01 and pads to 0x40.
        lengths['a'] = 1;
        lengths['b'] = 1;
        EXPECT_TRUE(m_codec.build(lengths));
    }
    // Leaves out the first byte, which comes before the length placeholder.
    static std::vector<std::uint8_t> body(OutboundPacket& packet) {
        const std::uint8_t* bytes = packet.buffer().data();
        return {bytes + 1, bytes + packet.buffer().position()};
    }

    PacketBufferPools m_pools;
    HuffmanCodec m_codec;
};

TEST_F(PublicChatPacketTest, GoldenBytes) {
    OutboundPacket packet(PublicChatPacket, m_pools);
    ASSERT_TRUE(sendPublicChat(packet, m_codec, 0, "red:shake:ab", 9));
    // Length placeholder, type, colour, effect, count 2, bits 01.
    EXPECT_EQ(body(packet), (std::vector<std::uint8_t>{0, 0, 1, 3, 0x02, 0x40}));

    OutboundPacket withExtra(PublicChatPacket, m_pools);
    // Type 3 appends the last argument, 9, while type 0 above drops it.
    ASSERT_TRUE(sendPublicChat(withExtra, m_codec, 3, "ab", 9));
    EXPECT_EQ(body(withExtra), (std::vector<std::uint8_t>{0, 3, 0, 0, 0x02, 0x40, 9}));
}

TEST_F(PublicChatPacketTest, TextPastTheLengthByteIsNotSent) {
    OutboundPacket packet(PublicChatPacket, m_pools);
    // 2200 one-bit codes take 275 bytes, more than a length byte can hold.
    EXPECT_FALSE(sendPublicChat(packet, m_codec, 0, std::string(2200, 'a'), 0));
}

}  // namespace
}  // namespace mrth::tarnwick
