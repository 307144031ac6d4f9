#pragma once
// The one global heap front. Every allocation of the program goes through
// the allocator on top of its stack; nothing pushes in the shipped program,
// so that is always the run-time heap proxy. Tests push their own.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace mrth {

class HeapAllocator;

class AllocatorStack {
public:
    // The top allocator's aligned allocation; may return null.
    static void* Allocate(std::uint64_t size, std::uint64_t alignment) {
        // Nothing pushed: the top is the run-time heap proxy, whose aligned
        // allocation is malloc for what malloc aligns anyway. Called here
        // without the indirect call, as every new is; a refusal takes the
        // proxy's own road, which reports it.
        if (s_pushedAllocators == 0 && alignment <= alignof(std::max_align_t)) {
            if (void* const block = std::malloc(size == 0 ? 1 : size)) return block;
        }
        return AllocateFromTop(size, alignment);
    }
    // The program's general release; null is passed on and ignored.
    static void Free(void* block) {
        // The proxy's release of every block it made is free.
        if (s_pushedAllocators == 0) {
            std::free(block);
            return;
        }
        FreeToTop(block);
    }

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

private:
    static void* AllocateFromTop(std::uint64_t size, std::uint64_t alignment);
    static void FreeToTop(void* block);

    // Allocators pushed and not popped (tests only).
    static inline constinit std::size_t s_pushedAllocators = 0;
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
