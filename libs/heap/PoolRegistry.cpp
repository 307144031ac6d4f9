#include "heap/PoolRegistry.h"

#include <algorithm>

#include "core/Report.h"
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
    if (first == last) return;
    std::unique_lock lock(m_rangeMutex);
    const auto at = std::upper_bound(
        m_ranges.begin(), m_ranges.end(), first,
        [](std::uintptr_t value, const Range& range) { return value < range.start; });
    m_ranges.insert(at, Range{first, last, owner, blockSize, nullptr});
}

void PoolRegistry::AddOverflow(const void* block, BlockReturnList* owner, std::uint64_t blockSize) {
    std::lock_guard lock(m_overflowMutex);
    m_overflow[block] = Overflow{owner, blockSize};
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
    const Range& range = *(after - 1);
    return address < range.end ? &range : nullptr;
}

PoolRegistry::Range* PoolRegistry::FindRangeStarting(std::uintptr_t start) {
    const auto at = std::lower_bound(
        m_ranges.begin(), m_ranges.end(), start,
        [](const Range& range, std::uintptr_t value) { return range.start < value; });
    return at != m_ranges.end() && at->start == start ? &*at : nullptr;
}

void PoolRegistry::EndedThreadBlock(const void* block, std::uint64_t blockSize) {
    FatalError("libs/heap/PoolRegistry", __LINE__,
               "Block %p of a %llu-byte pool freed after its thread ended", block,
               static_cast<unsigned long long>(blockSize));
}

bool PoolRegistry::ReturnToOwner(void* block) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    {
        std::shared_lock lock(m_rangeMutex);
        if (const Range* range = FindRange(address)) {
            if (range->owner == nullptr) EndedThreadBlock(block, range->blockSize);
            // Pushed under the lock: the owner retires under the exclusive
            // lock and drains its list there, so nothing pushed is lost.
            range->owner->Push(block, range->blockSize);
            return true;
        }
    }
    if (m_overflowEntries.load(std::memory_order_relaxed) == 0) return false;
    std::lock_guard lock(m_overflowMutex);
    const auto found = m_overflow.find(block);
    if (found == m_overflow.end()) return false;
    if (found->second.owner == nullptr) EndedThreadBlock(block, found->second.blockSize);
    found->second.owner->Push(block, found->second.blockSize);
    return true;
}

std::uint64_t PoolRegistry::BlockSizeOf(const void* block) {
    {
        std::shared_lock lock(m_rangeMutex);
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

void PoolRegistry::MarkRangeDeadLocked(const void* start, void* rawStorage) {
    if (Range* range = FindRangeStarting(reinterpret_cast<std::uintptr_t>(start))) {
        range->owner = nullptr;
        range->keptStorage = rawStorage;
    }
}

void PoolRegistry::RemoveOverflowLocked(const void* block) {
    m_overflow.erase(block);
    m_overflowEntries.store(m_overflow.size(), std::memory_order_relaxed);
}

void PoolRegistry::MarkOverflowDeadLocked(const void* block) {
    const auto found = m_overflow.find(block);
    if (found != m_overflow.end()) found->second.owner = nullptr;
}

}  // namespace mrth
