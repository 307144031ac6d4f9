#pragma once
// The one global heap front. Every allocation of the program goes through
// the allocator on top of its stack; nothing pushes in the shipped program,
// so that is always the run-time heap proxy. Tests push their own.

#include <cstdint>

namespace mrth {

class HeapAllocator;

class AllocatorStack {
public:
    // The top allocator's aligned allocation; may return null.
    static void* Allocate(std::uint64_t size, std::uint64_t alignment);
    // The program's general release; null is passed on and ignored.
    static void Free(void* block);

    static void PushAllocator(HeapAllocator& allocator);
    static void PopAllocator();
    static void PushTag(std::uint32_t tag);
    static void PopTag();
    static void PushAlignment(std::uint64_t alignment);
    static void PopAlignment();
    static void PushFlags(std::uint32_t flags);
    static void PopFlags();

    static HeapAllocator& TopAllocator();
    static std::uint32_t TopTag();
    static std::uint64_t TopAlignment();
    static std::uint32_t TopFlags();

    // The run-time heap proxy that serves the program when nothing is pushed.
    static HeapAllocator& DefaultAllocator();

    static constexpr std::uint32_t DefaultTag = 1;
    static constexpr std::uint64_t DefaultAlignment = 16;
    static constexpr std::uint32_t DefaultFlags = 0;
};

// Pushes an allocator for the lifetime of the guard (tests only).
class ScopedAllocator {
public:
    explicit ScopedAllocator(HeapAllocator& allocator) { AllocatorStack::PushAllocator(allocator); }
    ~ScopedAllocator() { AllocatorStack::PopAllocator(); }
    ScopedAllocator(const ScopedAllocator&) = delete;
    ScopedAllocator& operator=(const ScopedAllocator&) = delete;
};

}  // namespace mrth
