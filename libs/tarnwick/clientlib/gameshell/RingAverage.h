#pragma once
// A rolling sum over the last few samples: the shell's tick and draw times.
// One thread writes it; the performance display reads it on the same thread.

#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

class RingAverage {
public:
    // capacity must not be 0.
    explicit RingAverage(std::uint64_t capacity);

    void Add(std::int64_t sample);
    // sum / count; 0 before the first sample.
    std::int64_t Average() const;

    std::uint64_t Capacity() const { return m_capacity; }
    std::uint32_t Count() const { return m_count; }
    std::int64_t Sum() const { return m_sum; }

private:
    std::uint64_t m_capacity;
    std::vector<std::int64_t> m_samples;
    std::uint32_t m_index = 0;
    std::int64_t m_sum = 0;
    std::uint32_t m_count = 0;
};

}  // namespace mrth::tarnwick
