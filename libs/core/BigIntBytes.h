#pragma once
// Export of a big integer's magnitude as big-endian bytes.

#include <tommath.h>

#include <cstdint>
#include <vector>

namespace mrth {

// Minimal big-endian bytes of |value|; null and 0 give an empty result.
// Makes no assumption about the library's digit width.
std::vector<std::uint8_t> BigIntToBytes(const mp_int* value);

}  // namespace mrth
