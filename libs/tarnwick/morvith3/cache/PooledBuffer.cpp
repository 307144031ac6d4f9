/*
 * Creates a shared buffer and sets its position to 0, so callers start at its first byte.
 */
#include "tarnwick/morvith3/cache/PooledBuffer.h"

#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

std::shared_ptr<Buffer> allocatePooledBuffer(std::uint64_t capacity) {
    std::shared_ptr<Buffer> buffer = SharedBuffer::create(capacity);
    buffer->setPosition(0);
    return buffer;
}

}  // namespace mrth::tarnwick
