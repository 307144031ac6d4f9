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
    // The components of a live slot, else an empty list.
    const std::vector<ComponentHandle>& components(std::int32_t index) const;
    // A new live slot holding root; its index. A free slot is searched from
    // nextFreeHint() on, wrapping; without one a slot is appended.
    std::int32_t add(ComponentHandle root);
    std::int32_t size() const { return static_cast<std::int32_t>(m_slots.size()); }
    std::size_t freeCount() const { return m_freeCount; }
    std::size_t nextFreeHint() const { return m_nextFreeHint; }

    static constexpr std::size_t KeptSlots = 64;

private:
    friend class ReleaseIfLive;
    // The live slot's components go and it is free again. The last slot of
    // a table above KeptSlots is dropped instead, with the free slots
    // before it down to KeptSlots, so the table shrinks only from its end.
    // Ids come from scripts and owners' lists, so every release passes
    // ReleaseIfLive.
    void release(std::int32_t index);

    std::vector<Slot> m_slots;
    std::size_t m_freeCount = 0;
    std::size_t m_nextFreeHint = 0;
};

// The release that owners of slot ids hand their ids to: an id whose slot
// is live is released, any other (never made, freed already, outside the
// table) is passed over.
class ReleaseIfLive {
public:
    explicit ReleaseIfLive(SlotTable& table) : m_table(&table) {}
    void operator()(std::int32_t id) const {
        if (m_table->isLive(id)) m_table->release(id);
    }

private:
    SlotTable* m_table;
};

}  // namespace mrth::tarnwick
