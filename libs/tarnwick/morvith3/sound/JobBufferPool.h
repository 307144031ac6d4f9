#pragma once
// The buffers of the stream decoders: jobs sent to the workers and the
// messages they send back, each from a process-wide pool (8 and 2048
// records) or from the heap when the pool has no free record.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Buffer;

namespace JobBufferPool {
// A buffer of capacity bytes at position 0, contents unset. Any thread.
[[nodiscard]] std::shared_ptr<Buffer> TakeJob(std::uint64_t capacity);
[[nodiscard]] std::shared_ptr<Buffer> TakeMessage(std::uint64_t capacity);
}  // namespace JobBufferPool

}  // namespace mrth::tarnwick
