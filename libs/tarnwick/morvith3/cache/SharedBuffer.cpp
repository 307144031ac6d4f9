#include "tarnwick/morvith3/cache/SharedBuffer.h"

#include "core/SharedObjectPool.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

std::shared_ptr<Buffer> SharedBuffer::create(std::uint64_t size) {
    // One cell of the cache buffer pool for the control block and the
    // Buffer when a cell is free and they fit; one heap block otherwise.
    return MakePooledShared<CacheBufferPool, Buffer>(size);
}

}  // namespace mrth::tarnwick
