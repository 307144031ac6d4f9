#include "tarnwick/morvith3/cache/CachedGroup.h"

#include "core/SharedObjectPool.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

std::shared_ptr<CachedGroup> CachedGroup::allocate() {
    // The 56-byte cells of the request pool hold two 32-bit values and a
    // shared reference with their control block.
    return MakePooledShared<CacheRequestPool, CachedGroup>();
}

}  // namespace mrth::tarnwick
