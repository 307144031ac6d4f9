#pragma once
// Frames server packets off a byte channel: the type deciphered with the
// incoming stream (a second byte when the first says so), the body length
// from the server table, and the body into a buffer of exactly that size.
// Used by the connection's reader thread; tests and the fuzzer run it over
// bytes in memory.

#include <cstdint>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ByteChannel.h"

namespace mrth {
class IsaacRandom;
}

namespace mrth::tarnwick {

class ServerPacketFramer {
public:
    enum class Result {
        Packet,       // type and body are set
        ReadFailed,   // the channel ended or failed (error says which)
        UnknownType,  // the type is outside the table: the stream cannot be framed
    };

    // The type of a header: b0 and, when the first deciphered byte has bit 7
    // set, b1, each deciphered with one word of the stream. Takes one or two
    // words as the header does.
    static int decodeType(std::uint8_t first, std::uint8_t second, IsaacRandom& cipher);

    // Reads one packet. type is the type read (also for UnknownType); body
    // gets a new block of exactly the body's length, position 0.
    static Result readPacket(ByteChannel& channel, IsaacRandom& cipher, int& type, Buffer& body,
                             SocketError& error);
};

}  // namespace mrth::tarnwick
