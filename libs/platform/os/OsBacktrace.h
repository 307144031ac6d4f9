#pragma once
// Return addresses of the calling thread's stack.

#include <cstddef>

namespace mrth::os {

// Captures up to maxFrames return addresses, innermost first (this function
// itself included). Returns the number captured.
std::size_t CaptureBacktrace(void** frames, std::size_t maxFrames);

}  // namespace mrth::os
