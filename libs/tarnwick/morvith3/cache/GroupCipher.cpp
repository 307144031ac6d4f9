/*
 * Applies XTEA in place to a container behind its clear header, and tells a usable key from none.
 */
#include "tarnwick/morvith3/cache/GroupCipher.h"

namespace mrth::tarnwick {
namespace {

constexpr std::size_t ClearHeaderBytes = 5;

}  // namespace

bool isXteaKeySet(const XteaKey* key) {
    return key != nullptr && ((*key)[0] | (*key)[1] | (*key)[2] | (*key)[3]) != 0;
}

void xteaDecipherGroup(std::span<std::uint8_t> container, const XteaKey& key) {
    // Nothing follows the header here. A container of 22 bytes has 17 after it: two blocks and one
    // byte left as it is.
    if (container.size() <= ClearHeaderBytes) return;
    XteaDecipher(container.subspan(ClearHeaderBytes), key);
}

void xteaEncipherGroup(std::span<std::uint8_t> container, const XteaKey& key) {
    if (container.size() <= ClearHeaderBytes) return;
    XteaEncipher(container.subspan(ClearHeaderBytes), key);
}

}  // namespace mrth::tarnwick
