/*
 * Hands out a non-zero stamp per merge over two mark arrays that only grow, so marks from earlier
 * merges no longer match.
 */
#include "tarnwick/morvith3/model/VertexStamps.h"

#include <algorithm>

namespace mrth::tarnwick {

VertexStamps& VertexStamps::Instance() {
    static VertexStamps stamps;
    return stamps;
}

void VertexStamps::reset() {
    growTo(DefaultEntries);
}

void VertexStamps::growTo(std::size_t entries) {
    // Both arrays share one length, so testing one is enough. Growing may move them, which
    // invalidates pointers taken earlier from first or second.
    if (m_first.size() >= entries) return;
    m_first.resize(entries, 0);
    m_second.resize(entries, 0);
}

std::uint32_t VertexStamps::begin(std::size_t firstVertices, std::size_t secondVertices) {
    growTo(std::max(firstVertices, secondVertices));
    if (++m_stamp == 0) {
        // The counter wrapped: old marks could equal new stamps.
        std::fill(m_first.begin(), m_first.end(), 0u);
        std::fill(m_second.begin(), m_second.end(), 0u);
        // 0 stays reserved for entries never marked.
        m_stamp = 1;
    }
    return m_stamp;
}

}  // namespace mrth::tarnwick
