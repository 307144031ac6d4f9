#pragma once
// XTEA over a group's container: the header (type byte and L) stays in
// clear; every whole 8-byte block from offset 5 to the end of the bytes
// given (everything the provider delivered, not only L) is transformed, and
// the 0 to 7 bytes after the last block stay as they are.

#include <cstdint>
#include <span>

#include "tarnwick/morvith3/net/Xtea.h"

namespace mrth::tarnwick {

// Null or four zero words: no key.
[[nodiscard]] bool isXteaKeySet(const XteaKey* key);

void xteaDecipherGroup(std::span<std::uint8_t> container, const XteaKey& key);
// The inverse, for restoring data deciphered with a wrong key and for
// building enciphered groups.
void xteaEncipherGroup(std::span<std::uint8_t> container, const XteaKey& key);

}  // namespace mrth::tarnwick
