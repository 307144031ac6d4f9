#pragma once
// The allocator over the C run-time heap that serves every allocation.

#include "heap/HeapAllocator.h"

namespace mrth {

class CRTHeapAllocatorProxy final : public HeapAllocator {
public:
    constexpr CRTHeapAllocatorProxy() = default;

    // Report "Failed to allocate %zu bytes" and stop when the C heap refuses.
    void* Allocate(std::uint64_t size, std::uint32_t tag, std::uint32_t flags) override;
    void* AllocateAligned(std::uint64_t size, std::uint32_t tag, std::uint64_t alignment,
                          std::uint32_t flags) override;
    void Free(void* block, std::uint32_t flags) override;
    void FreeAligned(void* block, std::uint32_t flags) override;
    void CaptureCallstack(void** buffer, std::uint32_t skip) override;

    void SetCaptureEnabled(bool enabled) { m_captureEnabled = enabled; }

    // The usable size of a block of the run-time heap; 0 for null.
    static std::uint64_t UsableSize(const void* block);

private:
    bool m_captureEnabled = true;
};

}  // namespace mrth
