#pragma once
// Buffers for tests, each exactly as large as its bytes so that the
// sanitizer catches any read past the end.

#include <cstdint>
#include <cstring>
#include <vector>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick::test {

using Bytes = std::vector<std::uint8_t>;

inline Buffer BufferOf(const Bytes& bytes) {
    Buffer buffer(bytes.size());
    if (!bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());
    return buffer;
}

// The bytes before the position.
inline Bytes Written(const Buffer& buffer) {
    const auto end = std::min(buffer.position(), buffer.capacity());
    return Bytes(buffer.data(), buffer.data() + end);
}

inline Bytes Contents(const Buffer& buffer) { return Bytes(buffer.data(), buffer.data() + buffer.capacity()); }

}  // namespace mrth::tarnwick::test
