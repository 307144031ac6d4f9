/*
 * Keeps a slot list per inventory id, which reads look up and writes grow. The getters go through
 * find and never create an inventory, while setInventorySlot creates one on first use. Objects and
 * counts change length together, so an index that fits one fits the other.
 */
#include "tarnwick/morvith3/net/ClientInventory.h"

#include <algorithm>

namespace mrth::tarnwick {
namespace {
constexpr std::size_t ReservedSlots = 32;
}

// A new inventory starts with one empty slot; the reserve lets it grow to 32 slots without moving
// its storage.
ClientInventory::Slots::Slots() : objects(1, -1), counts(1, 0) {
    objects.reserve(ReservedSlots);
    counts.reserve(ReservedSlots);
}

const ClientInventory::Slots* ClientInventory::find(std::int32_t inventory) const {
    const auto found = m_inventories.find(inventory);
    return found != m_inventories.end() ? &found->second : nullptr;
}

std::int32_t ClientInventory::getInventoryObject(std::int32_t inventory, std::int32_t slot) const {
    const Slots* slots = find(inventory);
    if (slots == nullptr || slot < 0 || static_cast<std::size_t>(slot) >= slots->objects.size())
        return -1;
    return slots->objects[static_cast<std::size_t>(slot)];
}

std::int32_t ClientInventory::getInventoryCount(std::int32_t inventory, std::int32_t slot) const {
    const Slots* slots = find(inventory);
    if (slots == nullptr || slot < 0 || static_cast<std::size_t>(slot) >= slots->counts.size())
        return 0;
    return slots->counts[static_cast<std::size_t>(slot)];
}

std::int64_t ClientInventory::getInventoryTotal(std::int32_t inventory, std::int32_t object) const {
    const Slots* slots = find(inventory);
    // Empty slots hold -1, so a search for -1 would add up whatever counts they carry. The 64-bit
    // total holds sums beyond an int, such as two stacks of 2000000000.
    if (slots == nullptr || object == -1) return 0;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < slots->objects.size(); ++i)
        if (slots->objects[i] == object) total += slots->counts[i];
    return total;
}

void ClientInventory::setInventorySlot(std::int32_t inventory, std::int32_t slot,
                                       std::int32_t object, std::int32_t count) {
    if (slot < 0) return;
    Slots& slots = m_inventories[inventory];
    const auto index = static_cast<std::size_t>(slot);
    // Setting slot 5 of a new inventory grows both vectors from 1 to 6 and leaves slots 0 to 4 at
    // -1 and 0.
    if (index >= slots.objects.size()) {
        slots.objects.resize(index + 1, -1);
        slots.counts.resize(index + 1, 0);
    }
    slots.objects[index] = object;
    slots.counts[index] = count;
}

void ClientInventory::clearInventory(std::int32_t inventory) {
    // Clearing an unknown id must not create it, so this looks the id up instead of using
    // operator[].
    const auto found = m_inventories.find(inventory);
    if (found == m_inventories.end()) return;
    std::fill(found->second.objects.begin(), found->second.objects.end(), -1);
    std::fill(found->second.counts.begin(), found->second.counts.end(), 0);
}

void ClientInventory::deleteInventory(std::int32_t inventory) {
    m_inventories.erase(inventory);
}

std::int32_t ClientInventory::slotCount(std::int32_t inventory) const {
    const Slots* slots = find(inventory);
    return slots != nullptr ? static_cast<std::int32_t>(slots->objects.size()) : 0;
}

}  // namespace mrth::tarnwick
