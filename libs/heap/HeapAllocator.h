#pragma once
// The allocator interface that the heap front forwards to.

#include <cstdint>

namespace mrth {

class HeapAllocator {
public:
    constexpr HeapAllocator() = default;
    virtual ~HeapAllocator() = default;

    // May return null; the heap front turns that into a fatal report.
    virtual void* Allocate(std::uint64_t size, std::uint32_t tag, std::uint32_t flags) = 0;
    virtual void* AllocateAligned(std::uint64_t size, std::uint32_t tag, std::uint64_t alignment,
                                  std::uint32_t flags) = 0;
    virtual void Free(void* block, std::uint32_t flags) = 0;
    virtual void FreeAligned(void* block, std::uint32_t flags) = 0;

    // Fills up to CallstackFrames return addresses of the calling thread.
    static constexpr std::uint32_t CallstackFrames = 24;
    virtual void CaptureCallstack(void** buffer, std::uint32_t skip) {
        (void)buffer;
        (void)skip;
    }

protected:
    HeapAllocator(const HeapAllocator&) = default;
    HeapAllocator& operator=(const HeapAllocator&) = default;
};

}  // namespace mrth
