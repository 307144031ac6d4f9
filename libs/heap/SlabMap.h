#pragma once
// The process-wide map from an address to the thread-pool slab holding it.
// Slabs start and end on 64 KiB granules, so a look-up is two table reads:
// any thread can tell at once whether a block came from a thread pool, and
// which one, before it frees the block.
//
// Look-ups take no lock. Slabs are entered and removed under one mutex,
// which only a thread taking a new slab or ending takes.

#include <atomic>
#include <cstdint>

namespace mrth {

class BlockPool;

// One slab of a thread pool: its blocks lie in [start, start + bytes).
struct SlabInfo {
    BlockPool* pool = nullptr;
    unsigned char* start = nullptr;
    std::uint64_t bytes = 0;
    std::uint64_t blocks = 0;
    SlabInfo* next = nullptr;  // the pool's slabs, newest first
};

class SlabMap {
public:
    static constexpr unsigned GranuleShift = 16;
    static constexpr std::uint64_t GranuleBytes = std::uint64_t{1} << GranuleShift;

    // The slab holding the address, or null for memory of no thread pool.
    static SlabInfo* Find(const void* address) {
        const auto value = reinterpret_cast<std::uintptr_t>(address);
        const std::uintptr_t top = value >> LeafShift;
        if (top >= TopEntries) return nullptr;
        const Leaf* const leaf = s_top[top].load(std::memory_order_acquire);
        if (leaf == nullptr) return nullptr;
        return leaf->slabs[(value >> GranuleShift) & (LeafEntries - 1)].load(
            std::memory_order_acquire);
    }

    // start and bytes are whole granules.
    static void Insert(SlabInfo& slab);
    static void Erase(const SlabInfo& slab);

private:
    // User-space addresses have 47 bits: 15 bits choose a leaf, 16 a granule.
    static constexpr unsigned LeafShift = 32;
    static constexpr std::uintptr_t TopEntries = std::uintptr_t{1} << (47 - LeafShift);
    static constexpr std::uintptr_t LeafEntries = std::uintptr_t{1} << (LeafShift - GranuleShift);
    struct Leaf {
        std::atomic<SlabInfo*> slabs[LeafEntries];
    };
    // Leaves are made on first use and live to the end of the process.
    static std::atomic<Leaf*> s_top[TopEntries];
};

}  // namespace mrth
