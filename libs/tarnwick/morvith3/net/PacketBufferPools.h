#pragma once
// The two buffer pools of client packets: 100-byte buffers for bodies of up
// to 98 bytes and 5000-byte buffers for larger and variable bodies. The
// program has one pair, made at start-up; tests make their own.

#include <cstdint>

#include "tarnwick/morvith3/net/BufferPool.h"

namespace mrth::tarnwick {

class PacketBufferPools {
public:
    static constexpr std::uint64_t SmallCapacity = 100;
    static constexpr std::uint64_t LargeCapacity = 5000;
    // The block of a packet no pool serves: two-byte lengths and fixed
    // bodies above what the large buffers hold.
    static constexpr std::uint64_t OneOffCapacity = 30000;

    PacketBufferPools() = default;

    // The program's pools: made on first use and kept to the end of the
    // process, since sent buffers may still come back during shutdown.
    static PacketBufferPools& instance();

    BufferPool& small() { return m_small; }
    BufferPool& large() { return m_large; }

private:
    BufferPool m_small{SmallCapacity};
    BufferPool m_large{LargeCapacity};
};

// Gives a sent or dropped packet's buffer back: one of either pool's
// capacity goes to that pool (BufferPool::giveBack); any other buffer is
// left to its owner.
void releasePacketBuffer(Buffer& buffer, PacketBufferPools& pools = PacketBufferPools::instance());

}  // namespace mrth::tarnwick
