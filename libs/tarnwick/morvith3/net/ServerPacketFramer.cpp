/*
 * Turns the server's byte stream into typed packets while keeping the cipher in step with what was
 * read. readPacket takes the header, has decodeType decipher it, finds the body length and fills a
 * buffer of that size. The cipher is the state carried from one call to the next: a word too many
 * or too few makes the headers that follow decode wrongly.
 */
#include "tarnwick/morvith3/net/ServerPacketFramer.h"

#include "core/IsaacRandom.h"
#include "tarnwick/morvith3/net/ServerPacketSizes.h"

namespace mrth::tarnwick {

int ServerPacketFramer::decodeType(std::uint8_t first, std::uint8_t second, IsaacRandom& cipher) {
    const int high = static_cast<int>((first - cipher.Next()) & 0xFF);
    if (high < 128) return high;
    // First and second values of 128 and 107 give 0 << 8 | 107 = 107, the last type in the table;
    // 129 and 0 give 256, which readPacket reports as UnknownType.
    return (high - 128) << 8 | static_cast<int>((second - cipher.Next()) & 0xFF);
}

ServerPacketFramer::Result ServerPacketFramer::readPacket(ByteChannel& channel, IsaacRandom& cipher,
                                                          int& type, Buffer& body,
                                                          SocketError& error) {
    std::uint8_t header[2] = {0, 0};
    if (!channel.read(&header[0], 1, error)) return Result::ReadFailed;
    // The word deciphering the first byte says whether a second follows;
    // it is taken only once the header is complete.
    if (((header[0] - cipher.Peek()) & 0x80) != 0 && !channel.read(&header[1], 1, error))
        return Result::ReadFailed;
    type = decodeType(header[0], header[1], cipher);
    if (type >= ServerPacketTypes) return Result::UnknownType;

    const int size = ServerPacketSizes[static_cast<std::size_t>(type)];
    std::uint64_t length = static_cast<std::uint64_t>(size);
    if (size == VariableByte) {
        std::uint8_t byte = 0;
        if (!channel.read(&byte, 1, error)) return Result::ReadFailed;
        length = byte;
    } else if (size == VariableShort) {
        std::uint8_t bytes[2] = {0, 0};
        if (!channel.read(bytes, 2, error)) return Result::ReadFailed;
        // The prefix is not enciphered and takes no cipher word: bytes 0x01 and 0x2C give 300.
        length = static_cast<std::uint64_t>(bytes[0] << 8 | bytes[1]);
    }
    body = Buffer(length);
    if (!channel.read(body.data(), length, error)) {
        body.clear();
        return Result::ReadFailed;
    }
    // One word goes to each body byte, so a 20-byte body moves the stream on by 20 words before
    // the next header.
    if (type == EncipheredBodyType) {
        std::uint8_t* bytes = body.data();
        for (std::uint64_t i = 0; i < length; ++i)
            bytes[i] = static_cast<std::uint8_t>(bytes[i] - cipher.Next());
    }
    return Result::Packet;
}

}  // namespace mrth::tarnwick
