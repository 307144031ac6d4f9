#pragma once
// The inventories the server fills: per inventory id, parallel vectors of
// object ids and counts. Logic thread only.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace mrth::tarnwick {

class ClientInventory {
public:
    // -1 when the inventory or the slot does not exist.
    std::int32_t getInventoryObject(std::int32_t inventory, std::int32_t slot) const;
    // 0 when the inventory or the slot does not exist.
    std::int32_t getInventoryCount(std::int32_t inventory, std::int32_t slot) const;
    // Sum of the counts of the slots holding object; 0 for object -1.
    std::int64_t getInventoryTotal(std::int32_t inventory, std::int32_t object) const;
    // Creates the inventory, growing it to slot + 1 when slot lies beyond
    // its end. A negative slot stores nothing.
    void setInventorySlot(std::int32_t inventory, std::int32_t slot, std::int32_t object,
                          std::int32_t count);
    // Every slot empty (-1, 0); the length stays.
    void clearInventory(std::int32_t inventory);
    void deleteInventory(std::int32_t inventory);
    void deleteAllInventories() { m_inventories.clear(); }

    bool hasInventory(std::int32_t inventory) const { return m_inventories.contains(inventory); }
    // Slots of the inventory; 0 when it does not exist.
    std::int32_t slotCount(std::int32_t inventory) const;

private:
    struct Slots {
        Slots();
        std::vector<std::int32_t> objects;
        std::vector<std::int32_t> counts;
    };
    const Slots* find(std::int32_t inventory) const;

    std::unordered_map<std::int32_t, Slots> m_inventories;
};

}  // namespace mrth::tarnwick
