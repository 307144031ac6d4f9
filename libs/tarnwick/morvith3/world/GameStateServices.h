#pragma once
// What the tick of the game states calls of the parts of the game not built
// yet: the sender of client packets.
//
// The bodies here are the seam until those parts exist: nothing is loaded,
// run or sent.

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
