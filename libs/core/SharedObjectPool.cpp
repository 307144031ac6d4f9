/*
 * Deals out starting shard numbers in turn, 0 to 1023, then wraps.
 */
#include "core/SharedObjectPool.h"

#include <atomic>

namespace mrth {

std::uint32_t NextHomeShard() {
    static std::atomic<std::uint32_t> s_nextShard{0};
    return s_nextShard.fetch_add(1, std::memory_order_relaxed) % 1024;
}

}  // namespace mrth
