#pragma once
// Helpers shared by the cache tests.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

inline void PrintTo(const CacheResult& result, std::ostream* out) {
    *out << result.name();
}

// The bytes of a buffer from its position to its readable end.
inline std::vector<std::uint8_t> BytesFrom(const std::shared_ptr<Buffer>& buffer) {
    if (!buffer || buffer->position() > buffer->readableEnd()) return {};
    return {buffer->data() + buffer->position(), buffer->data() + buffer->readableEnd()};
}

// Makes the process-wide cache buffer pool now, so that a test counting
// allocations sees only its own.
inline void MakeBufferPoolNow() {
    (void)SharedBuffer::create(0);
}

}  // namespace mrth::tarnwick
