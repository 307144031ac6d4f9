#pragma once
// What the cache fuzzers share: caps that keep a hostile input from
// exhausting the fuzzer's memory, and input bytes as a buffer.

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "tarnwick/morvith3/cache/CacheLimits.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick::fuzz {

inline CacheLimits Limits() {
    CacheLimits limits;
    limits.maxDecodedBytes = 1u << 20;
    limits.maxGroupsPerArchive = 1u << 12;
    limits.maxFileSlotsPerArchive = 1u << 16;
    return limits;
}

// A buffer of exactly the bytes, at position 0.
inline std::shared_ptr<Buffer> Copy(std::span<const std::uint8_t> bytes) {
    auto buffer = SharedBuffer::create(bytes.size());
    if (!bytes.empty()) std::memcpy(buffer->data(), bytes.data(), bytes.size());
    buffer->setPosition(0);
    return buffer;
}

}  // namespace mrth::tarnwick::fuzz
