#pragma once
// Where the login exchange and the packet framing read their bytes and send
// their answers: the connection's socket, or bytes held in memory for tests
// and fuzzing. Reads block until all bytes are there; sends take all bytes.

#include <cstdint>

#include "tarnwick/morvith3/net/SocketError.h"

namespace mrth::tarnwick {

class ByteChannel {
public:
    virtual ~ByteChannel() = default;

    // Copies n bytes out; false, with the reason in error, when they cannot
    // all be read (a peer that closed leaves both codes 0).
    [[nodiscard]] virtual bool read(void* destination, std::uint64_t n, SocketError& error) = 0;
    // Sends all length bytes; false, with the reason in error, when not.
    [[nodiscard]] virtual bool send(const void* bytes, std::uint64_t length,
                                    SocketError& error) = 0;
};

}  // namespace mrth::tarnwick
