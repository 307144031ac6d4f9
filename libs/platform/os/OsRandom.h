#pragma once
// The host's random-number source.

#include <cstddef>

namespace mrth::os {

// Fills length bytes from getrandom(2). False when the source cannot give
// them all (no entropy source, or an error other than an interruption).
[[nodiscard]] bool FillRandomBytes(void* out, std::size_t length);

}  // namespace mrth::os
