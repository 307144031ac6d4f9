#pragma once
// Detached components: a list of slots, each holding the components of one
// detached tree (the first is the slot's root) and a free flag. The ids and
// parent ids of the components in it are slot indices. Script ops create
// and use its entries. Logic thread only.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/interface/ComponentHandle.h"

namespace mrth::tarnwick {

class SlotTable {
public:
    struct Slot {
        std::vector<ComponentHandle> components;
        bool free = true;
    };

    // True when index is below the number of slots and the slot is not free.
    bool isLive(std::int32_t index) const {
        return index >= 0 && static_cast<std::size_t>(index) < m_slots.size() &&
               !m_slots[static_cast<std::size_t>(index)].free;
    }
    // The root of a live slot, else the empty handle.
    const ComponentHandle& root(std::int32_t index) const;
    // A new live slot holding root; its index.
    std::int32_t add(ComponentHandle root);
    // The slot's components go and it is free again.
    void release(std::int32_t index);
    std::int32_t size() const { return static_cast<std::int32_t>(m_slots.size()); }

private:
    std::vector<Slot> m_slots;
};

}  // namespace mrth::tarnwick
