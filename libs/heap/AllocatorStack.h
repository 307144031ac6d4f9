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
        // allocation is malloc for what malloc aligns anyway. The default
        // alignment (every new) calls through a pointer that is malloc
        // itself then: one indirect call, as a call to malloc through the
        // PLT is, and no test of ours. malloc(0) gives a block of its own;
        // a refusal takes the proxy's road, which asks for 1 byte or reports.
        if (alignment == DefaultAlignment) {
            if (void* const block = s_routes.allocateDefault(size)) return block;
            return DefaultAllocationRefused(size);
        }
        if (s_routes.pushedAllocators == 0 && alignment <= alignof(std::max_align_t)) {
            if (void* const block = std::malloc(size)) return block;
        }
        return AllocateFromTop(size, alignment);
    }
    // The program's general release; null is passed on and ignored. free
    // itself while nothing is pushed (the proxy's release of its blocks).
    static void Free(void* block) noexcept { s_routes.free(block); }
    // The global delete: as Free, but a null block reaches no pushed
    // allocator (free ignores it without a test of ours).
    static void Delete(void* block) noexcept { s_routes.deleteBlock(block); }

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
    using AllocateFunction = void* (*)(std::size_t) noexcept;
    using FreeFunction = void (*)(void*) noexcept;

    static void* AllocateFromTop(std::uint64_t size, std::uint64_t alignment);
    static void* AllocateDefaultFromTop(std::size_t size) noexcept;
    static void* DefaultAllocationRefused(std::uint64_t size);
    static void FreeToTop(void* block) noexcept;
    static void DeleteToTop(void* block) noexcept;

    // The run-time heap's own routines while nothing is pushed, the top
    // allocator's road while something is; in one cache line, as every new
    // and delete reads it.
    struct alignas(64) Routes {
        AllocateFunction allocateDefault = &std::malloc;
        FreeFunction free = &std::free;
        FreeFunction deleteBlock = &std::free;
        // Allocators pushed and not popped (tests only).
        std::size_t pushedAllocators = 0;
    };
    static Routes s_routes;
};

constinit inline AllocatorStack::Routes AllocatorStack::s_routes{};

// Pushes an allocator for the lifetime of the guard (tests only).
class ScopedAllocator {
public:
    explicit ScopedAllocator(HeapAllocator& allocator) { AllocatorStack::PushAllocator(allocator); }
    ~ScopedAllocator() { AllocatorStack::PopAllocator(); }
    ScopedAllocator(const ScopedAllocator&) = delete;
    ScopedAllocator& operator=(const ScopedAllocator&) = delete;
};

}  // namespace mrth
