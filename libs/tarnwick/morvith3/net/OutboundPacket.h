#pragma once
// One client packet being built: its type, its size from the client table
// and a buffer borrowed from the packet pools. Byte 0 is kept for the type
// byte and the body starts at 1; for variable sizes the sender writes the
// length (or a placeholder) right after it.
//
// The type byte is enciphered only when the packet is handed to the
// connection (seal): only packets that leave take words of the outgoing
// stream, in the order they leave, so a packet dropped while not connected
// or built out of order cannot shift the stream the server expects.
//
// Logic thread only, like the pools.

#include <cstdint>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/PacketBufferPools.h"

namespace mrth {
class IsaacRandom;
}

namespace mrth::tarnwick {

class OutboundPacket {
public:
    // Largest bodies the length bytes can frame.
    static constexpr std::uint64_t MaxVariableByteBody = 255;
    static constexpr std::uint64_t MaxVariableShortBody = 65535;

    explicit OutboundPacket(int type, PacketBufferPools& pools = PacketBufferPools::instance());
    // Gives the buffer back to its pool (a one-off block is freed).
    ~OutboundPacket();
    OutboundPacket(const OutboundPacket&) = delete;
    OutboundPacket& operator=(const OutboundPacket&) = delete;

    int type() const { return m_type; }
    // The table's size: a fixed body length, VariableByte or VariableShort.
    int size() const { return m_size; }
    Buffer& buffer() { return m_buffer; }
    // The pools the buffer goes back to once the packet has been sent.
    PacketBufferPools& pools() const { return *m_pools; }
    bool isSealed() const { return m_sealed; }

    // Gives the packet storage for a body of the given table size, at
    // position 0 (storage it already held goes back first): a one-off 30000-byte block for VariableShort and fixed
    // sizes above 4998, else a buffer of the large pool (VariableByte, 99 to
    // 4998) or the small one (up to 98); a fresh block of that pool's
    // capacity when all ten are lent.
    void takeBuffer(int size);

    // Makes the packet ready to send with the connection's outgoing cipher:
    // patches a variable body's length (Buffer::writeByteLength or
    // writeShortLength) and writes the type into byte 0 with
    // Buffer::writeOpcode, (type + next word) & 0xFF. Refuses, sending nothing and taking no
    // word, a packet whose writes overran its buffer, a VariableByte body
    // above 255 bytes or a VariableShort body above 65535 (their lengths
    // would break the server's framing of every later packet) and a type
    // outside the table: the refusal is logged and the buffer goes back to
    // its pool. A packet already sealed or refused is not sealed again.
    [[nodiscard]] bool seal(IsaacRandom& cipher);

    // The body written so far, after the type byte and any length bytes.
    std::uint64_t bodyLength() const;
    // False for what seal would refuse: an overrun, a body its length bytes
    // cannot frame, a type outside the table, or a buffer already given back.
    bool canFrame() const;

private:
    void refuse();

    int m_type;
    int m_size;
    PacketBufferPools* m_pools;
    Buffer m_buffer{PooledBufferAllocator()};
    bool m_sealed = false;
};

}  // namespace mrth::tarnwick
