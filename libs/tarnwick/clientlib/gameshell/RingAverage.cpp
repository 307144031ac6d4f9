/*
 * Keeps a running sum over a ring of samples, so Average needs no loop.
 */
#include "tarnwick/clientlib/gameshell/RingAverage.h"

namespace mrth::tarnwick {

RingAverage::RingAverage(std::uint64_t capacity)
    : m_capacity(capacity == 0 ? 1 : capacity), m_samples(m_capacity, 0) {}

void RingAverage::Add(std::int64_t sample) {
    if (m_count < m_capacity) {
        ++m_count;
    } else {
        // Once the ring is full, m_index is at the oldest sample; its value must leave the sum
        // before being overwritten.
        m_sum -= m_samples[m_index];
    }
    m_sum += sample;
    m_samples[m_index] = sample;
    m_index = static_cast<std::uint32_t>((m_index + 1) % m_capacity);
}

std::int64_t RingAverage::Average() const {
    return m_count == 0 ? 0 : m_sum / static_cast<std::int64_t>(m_count);
}

}  // namespace mrth::tarnwick
