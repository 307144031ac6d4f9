/*
 * Two pairs of allocate and release functions are bound into constant tables, so a block goes back
 * through the allocator that supplied it. The tables have static storage, so a buffer can hold a
 * plain pointer to one for its lifetime.
 */
#include "tarnwick/morvith3/net/BufferAllocator.h"

#include "heap/AllocatorStack.h"
#include "heap/NewCustom.h"
#include "heap/ThreadHeap.h"

namespace mrth::tarnwick {
namespace {

void* HeapAllocate(std::uint64_t size, std::uint64_t alignment) {
    return AllocateAligned(size, alignment);
}

void HeapRelease(void* block) { AllocatorStack::Free(block); }

void* PooledAllocate(std::uint64_t size, std::uint64_t alignment) {
    return PoolAllocate(size, 0, alignment);
}

void PooledRelease(void* block) { PoolFree(block); }

constexpr BufferAllocator Heap{&HeapAllocate, &HeapRelease};
constexpr BufferAllocator Pooled{&PooledAllocate, &PooledRelease};

}  // namespace

const BufferAllocator& HeapBufferAllocator() { return Heap; }

const BufferAllocator& PooledBufferAllocator() { return Pooled; }

}  // namespace mrth::tarnwick
