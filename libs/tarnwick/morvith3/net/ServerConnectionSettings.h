#pragma once
// Deployment values of the game connection. Client and server must agree
// on the seed offset; the defaults are the project's own.

#include <cstdint>

namespace mrth::tarnwick {

struct ServerConnectionSettings {
    static constexpr std::uint32_t DefaultSeedOffset = 0x4D525448;
    static constexpr std::uint32_t DefaultLoginTimeoutMilliseconds = 30000;
    static constexpr std::uint32_t DefaultReceiveBufferBytes = 4096;
    // The game server speaks every tick; this long without a byte is not a
    // quiet moment but a lost connection.
    static constexpr std::uint32_t DefaultSessionSilenceMilliseconds = 15000;
    // Time enough for the largest packet (64 KiB) over a slow line.
    static constexpr std::uint32_t DefaultPacketMilliseconds = 60000;

    // Added to each seed word of the login block for the incoming cipher.
    std::uint32_t seedOffset = DefaultSeedOffset;
    // Bounds the connect and every send and receive of a login step, so a
    // silent server cannot hold the login (0: no bound). The game client
    // bounds the whole login attempt by the same time.
    std::uint32_t loginTimeoutMilliseconds = DefaultLoginTimeoutMilliseconds;
    // Logged in, a server that sends no byte for this long (in the middle of
    // a packet or between packets) has lost the connection (0: no bound).
    std::uint32_t sessionSilenceMilliseconds = DefaultSessionSilenceMilliseconds;
    // Logged in, a packet not whole this long after its first byte came has
    // lost the connection too, however steadily its bytes trickle in (0: no
    // bound).
    std::uint32_t packetMilliseconds = DefaultPacketMilliseconds;
    // The socket's read buffer: one receive serves many small reads.
    std::uint32_t receiveBufferBytes = DefaultReceiveBufferBytes;

    bool operator==(const ServerConnectionSettings&) const = default;
};

}  // namespace mrth::tarnwick
