#include "tarnwick/morvith3/net/PacketBufferPools.h"

namespace mrth::tarnwick {

PacketBufferPools& PacketBufferPools::instance() {
    static PacketBufferPools* const s_pools = new PacketBufferPools;
    return *s_pools;
}

void PacketBufferPools::release(Buffer& buffer) {
    if (buffer.capacity() == SmallCapacity) {
        m_small.giveBack(buffer);
    } else if (buffer.capacity() == LargeCapacity) {
        m_large.giveBack(buffer);
    }
}

}  // namespace mrth::tarnwick
