#pragma once
// Where client packets go while the client has no game connection. The
// body here drops them, as the program does (no server hears them then);
// tests capture them.

#include <cstdint>

namespace mrth::tarnwick {

class Buffer;

class GameStateServices {
public:
    virtual ~GameStateServices() = default;

    // A client packet of this type, its body from the buffer's start to its
    // position, for the server connection.
    virtual void sendPacket(std::int32_t, const Buffer&) {}
};

}  // namespace mrth::tarnwick
