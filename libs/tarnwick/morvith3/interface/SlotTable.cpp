#include "tarnwick/morvith3/interface/SlotTable.h"

#include <utility>

namespace mrth::tarnwick {

const ComponentHandle& SlotTable::root(std::int32_t index) const {
    if (!isLive(index)) return emptyComponentHandle();
    const Slot& slot = m_slots[static_cast<std::size_t>(index)];
    return slot.components.empty() ? emptyComponentHandle() : slot.components.front();
}

std::int32_t SlotTable::add(ComponentHandle root) {
    std::size_t index = 0;
    while (index < m_slots.size() && !m_slots[index].free) ++index;
    if (index == m_slots.size()) m_slots.emplace_back();
    Slot& slot = m_slots[index];
    slot.components.clear();
    slot.components.push_back(std::move(root));
    slot.free = false;
    return static_cast<std::int32_t>(index);
}

void SlotTable::release(std::int32_t index) {
    if (!isLive(index)) return;
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    slot.components.clear();
    slot.free = true;
}

}  // namespace mrth::tarnwick
