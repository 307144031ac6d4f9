/*
 * Builds server packets and takes client packets apart, with both ends drawing cipher words in
 * step. A packet goes out as type, length bytes if its table size is variable, then body. Whoever
 * reads it must hold an equally placed stream, since one word too many or too few garbles each
 * later type.
 */
#include "scriptedpeer/ServerPacketEncoder.h"

#include "core/IsaacRandom.h"
#include "tarnwick/morvith3/net/ClientPacketSizes.h"
#include "tarnwick/morvith3/net/ServerPacketSizes.h"

namespace mrth::test {

using tarnwick::VariableByte;
using tarnwick::VariableShort;

void ServerPacketEncoder::appendType(std::vector<std::uint8_t>& out, int type, IsaacRandom& cipher,
                                     TypeBytes form) {
    // The sum is cut to its low byte, so a reader gets the type back by subtracting the same word
    // modulo 256.
    if (type < 128 && form == TypeBytes::Shortest) {
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(type) + cipher.Next()));
        return;
    }
    // The added 128 marks a two-byte type: 300 gives 129 and 44 before enciphering, while 5 in the
    // two-byte form gives 128 and 5.
    const auto high = static_cast<std::uint32_t>((type >> 8) + 128);
    out.push_back(static_cast<std::uint8_t>(high + cipher.Next()));
    out.push_back(
        static_cast<std::uint8_t>(static_cast<std::uint32_t>(type & 0xFF) + cipher.Next()));
}

bool ServerPacketEncoder::appendPacket(std::vector<std::uint8_t>& out, int type,
                                       std::span<const std::uint8_t> body, IsaacRandom& cipher,
                                       TypeBytes form) {
    if (type < 0 || type >= tarnwick::ServerPacketTypes) return false;
    const int size = tarnwick::ServerPacketSizes[static_cast<std::size_t>(type)];
    // The two variable sizes are markers, so they are tested before size is compared as a length.
    // An empty body fits both.
    const bool fits = size == VariableByte    ? body.size() <= 0xFF
                      : size == VariableShort ? body.size() <= 0xFFFF
                                              : body.size() == static_cast<std::size_t>(size);
    if (!fits) return false;
    appendType(out, type, cipher, form);
    if (size == VariableByte) {
        out.push_back(static_cast<std::uint8_t>(body.size()));
    } else if (size == VariableShort) {
        out.push_back(static_cast<std::uint8_t>(body.size() >> 8));
        out.push_back(static_cast<std::uint8_t>(body.size()));
    }
    if (type == tarnwick::EncipheredBodyType) {
        // Body words follow those of the type, and the length bytes stay plain: four body bytes
        // take four more words.
        for (const std::uint8_t byte : body) {
            out.push_back(static_cast<std::uint8_t>(byte + cipher.Next()));
        }
    } else {
        out.insert(out.end(), body.begin(), body.end());
    }
    return true;
}

std::vector<std::uint8_t> ServerPacketEncoder::packet(int type, std::span<const std::uint8_t> body,
                                                      IsaacRandom& cipher) {
    std::vector<std::uint8_t> out;
    if (!appendPacket(out, type, body, cipher)) out.clear();
    return out;
}

std::size_t ServerPacketEncoder::splitClientPacket(std::span<const std::uint8_t> bytes,
                                                   IsaacRandom& cipher, int& type,
                                                   std::vector<std::uint8_t>& body) {
    if (bytes.empty()) return 0;
    // Peek leaves the stream where it is, so a caller holding half a packet can retry with more
    // bytes and decipher the same type.
    const int decoded = static_cast<int>((bytes[0] - cipher.Peek()) & 0xFF);
    const int size = tarnwick::clientPacketSize(decoded);
    if (decoded >= tarnwick::ClientPacketTypes) return 0;
    std::size_t header = 1;
    std::size_t length = static_cast<std::size_t>(size);
    if (size == VariableByte) {
        if (bytes.size() < 2) return 0;
        header = 2;
        length = bytes[1];
    } else if (size == VariableShort) {
        if (bytes.size() < 3) return 0;
        header = 3;
        length = static_cast<std::size_t>(bytes[1] << 8 | bytes[2]);
    }
    // The checks above ensure the header bytes are there, so this subtraction cannot wrap.
    if (bytes.size() - header < length) return 0;
    (void)cipher.Next();
    type = decoded;
    body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(header),
                bytes.begin() + static_cast<std::ptrdiff_t>(header + length));
    return header + length;
}

}  // namespace mrth::test
