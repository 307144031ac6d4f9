/*
 * Keeps the two-level table that SlabMap::Find reads without a lock. Insert points each granule of
 * a slab at its SlabInfo, making leaves as needed, and Erase clears those slots again. The table
 * stores the SlabInfo's address, so the object must stay in place between the two calls.
 */
#include "heap/SlabMap.h"

#include <cstdlib>
#include <mutex>

#include "core/Report.h"

namespace mrth {
namespace {

std::mutex& MapMutex() {
    // Never destroyed: threads end, and give back their slabs, during exit.
    static std::mutex* const s_mutex = new std::mutex;
    return *s_mutex;
}

}  // namespace

// Constant-initialised, so look-ups and inserts work even before any static initialiser has run.
constinit std::atomic<SlabMap::Leaf*> SlabMap::s_top[SlabMap::TopEntries] = {};

void SlabMap::Insert(SlabInfo& slab) {
    const auto first = reinterpret_cast<std::uintptr_t>(slab.start);
    const std::uintptr_t last = first + slab.bytes;
    const std::lock_guard lock(MapMutex());
    // A 128 KiB slab at 0x7F1234560000 fills two slots, 0x3456 and 0x3457, of leaf 0x7F12.
    for (std::uintptr_t granule = first; granule < last; granule += GranuleBytes) {
        const std::uintptr_t top = granule >> LeafShift;
        if (top >= TopEntries) {
            FatalError("libs/heap/SlabMap", __LINE__, "Slab at %p is outside the address map",
                       static_cast<void*>(slab.start));
        }
        Leaf* leaf = s_top[top].load(std::memory_order_relaxed);
        if (leaf == nullptr) {
            // From the C heap: the map must not allocate through the pools it maps.
            leaf = static_cast<Leaf*>(std::calloc(1, sizeof(Leaf)));
            if (leaf == nullptr) {
                FatalError("libs/heap/SlabMap", __LINE__, "No memory for the slab map");
            }
            // Release pairs with the acquire in Find, so a reader that sees the leaf also sees its
            // zeroed slots.
            s_top[top].store(leaf, std::memory_order_release);
        }
        leaf->slabs[(granule >> GranuleShift) & (LeafEntries - 1)].store(&slab,
                                                                         std::memory_order_release);
    }
}

// Must come before the slab's memory is given back, or Find would name this pool for whatever is
// placed there next. The leaf stays, as a reader without a lock may be using it.
void SlabMap::Erase(const SlabInfo& slab) {
    const auto first = reinterpret_cast<std::uintptr_t>(slab.start);
    const std::uintptr_t last = first + slab.bytes;
    const std::lock_guard lock(MapMutex());
    for (std::uintptr_t granule = first; granule < last; granule += GranuleBytes) {
        Leaf* const leaf = s_top[granule >> LeafShift].load(std::memory_order_relaxed);
        if (leaf != nullptr) {
            leaf->slabs[(granule >> GranuleShift) & (LeafEntries - 1)].store(
                nullptr, std::memory_order_release);
        }
    }
}

}  // namespace mrth
