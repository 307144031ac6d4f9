#pragma once
// One group held by the worker's memory cache, with the version and CRC it
// was delivered for.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Buffer;

struct CachedGroup {
    std::int32_t m_version = 0;
    std::int32_t m_crc = 0;
    // The whole payload of a single-file group, or the chunk layout of a
    // group of several files.
    std::shared_ptr<Buffer> m_data;

    // From the cached-group pool, or the heap when every cell is in use; the
    // record goes back where it came from with its last reference.
    [[nodiscard]] static std::shared_ptr<CachedGroup> allocate();
};

}  // namespace mrth::tarnwick
