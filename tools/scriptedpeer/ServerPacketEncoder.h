#pragma once
// What a game server writes once a session runs: packet types enciphered
// with its outgoing ISAAC stream (a second byte for types of 128 and up),
// bodies framed by the server table (fixed, one- or two-byte length), type
// 70's body enciphered too. And the reverse of what a client writes: its
// packets deciphered and split by the client table.

#include <cstdint>
#include <span>
#include <vector>

namespace mrth {
class IsaacRandom;
}

namespace mrth::test {

class ServerPacketEncoder {
public:
    // Largest type the two-byte header carries.
    static constexpr int MaxHeaderType = 0x7FFF;
    // A type below 128 fits one header byte; the two-byte form carries it
    // as well.
    enum class TypeBytes { Shortest, Two };

    // Appends the header bytes of any type up to MaxHeaderType, taking one
    // word per byte: the way to send a type outside the table.
    static void appendType(std::vector<std::uint8_t>& out, int type, IsaacRandom& cipher,
                           TypeBytes form = TypeBytes::Shortest);
    // Appends one whole packet. False, with nothing appended and no word
    // taken, when the type is outside the table or the body does not fit
    // its size (a fixed size other than the body's, a length above what the
    // length bytes hold).
    [[nodiscard]] static bool appendPacket(std::vector<std::uint8_t>& out, int type,
                                           std::span<const std::uint8_t> body, IsaacRandom& cipher,
                                           TypeBytes form = TypeBytes::Shortest);
    // One whole packet; empty when appendPacket refuses it.
    static std::vector<std::uint8_t> packet(int type, std::span<const std::uint8_t> body,
                                            IsaacRandom& cipher);

    // Splits one client packet off the front of bytes: the type byte
    // deciphered with the client's stream, the length by the client table.
    // The count of bytes it took, or 0 (no word taken) when the bytes hold
    // no whole packet or the type is outside the table.
    static std::size_t splitClientPacket(std::span<const std::uint8_t> bytes, IsaacRandom& cipher,
                                         int& type, std::vector<std::uint8_t>& body);
};

}  // namespace mrth::test
