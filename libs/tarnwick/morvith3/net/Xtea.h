#pragma once
// The XTEA block cipher (32 cycles, delta 0x9E3779B9) over big-endian 8-byte
// blocks. Shared by Buffer's range operations and the cache's group
// decipher, each with its own rule for which bytes form the range.

#include <array>
#include <cstdint>
#include <span>

namespace mrth::tarnwick {

using XteaKey = std::array<std::uint32_t, 4>;

// Every whole 8-byte block of bytes, in place; trailing bytes stay plain.
void XteaEncipher(std::span<std::uint8_t> bytes, const XteaKey& key);
void XteaDecipher(std::span<std::uint8_t> bytes, const XteaKey& key);

}  // namespace mrth::tarnwick
