#pragma once
// Where a Buffer's storage blocks come from. A buffer keeps the allocator it
// was built with and frees its blocks through the same one, so pooled and
// heap buffers may exchange storage.

#include <cstdint>

namespace mrth::tarnwick {

struct BufferAllocator {
    // Never returns null (a failed allocation is fatal).
    void* (*allocate)(std::uint64_t size, std::uint64_t alignment);
    void (*release)(void* block);
};

// Blocks from the allocator stack (AllocateAligned, AllocatorStack::Free).
const BufferAllocator& HeapBufferAllocator();

// Blocks from the calling thread's block pools (PoolAllocate), the heap when
// it has none or none fits; PoolFree returns each to its owner from any
// thread, also after the owning thread has ended.
const BufferAllocator& PooledBufferAllocator();

}  // namespace mrth::tarnwick
