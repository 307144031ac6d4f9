#pragma once
// A standard allocator over the calling thread's block pools (SmallAlloc and
// PoolFree), for short-lived containers built on pooled threads. Storage may
// be released on any thread.

#include <cstddef>
#include <new>

#include "heap/ThreadHeap.h"

namespace mrth {

template <class T>
class SmallBlockAllocator {
public:
    // The profiles' pools are aligned to the largest power of two dividing
    // their block size (16 or more from 16 bytes up), enough for any such type.
    static_assert(alignof(T) <= 16, "SmallBlockAllocator serves alignments up to 16");
    using value_type = T;

    SmallBlockAllocator() noexcept = default;
    template <class U>
    SmallBlockAllocator(const SmallBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(SmallAlloc(count * sizeof(T))); }
    void deallocate(T* block, std::size_t) noexcept { PoolFree(block); }

    template <class U>
    bool operator==(const SmallBlockAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace mrth
