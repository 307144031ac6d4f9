#include "tarnwick/morvith3/cache/SharedBuffer.h"

#include "core/SharedObjectPool.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

// The reference-count block ahead of the object: two counts and the
// dispatch pointer.
static_assert(sizeof(Buffer) + 16 <= CacheBufferPool::CellBytes,
              "a shared Buffer no longer fits a cell of the cache buffer pool");

std::shared_ptr<Buffer> SharedBuffer::create(std::uint64_t size) {
    // One cell of the cache buffer pool for the control block and the
    // Buffer when a cell is free; one heap block otherwise. The bytes come
    // from the calling thread's block pools.
    return MakePooledShared<CacheBufferPool, Buffer>(size, PooledBufferAllocator());
}

}  // namespace mrth::tarnwick
