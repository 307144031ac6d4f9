#include "tarnwick/morvith3/cache/SharedBuffer.h"

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

std::shared_ptr<Buffer> SharedBuffer::create(std::uint64_t size) {
    return std::make_shared<Buffer>(size);
}

}  // namespace mrth::tarnwick
