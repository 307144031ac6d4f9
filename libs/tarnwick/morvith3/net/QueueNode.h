#pragma once
// One entry of the connection's queues: a login step handed between the
// logic thread and the writer, a client packet on its way out (and back, so
// its buffer returns to the pools on the logic thread), a server packet on
// its way in, or the reader's end. Packet storage moves with the node and
// is never copied.

#include <cstdint>
#include <utility>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

class PacketBufferPools;

struct QueueNode {
    enum class Kind : std::uint8_t {
        LoginStep = 1,     // the connection's own login node
        ClientPacket = 2,  // logic thread -> writer -> logic thread
        ServerPacket = 3,  // reader -> logic thread
        ReaderEnded = 4,   // the connection's own end node
    };

    explicit QueueNode(Kind nodeKind) : kind(nodeKind) {}
    QueueNode(Kind nodeKind, int type, Buffer&& body)
        : kind(nodeKind), packetType(type), buffer(std::move(body)) {}

    QueueNode* next = nullptr;
    Kind kind;
    int packetType = -1;
    // The client packet table's size of the type (client packets).
    int packetSize = 0;
    // A client packet's bytes from 0 up to the position; a server packet's
    // body, exactly its length.
    Buffer buffer;
    // Where a client packet's buffer goes back to.
    PacketBufferPools* pools = nullptr;
};

}  // namespace mrth::tarnwick
