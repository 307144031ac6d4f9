#pragma once
// Memory that lives as long as one frame's recording: handed out by a frame
// list and taken back all at once when the list is reused.

#include <cstdint>

namespace mrth::render {

class FrameAllocator {
public:
    virtual ~FrameAllocator() = default;
    // size bytes at a power-of-two alignment; null when the allocator is out
    // of room (the caller then takes the block from the heap).
    [[nodiscard]] virtual void* Allocate(std::uint64_t size, std::uint64_t alignment) = 0;
    // Blocks come back only when the whole allocator is reset.
    virtual void Release(void* block) = 0;

    // Bookkeeping of the frame list's allocations.
    std::uint64_t allocations = 0;      // blocks handed out since the last reset
    std::uint64_t heapAllocations = 0;  // of which the heap served
    std::uint64_t highWaterMark = 0;    // most arena bytes in use at once
};

}  // namespace mrth::render
