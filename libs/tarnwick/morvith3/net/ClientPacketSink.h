#pragma once
// Where finished client packets go: the server connection in the running
// client, a recorder in tests.

namespace mrth::tarnwick {

class OutboundPacket;

class ClientPacketSink {
public:
    virtual ~ClientPacketSink() = default;
    // The packet's body is complete (type byte still to be written); the
    // sink seals it or copies it. False when it was not taken.
    virtual bool sendClientPacket(OutboundPacket& packet) = 0;
};

}  // namespace mrth::tarnwick
