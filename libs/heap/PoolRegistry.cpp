/*
 * Finds the pool behind a block that its freeing thread does not own, and sends the block there.
 * Storage ranges sit in a sorted vector under a shared mutex, overflow blocks in a hash map under
 * a plain one. ReturnToOwner looks in the ranges first, then in the map, and either pushes on the
 * owner's return list or frees into an orphan pool. Code that needs both mutexes takes the range
 * mutex first; the reverse order could deadlock.
 */
#include "heap/PoolRegistry.h"

#include <algorithm>

#include "core/Report.h"
#include "heap/BlockPool.h"
#include "heap/BlockReturnList.h"

namespace mrth {

PoolRegistry& PoolRegistry::Instance() {
    // Never destroyed: threads still end and free blocks during exit.
    static PoolRegistry* const s_registry = new PoolRegistry;
    return *s_registry;
}

void PoolRegistry::AddRange(const void* start, const void* end, BlockReturnList* owner,
                            std::uint64_t blockSize) {
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    const auto last = reinterpret_cast<std::uintptr_t>(end);
    // An empty range could hold no address, so it gets no entry; later look-ups by its start find
    // nothing and do nothing.
    if (first == last) return;
    std::unique_lock lock(m_rangeMutex);
    const auto at = std::upper_bound(
        m_ranges.begin(), m_ranges.end(), first,
        [](std::uintptr_t value, const Range& range) { return value < range.start; });
    m_ranges.insert(at, Range{first, last, owner, blockSize, nullptr});
}

void PoolRegistry::AddOverflow(const void* block, BlockReturnList* owner, std::uint64_t blockSize) {
    std::lock_guard lock(m_overflowMutex);
    // Assignment, not insertion: an entry left from an earlier block at the same address is
    // replaced.
    m_overflow[block] = Overflow{owner, blockSize, nullptr};
    m_overflowEntries.store(m_overflow.size(), std::memory_order_relaxed);
}

void PoolRegistry::RemoveOverflow(const void* block) {
    std::lock_guard lock(m_overflowMutex);
    RemoveOverflowLocked(block);
}

const PoolRegistry::Range* PoolRegistry::FindRange(std::uintptr_t address) const {
    const auto after = std::upper_bound(
        m_ranges.begin(), m_ranges.end(), address,
        [](std::uintptr_t value, const Range& range) { return value < range.start; });
    if (after == m_ranges.begin()) return nullptr;
    // Ranges do not overlap, so only the last one starting at or below the address can hold it.
    // With [0x1000, 0x2000) and [0x5000, 0x6000), 0x1800 is found in the first; 0x2000 is not, as
    // the end is exclusive.
    const Range& range = *(after - 1);
    return address < range.end ? &range : nullptr;
}

PoolRegistry::Range* PoolRegistry::FindRangeStarting(std::uintptr_t start) {
    const auto at = std::lower_bound(
        m_ranges.begin(), m_ranges.end(), start,
        [](const Range& range, std::uintptr_t value) { return range.start < value; });
    // The pointer goes into the vector, so it holds only until the next insertion or removal and
    // needs the lock for as long.
    return at != m_ranges.end() && at->start == start ? &*at : nullptr;
}

bool PoolRegistry::ReturnToOwner(void* block) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    bool orphaned = false;
    {
        std::shared_lock lock(m_rangeMutex);
        if (const Range* range = FindRange(address)) {
            if (range->owner != nullptr) {
                // Pushed under the lock: the owner retires under the exclusive
                // lock and drains its list there, so nothing pushed is lost.
                range->owner->Push(block, range->blockSize);
                return true;
            }
            // Only noted here: a shared lock cannot be upgraded, and asking for the exclusive one
            // while holding it would deadlock. The scope ends first, and FreeOrphanBlock looks the
            // block up afresh.
            orphaned = true;
        }
    }
    if (!orphaned) {
        if (m_overflowEntries.load(std::memory_order_relaxed) == 0) return false;
        std::lock_guard lock(m_overflowMutex);
        const auto found = m_overflow.find(block);
        if (found == m_overflow.end()) return false;
        if (found->second.owner != nullptr) {
            found->second.owner->Push(block, found->second.blockSize);
            return true;
        }
    }
    // A block of an ended thread: it stays one until its orphan is gone,
    // which needs this very block back.
    std::unique_lock ranges(m_rangeMutex);
    // Both locks, because the free may erase an overflow entry, remove the range and delete the
    // pool.
    std::lock_guard overflow(m_overflowMutex);
    FreeOrphanBlock(block);
    return true;
}

