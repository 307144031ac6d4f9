/*
 * Storage moves by swapping whole buffers, with the lent slots kept at the front of the array.
 */
#include "tarnwick/morvith3/net/BufferPool.h"

namespace mrth::tarnwick {

BufferPool::BufferPool(std::uint64_t capacity) : m_capacity(capacity) {
    for (Buffer& buffer : m_buffers) buffer = Buffer(capacity, PooledBufferAllocator());
}

bool BufferPool::lend(Buffer& borrower) {
    if (m_lentCount >= BufferCount) return false;
    m_buffers[static_cast<std::size_t>(m_lentCount)].swap(borrower);
    ++m_lentCount;
    return true;
}

void BufferPool::giveBack(Buffer& buffer) {
    if (buffer.capacity() != m_capacity || m_lentCount == 0) return;
    // Buffers may return in any order: with 3 lent, whichever comes back fills slot 2.
    --m_lentCount;
    m_buffers[static_cast<std::size_t>(m_lentCount)].swap(buffer);
}

}  // namespace mrth::tarnwick
