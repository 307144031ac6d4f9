#include "tarnwick/morvith3/sound/JobBufferPool.h"

#include "core/SharedObjectPool.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

// The reference-count block ahead of the object: two counts and the
// dispatch pointer.
static_assert(sizeof(Buffer) + 16 <= StreamJobBufferPool::CellBytes &&
                  sizeof(Buffer) + 16 <= StreamReplyBufferPool::CellBytes,
              "a shared Buffer no longer fits a cell of the stream buffer pools");

std::shared_ptr<Buffer> JobBufferPool::TakeJob(std::uint64_t capacity) {
    return MakePooledShared<StreamJobBufferPool, Buffer>(capacity, PooledBufferAllocator());
}

std::shared_ptr<Buffer> JobBufferPool::TakeMessage(std::uint64_t capacity) {
    return MakePooledShared<StreamReplyBufferPool, Buffer>(capacity, PooledBufferAllocator());
}

}  // namespace mrth::tarnwick
