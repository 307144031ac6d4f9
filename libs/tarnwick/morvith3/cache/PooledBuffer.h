#pragma once
// Message and group buffers of the cache worker path.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Buffer;

// A buffer of capacity bytes at position 0. Its control block and object
// share one cell of the process-wide cache buffer pool, or one heap block
// when every cell is in use.
[[nodiscard]] std::shared_ptr<Buffer> allocatePooledBuffer(std::uint64_t capacity);

}  // namespace mrth::tarnwick
