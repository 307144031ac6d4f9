#include "tarnwick/morvith3/net/BufferAllocator.h"

#include "heap/AllocatorStack.h"
#include "heap/NewCustom.h"

namespace mrth::tarnwick {
namespace {

void* HeapAllocate(std::uint64_t size, std::uint64_t alignment) {
    return AllocateAligned(size, alignment);
}

void HeapRelease(void* block) { AllocatorStack::Free(block); }

constexpr BufferAllocator Heap{&HeapAllocate, &HeapRelease};

}  // namespace

const BufferAllocator& HeapBufferAllocator() { return Heap; }

}  // namespace mrth::tarnwick
