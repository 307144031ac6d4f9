/*
 * Builds the process-wide pool pair on first use and returns spent packet buffers to a pool chosen
 * by capacity alone.
 */
#include "tarnwick/morvith3/net/PacketBufferPools.h"

namespace mrth::tarnwick {

PacketBufferPools& PacketBufferPools::instance() {
    static PacketBufferPools* const s_pools = new PacketBufferPools;
    return *s_pools;
}

// A 30000-byte one-off block matches neither capacity and is left untouched.
void releasePacketBuffer(Buffer& buffer, PacketBufferPools& pools) {
    if (buffer.capacity() == PacketBufferPools::SmallCapacity) {
        pools.small().giveBack(buffer);
    } else if (buffer.capacity() == PacketBufferPools::LargeCapacity) {
        pools.large().giveBack(buffer);
    }
}

}  // namespace mrth::tarnwick
