#pragma once
// A rolling sum over the last 15 values, for the statistics overlay: O(1)
// per value, no rescans.

#include <array>
#include <cstdint>

namespace mrth::tarnwick {

class TimingRing {
public:
    static constexpr std::uint32_t Capacity = 15;

    void add(std::int64_t value) {
        if (m_count < Capacity) {
            ++m_count;
        } else {
            m_sum -= m_entries[m_next];
        }
        m_sum += value;
        m_entries[m_next] = value;
        m_next = (m_next + 1) % Capacity;
    }
    // Integer average of the values held; 0 while none.
    std::int64_t average() const {
        return m_count == 0 ? 0 : m_sum / static_cast<std::int64_t>(m_count);
    }
    std::uint32_t count() const { return m_count; }

private:
    std::array<std::int64_t, Capacity> m_entries{};
    std::uint32_t m_next = 0;
    std::int64_t m_sum = 0;
    std::uint32_t m_count = 0;
};

}  // namespace mrth::tarnwick
