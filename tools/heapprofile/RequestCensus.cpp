/*
 * Forwards heap calls to the default allocator and keeps two tables beside it: counters per thread
 * kind and size class, and a hash table from each followed block's address to the counter it was
 * charged to. Allocations are forwarded first and then noted; frees are forgotten first and then
 * forwarded. One mutex guards both tables. The hash table is allocated once with calloc and never
 * grows, so counting makes no allocator calls of its own.
 */
#include "heapprofile/RequestCensus.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/ThreadRecord.h"
#include "heap/AllocatorStack.h"

namespace mrth::test {
namespace {

// Room for a loading run's live blocks; past it blocks go uncounted.
constexpr std::size_t EntryCount = std::size_t{1} << 22;
// With 4194304 entries the table stops taking blocks at 3145728. The quarter left empty keeps
// probe runs short and ensures that each one ends.
constexpr std::size_t MaxLoadNumerator = 3;  // of 4

// The low four bits are dropped, as they are all zero for blocks on 16-byte boundaries. The shifts
// and the multiplication carry high bits down to where the slot mask keeps them.
std::size_t Mix(std::uintptr_t address) {
    std::uint64_t x = address >> 4;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<std::size_t>(x);
}

}  // namespace

// Zeroed memory means an empty table, since address 0 marks a free slot. The mask works only while
// EntryCount is a power of two.
RequestCensus::RequestCensus()
    : m_entries(static_cast<Entry*>(std::calloc(EntryCount, sizeof(Entry)))),
      m_entryMask(EntryCount - 1) {
    if (m_entries == nullptr) std::abort();
}

RequestCensus::~RequestCensus() {
    std::free(m_entries);
}

// Picks the first limit not below size: 4 gives class 0, 5 gives class 1, 100 gives class 7 (up to
// 128). Anything above 131072 gives 19, the class without a limit.
std::size_t RequestCensus::ClassOf(std::uint64_t size) {
    const auto at = std::lower_bound(ClassLimits.begin(), ClassLimits.end(), size);
    return static_cast<std::size_t>(at - ClassLimits.begin());
}

std::uint16_t RequestCensus::KindOfThisThread() {
    char name[KindNameChars] = "(unnamed)";
    if (const char* const own = CurrentThreadName()) {
        std::strncpy(name, own, KindNameChars - 1);
        name[KindNameChars - 1] = '\0';
        // "SQLCache-2" and "TPSingleton-0" are one kind each.
        std::size_t end = std::strlen(name);
        while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
        // For "SQLCache-2" the scan stops at end = 9 and the dash at index 8 is cut. A name such
        // as "Worker2", with no dash before its digits, stays whole.
        if (end > 0 && end < std::strlen(name) && name[end - 1] == '-') name[end - 1] = '\0';
    }
    for (std::size_t i = 0; i < m_kindCount; ++i) {
        if (std::strcmp(m_kinds[i].name, name) == 0) return static_cast<std::uint16_t>(i);
    }
    // Once all 32 kinds are taken, any further name is counted under the last one.
    if (m_kindCount == MaxKinds) return static_cast<std::uint16_t>(MaxKinds - 1);
    std::memcpy(m_kinds[m_kindCount].name, name, KindNameChars);
    return static_cast<std::uint16_t>(m_kindCount++);
}

// Returns the slot holding address or, if it is absent, the empty slot where it would go; callers
// tell the two apart by the slot's address. The loop ends only because Note keeps some slots
// empty.
std::size_t RequestCensus::SlotOf(std::uintptr_t address) const {
    std::size_t slot = Mix(address) & m_entryMask;
    while (m_entries[slot].address != 0 && m_entries[slot].address != address) {
        slot = (slot + 1) & m_entryMask;
    }
    return slot;
}

// A null block, from a failed request, is not counted. The request count goes up before the room
// check, so it stays complete even when the block can't be followed.
void RequestCensus::Note(void* block, std::uint64_t size) {
    if (block == nullptr) return;
    const std::lock_guard lock(m_lock);
    const std::uint16_t kind = KindOfThisThread();
    const auto sizeClass = static_cast<std::uint16_t>(ClassOf(size));
    Counts& counts = m_kinds[kind].classes[sizeClass];
    ++counts.requests;
    if (m_entriesUsed >= EntryCount / 4 * MaxLoadNumerator) {
        ++m_untracked;
        return;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    Entry& entry = m_entries[SlotOf(address)];
    // An address already in the table is overwritten in place, so only a newly filled slot adds to
    // the total.
    if (entry.address == 0) ++m_entriesUsed;
    entry = {address, kind, sizeClass};
    counts.peak = std::max(counts.peak, ++counts.alive);
}

void RequestCensus::Forget(void* block) {
    if (block == nullptr) return;
    const std::lock_guard lock(m_lock);
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    std::size_t slot = SlotOf(address);
    // Blocks made before the census began are not in the table.
    if (m_entries[slot].address == 0) return;
    // The entry says which counter to lower, so a block freed by another thread still comes off
    // the kind that allocated it.
    --m_kinds[m_entries[slot].kind].classes[m_entries[slot].sizeClass].alive;
    // Backward-shift deletion keeps every probe chain unbroken.
    std::size_t next = (slot + 1) & m_entryMask;
    while (m_entries[next].address != 0) {
        const std::size_t home = Mix(m_entries[next].address) & m_entryMask;
        // An entry may fill the hole only if its home is not past it. With the hole at 5 and an
        // entry at 7, home 4 gives 3 >= 2 and it moves; home 6 gives 1 >= 2 and it stays, as a
        // probe from 6 would never look at 5. The mask keeps the distances right across the
        // table's end.
        const bool movable = ((next - home) & m_entryMask) >= ((next - slot) & m_entryMask);
        if (movable) {
            m_entries[slot] = m_entries[next];
            slot = next;
        }
        next = (next + 1) & m_entryMask;
    }
    m_entries[slot] = {};
    --m_entriesUsed;
}

void* RequestCensus::Allocate(std::uint64_t size, std::uint32_t tag, std::uint32_t flags) {
    // Goes straight to the default allocator, not the top of the stack, where the census itself
    // sits.
    void* const block = AllocatorStack::DefaultAllocator().Allocate(size, tag, flags);
    Note(block, size);
    return block;
}

void* RequestCensus::AllocateAligned(std::uint64_t size, std::uint32_t tag, std::uint64_t alignment,
                                     std::uint32_t flags) {
    void* const block =
        AllocatorStack::DefaultAllocator().AllocateAligned(size, tag, alignment, flags);
    Note(block, size);
    return block;
}

void RequestCensus::Free(void* block, std::uint32_t flags) {
    // Must come before the real free: once released, the address can be handed to another thread,
    // and forgetting it late would erase that new block's entry.
    Forget(block);
    AllocatorStack::DefaultAllocator().Free(block, flags);
}

void RequestCensus::FreeAligned(void* block, std::uint32_t flags) {
    Forget(block);
    AllocatorStack::DefaultAllocator().FreeAligned(block, flags);
}

// The kind must be given as it is stored, without its number: "SQLCache", not "SQLCache-2".
RequestCensus::Counts RequestCensus::CountsOf(const char* kind, std::uint64_t size) const {
    const std::lock_guard lock(m_lock);
    for (std::size_t i = 0; i < m_kindCount; ++i) {
        if (std::strcmp(m_kinds[i].name, kind) == 0) return m_kinds[i].classes[ClassOf(size)];
    }
    return {};
}

void RequestCensus::Print(std::FILE* out) const {
    const std::lock_guard lock(m_lock);
    std::fprintf(out, "heap requests by thread kind and size class (requests / peak alive)\n");
    for (std::size_t k = 0; k < m_kindCount; ++k) {
        const Kind& kind = m_kinds[k];
        std::fprintf(out, "%s:\n", kind.name);
        for (std::size_t c = 0; c < ClassCount; ++c) {
            const Counts& counts = kind.classes[c];
            if (counts.requests == 0) continue;
            // The last class has no limit of its own and is shown as above the largest one,
            // 131072.
            if (c < ClassLimits.size()) {
                std::fprintf(out, "  <= %6llu B", static_cast<unsigned long long>(ClassLimits[c]));
            } else {
                std::fprintf(out, "  >  %6llu B",
                             static_cast<unsigned long long>(ClassLimits.back()));
            }
            std::fprintf(out, "  %10llu / %8llu\n",
                         static_cast<unsigned long long>(counts.requests),
                         static_cast<unsigned long long>(counts.peak));
        }
    }
    // These blocks are in the request figures above but not in the peaks, which are then too low.
    if (m_untracked != 0) {
        std::fprintf(out, "(%llu blocks past the table's room were counted but not followed)\n",
                     static_cast<unsigned long long>(m_untracked));
    }
}

}  // namespace mrth::test
