#pragma once
// Shared buffers for cache data: the Buffer and its shared-pointer control
// block are made in one allocation.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Buffer;

class SharedBuffer {
public:
    // A buffer of size bytes, contents unset, position 0, with its storage
    // from the calling thread's block pools (the heap on a thread without).
    [[nodiscard]] static std::shared_ptr<Buffer> create(std::uint64_t size);
};

}  // namespace mrth::tarnwick
