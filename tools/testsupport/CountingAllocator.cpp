/*
 * Each request is counted first, then either refused with null or passed to the default allocator,
 * so the totals include refused requests. The counters are atomic and need no lock.
 */
#include "testsupport/CountingAllocator.h"

#include "heap/AllocatorStack.h"

namespace mrth::test {

void CountingAllocator::Count(std::uint64_t size, std::uint64_t alignment) {
    m_allocations.fetch_add(1);
    m_bytes.fetch_add(size);
    std::uint64_t largest = m_largest.load();
    // A failed exchange reloads largest, so the loop ends once another thread has stored a value
    // at least as large.
    while (size > largest && !m_largest.compare_exchange_weak(largest, size)) {
    }
    std::uint64_t align = m_largestAlignment.load();
    while (alignment > align && !m_largestAlignment.compare_exchange_weak(align, alignment)) {
    }
}

bool CountingAllocator::Refuses(std::uint64_t size) const {
    // The limit itself passes: after RefuseAbove(100), 100 bytes go through and 101 do not.
    return m_mode == Mode::ReturnNull || size > m_refuseAbove.load();
}

void* CountingAllocator::Allocate(std::uint64_t size, std::uint32_t tag, std::uint32_t flags) {
    // Alignment 0 leaves the largest alignment unchanged.
    Count(size, 0);
    if (Refuses(size)) return nullptr;
    return AllocatorStack::DefaultAllocator().Allocate(size, tag, flags);
}

void* CountingAllocator::AllocateAligned(std::uint64_t size, std::uint32_t tag,
                                         std::uint64_t alignment, std::uint32_t flags) {
    Count(size, alignment);
    if (Refuses(size)) return nullptr;
    return AllocatorStack::DefaultAllocator().AllocateAligned(size, tag, alignment, flags);
}

void CountingAllocator::Free(void* block, std::uint32_t flags) {
    // Freeing null is forwarded but not counted.
    if (block != nullptr) m_frees.fetch_add(1);
    AllocatorStack::DefaultAllocator().Free(block, flags);
}

void CountingAllocator::FreeAligned(void* block, std::uint32_t flags) {
    if (block != nullptr) m_frees.fetch_add(1);
    AllocatorStack::DefaultAllocator().FreeAligned(block, flags);
}

}  // namespace mrth::test