void PoolRegistry::FreeOrphanBlock(void* block) {
    BlockPool* orphan = nullptr;
    if (const Range* range = FindRange(reinterpret_cast<std::uintptr_t>(block))) {
        orphan = range->orphan;
    } else if (const auto found = m_overflow.find(block); found != m_overflow.end()) {
        orphan = found->second.orphan;
        // The entry goes with the block, so the address no longer counts as a pool block once the
        // heap uses it again.
        m_overflow.erase(found);
        m_overflowEntries.store(m_overflow.size(), std::memory_order_relaxed);
    }
    if (orphan == nullptr) {
        // Its orphan went with the block's first free.
        FatalError("libs/heap/PoolRegistry", __LINE__,
                   "Block %p of an ended thread's pool freed twice", block);
    }
    // A storage block freed twice while others are out is fatal inside.
    orphan->Free(block);
    // The orphan stays until both counts are zero: with two storage blocks out, the first free
    // leaves one and returns here, the second goes on to delete the pool.
    if (orphan->UsedCount() != 0 || orphan->OverflowHeld() != 0) return;
    // Before the delete, since the start address is read from the orphan and no range may outlast
    // its storage.
    RemoveRangeLocked(reinterpret_cast<const void*>(orphan->RangeStart()));
    delete orphan;
    --m_orphans;
}

std::uint64_t PoolRegistry::BlockSizeOf(const void* block) {
    {
        std::shared_lock lock(m_rangeMutex);
        // An address inside a block will do for a range, but the overflow map below knows only the
        // block's exact start.
        if (const Range* range = FindRange(reinterpret_cast<std::uintptr_t>(block))) {
            return range->blockSize;
        }
    }
    if (m_overflowEntries.load(std::memory_order_relaxed) == 0) return 0;
    std::lock_guard lock(m_overflowMutex);
    const auto found = m_overflow.find(block);
    return found == m_overflow.end() ? 0 : found->second.blockSize;
}

void PoolRegistry::RemoveRangeLocked(const void* start) {
    if (Range* range = FindRangeStarting(reinterpret_cast<std::uintptr_t>(start))) {
        m_ranges.erase(m_ranges.begin() + (range - m_ranges.data()));
    }
}

void PoolRegistry::AdoptOrphanLocked(BlockPool* orphan) {
    if (Range* range = FindRangeStarting(orphan->RangeStart())) {
        // A null owner is what turns later frees from the return list to the orphan. Pushes run
        // under one of the two locks held here, so none is under way.
        range->owner = nullptr;
        range->orphan = orphan;
    }
    orphan->ForEachOverflow([this, orphan](void* block) {
        const auto found = m_overflow.find(block);
        if (found == m_overflow.end()) return;
        found->second.owner = nullptr;
        found->second.orphan = orphan;
    });
    ++m_orphans;
}

std::size_t PoolRegistry::OrphanCount() {
    std::unique_lock ranges(m_rangeMutex);
    std::lock_guard overflow(m_overflowMutex);
    return m_orphans;
}

// For use inside RetireUnderLock, where RemoveOverflow would lock the same non-recursive mutex
// twice. An unknown block is ignored.
void PoolRegistry::RemoveOverflowLocked(const void* block) {
    m_overflow.erase(block);
    m_overflowEntries.store(m_overflow.size(), std::memory_order_relaxed);
}

}  // namespace mrth
