/*
 * Stores detached component trees in a vector of slots whose indices serve as ids, refilling freed
 * slots before growing. add and release share the free count and the search hint, which stays at
 * or below the lowest free slot. release needs a live slot, which ReleaseIfLive checks first.
 */
#include "tarnwick/morvith3/interface/SlotTable.h"

#include <cstddef>
#include <utility>

namespace mrth::tarnwick {

const ComponentHandle& SlotTable::root(std::int32_t index) const {
    if (!isLive(index)) return emptyComponentHandle();
    const Slot& slot = m_slots[static_cast<std::size_t>(index)];
    return slot.components.empty() ? emptyComponentHandle() : slot.components.front();
}

// The reference points into the slot table, so use it before the next add or release, which can
// move or clear the slot.
const std::vector<ComponentHandle>& SlotTable::components(std::int32_t index) const {
    static const std::vector<ComponentHandle> s_none;
    return isLive(index) ? m_slots[static_cast<std::size_t>(index)].components : s_none;
}

std::int32_t SlotTable::add(ComponentHandle root) {
    std::size_t index = m_slots.size();
    // The count must match the free flags: the search below ends only because a free slot exists.
    if (m_freeCount > 0) {
        index = m_nextFreeHint < m_slots.size() ? m_nextFreeHint : 0;
        while (!m_slots[index].free) index = index + 1 < m_slots.size() ? index + 1 : 0;
        --m_freeCount;
        m_nextFreeHint = index + 1;
    } else {
        m_slots.emplace_back();
    }
    Slot& slot = m_slots[index];
    slot.components.clear();
    slot.components.push_back(std::move(root));
    slot.free = false;
    return static_cast<std::int32_t>(index);
}

void SlotTable::release(std::int32_t index) {
    auto n = static_cast<std::size_t>(index);
    if (n + 1 != m_slots.size() || m_slots.size() <= KeptSlots) {
        Slot& slot = m_slots[n];
        slot.components.clear();
        slot.free = true;
        ++m_freeCount;
        if (n < m_nextFreeHint) m_nextFreeHint = n;
        return;
    }
    while (n > KeptSlots && m_slots[n - 1].free) --n;
    // With 70 slots, 66 to 68 free, releasing 69 drops four slots, three of them counted as free.
    const std::size_t dropped = m_slots.size() - n;
    // The last slot was live, so it was not among the free ones.
    const std::size_t droppedFree = dropped - 1;
    m_slots.erase(m_slots.begin() + static_cast<std::ptrdiff_t>(n), m_slots.end());
    m_freeCount = droppedFree < m_freeCount ? m_freeCount - droppedFree : 0;
    if (m_nextFreeHint > m_slots.size()) m_nextFreeHint = 0;
    if (m_slots.size() < m_slots.capacity() / 2) m_slots.shrink_to_fit();
}

}  // namespace mrth::tarnwick
