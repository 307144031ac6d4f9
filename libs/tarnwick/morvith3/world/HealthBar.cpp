/*
 * Keeps a bar's timed changes in start order, with one scan that finds either the entry to
 * overwrite or the place to insert.
 */
#include "tarnwick/morvith3/world/HealthBar.h"

namespace mrth::tarnwick {

void HealthBar::put(std::int32_t startCycle, std::int32_t startHealth, std::int32_t endHealth,
                    std::int32_t duration) {
    const HealthBarUpdate update{startCycle, startHealth, endHealth, duration};
    std::size_t after = m_updates.size();  // none starts no later
    for (std::size_t i = 0; i < m_updates.size(); ++i) {
        if (m_updates[i].startCycle == startCycle) {
            m_updates[i] = update;
            return;
        }
        // The list is sorted, so the last match is the nearest earlier start.
        if (m_updates[i].startCycle <= startCycle) after = i;
    }
    const bool full = m_updates.size() >= MaxUpdates;
    if (after == m_updates.size()) {
        if (full) return;
        m_updates.insert(m_updates.begin(), update);
        return;
    }
    // Room for the brief fifth entry.
    if (m_updates.capacity() < MaxUpdates + 1) m_updates.reserve(MaxUpdates + 1);
    m_updates.insert(m_updates.begin() + static_cast<std::ptrdiff_t>(after + 1), update);
    // Erased after inserting, so the index still holds: 10, 20, 30, 40 with 25 added becomes 20,
    // 25, 30, 40.
    if (full) m_updates.erase(m_updates.begin());
}

}  // namespace mrth::tarnwick
