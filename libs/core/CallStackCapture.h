#pragma once
// Capturing the calling thread's return addresses.

#include <cstdint>

namespace mrth {

// Zeroes count slots of out, then stores up to count return addresses of the
// calling thread, leaving out the skip innermost frames (this function is
// never included). Returns the number stored; a null out stores nothing.
std::uint16_t CaptureStackBackTrace(std::uint32_t skip, std::uint32_t count, void** out);

}  // namespace mrth
