// Server packet framing over bytes in memory, written by the peer's encoder.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "PacketTestUtil.h"
#include "core/IsaacRandom.h"
#include "scriptedpeer/MemoryByteChannel.h"
#include "scriptedpeer/ServerPacketEncoder.h"
#include "tarnwick/morvith3/net/ServerPacketFramer.h"
#include "tarnwick/morvith3/net/ServerPacketSizes.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::MemoryByteChannel;
using mrth::test::ServerPacketEncoder;
using tarnwick::test::SeededCipher;
using Bytes = std::vector<std::uint8_t>;
using Result = ServerPacketFramer::Result;

// Writer and reader each build their own cipher from these words. The two stay in step only while
// both take the same number of words for each packet.
constexpr std::array<std::uint32_t, 4> FramerSeeds{5, 6, 7, 8};

// Counts up from first and wraps past 255: in Body(300, 6) the byte at index 250 is 256, stored as
// 0. Different starts keep one packet's bytes from passing for another's.
Bytes Body(std::size_t length, std::uint8_t first) {
    Bytes body(length);
    for (std::size_t i = 0; i < length; ++i) body[i] = static_cast<std::uint8_t>(first + i);
    return body;
}

TEST(ServerPacketFramer, FramesEverySizeKindInOrder) {
    struct Packet {
        const char* name;
        int type;
        Bytes body;
        ServerPacketEncoder::TypeBytes form;
    };
    // The form matters for type 5: it would fit in one byte but is forced into two, so the reader
    // must accept the longer form for a low type. Empty bodies are there for both a fixed size and
    // a length byte.
    const Packet packets[] = {
        {"fixed", 2, Body(14, 1), ServerPacketEncoder::TypeBytes::Shortest},
        {"fixed empty", 11, {}, ServerPacketEncoder::TypeBytes::Shortest},
        {"byte length", 20, Body(200, 3), ServerPacketEncoder::TypeBytes::Shortest},
        {"byte length empty", 20, {}, ServerPacketEncoder::TypeBytes::Shortest},
        {"short length", 0, Body(1000, 4), ServerPacketEncoder::TypeBytes::Shortest},
        {"two-byte type", 5, Body(6, 5), ServerPacketEncoder::TypeBytes::Two},
        {"enciphered body", 70, Body(300, 6), ServerPacketEncoder::TypeBytes::Shortest},
        {"type 71", 71, Body(18, 7), ServerPacketEncoder::TypeBytes::Shortest},
        {"last type", 107, Body(2, 8), ServerPacketEncoder::TypeBytes::Shortest},
    };
    Bytes stream;
    // A single cipher runs through the whole stream. If the reader took one word too many or too
    // few for a packet, the headers of the packets after it would come out wrong.
    const auto serverCipher = SeededCipher(FramerSeeds);
    for (const Packet& packet : packets) {
        ASSERT_TRUE(ServerPacketEncoder::appendPacket(stream, packet.type, packet.body,
                                                      *serverCipher, packet.form))
            << packet.name;
    }
    MemoryByteChannel channel(stream);
    const auto cipher = SeededCipher(FramerSeeds);
    for (const Packet& packet : packets) {
        SCOPED_TRACE(packet.name);
        int type = -1;
        Buffer body;
        SocketError error;
        ASSERT_EQ(ServerPacketFramer::readPacket(channel, *cipher, type, body, error),
                  Result::Packet);
        EXPECT_EQ(type, packet.type);
        EXPECT_EQ(body.capacity(), packet.body.size()) << "a body gets exactly its bytes";
        // The body is handed over with its position at the start, ready to be read without a
        // rewind.
        EXPECT_EQ(body.position(), 0u);
        EXPECT_EQ(Bytes(body.data(), body.data() + body.capacity()), packet.body);
    }
    int type = -1;
    Buffer body;
    SocketError error;
    // All packets have been taken, so the next header has no bytes left and the read must fail
    // rather than report a packet.
    EXPECT_EQ(ServerPacketFramer::readPacket(channel, *cipher, type, body, error),
              Result::ReadFailed);
}

TEST(ServerPacketFramer, DecodesHeaderBytes) {
    // A cipher whose next words are known: the first two taken.
    const auto words = SeededCipher(FramerSeeds);
    // A header byte on the wire is the plain byte plus the low 8 bits of the next cipher word.
    // Taking the words here lets the cases write enciphered headers by hand.
    const std::uint32_t first = words->Next();
    const std::uint32_t second = words->Next();
    struct Case {
        const char* name;
        Bytes header;
        int type;
        Result result;
    };
    // A first byte of 0x80 or more announces a second: 0x81 then 0x10 gives (0x81 - 0x80) x 256 +
    // 0x10 = 0x110. Type 108 is one past the last type, 107. A lone 0x80 lacks its second byte, so
    // that read fails before there is a type.
    const Case cases[] = {
        {"one byte", {static_cast<std::uint8_t>(2 + first)}, 2, Result::Packet},
        {"two bytes above the table",
         {static_cast<std::uint8_t>(0x81 + first), static_cast<std::uint8_t>(0x10 + second)},
         0x110,
         Result::UnknownType},
        {"one byte above the table",
         {static_cast<std::uint8_t>(108 + first)},
         108,
         Result::UnknownType},
        {"second byte missing", {static_cast<std::uint8_t>(0x80 + first)}, -1, Result::ReadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stream = c.header;
        // Only the known type gets a body. The unknown types must be reported from the header
        // alone, because there is no size to read by.
        if (c.result == Result::Packet) {
            const Bytes body(14, 0xAB);  // type 2 is 14 bytes
            stream.insert(stream.end(), body.begin(), body.end());
        }
        MemoryByteChannel channel(stream);
        // A fresh cipher for each case, so its first two words are the ones the headers were made
        // with.
        const auto cipher = SeededCipher(FramerSeeds);
        int type = -1;
        Buffer body;
        SocketError error;
        EXPECT_EQ(ServerPacketFramer::readPacket(channel, *cipher, type, body, error), c.result);
        // A failed read promises no type, so the -1 in that case's row is not compared.
        if (c.result != Result::ReadFailed) {
            EXPECT_EQ(type, c.type);
        }
    }
}

TEST(ServerPacketFramer, AShortBodyFailsAndKeepsNothing) {
    // The cipher is a temporary that lives until the end of this statement, long enough for the
    // encoder to use it.
    Bytes stream = ServerPacketEncoder::packet(0, Body(500, 1), *SeededCipher(FramerSeeds));
    ASSERT_FALSE(stream.empty());
    // One type byte, two length bytes and 500 body bytes make 503. The cuts fall after the type,
    // inside the length, right after the length, 97 bytes into the body and one byte before its
    // end.
    for (const std::size_t cut : {1u, 2u, 3u, 100u, 502u}) {
        SCOPED_TRACE(cut);
        const Bytes shortened(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
        MemoryByteChannel channel(shortened);
        const auto cipher = SeededCipher(FramerSeeds);
        int type = -1;
        Buffer body;
        SocketError error;
        EXPECT_EQ(ServerPacketFramer::readPacket(channel, *cipher, type, body, error),
                  Result::ReadFailed);
        // The length may already be known when the body breaks off, yet no partly filled buffer
        // may reach the caller.
        EXPECT_EQ(body.capacity(), 0u);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
