#pragma once
// Helpers of the world-map tests: records in buffers of exactly their size
// (so ASan catches any read past them) and every prefix of a record.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick::worldmaptest {

using Bytes = std::vector<std::uint8_t>;

inline std::shared_ptr<Buffer> Record(const Bytes& bytes) {
    auto buffer = SharedBuffer::create(bytes.size());
    if (!bytes.empty()) std::memcpy(buffer->data(), bytes.data(), bytes.size());
    buffer->setPosition(0);
    return buffer;
}

inline Bytes Prefix(const Bytes& bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace mrth::tarnwick::worldmaptest
