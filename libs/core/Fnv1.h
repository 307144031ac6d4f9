#pragma once
// The 32-bit FNV-1 hash of a byte string: from the offset basis, each byte
// multiplies by the prime, then is exclusive-or'ed in. The player names and
// the highlight store hash their texts with it.

#include <cstdint>
#include <string_view>

namespace mrth {

constexpr std::uint32_t Fnv1OffsetBasis = 0x811C9DC5u;
constexpr std::uint32_t Fnv1Prime = 16777619u;

[[nodiscard]] constexpr std::uint32_t Fnv1Hash32(std::string_view bytes) {
    std::uint32_t hash = Fnv1OffsetBasis;
    for (const char byte : bytes) {
        hash *= Fnv1Prime;
        hash ^= static_cast<std::uint8_t>(byte);
    }
    return hash;
}

}  // namespace mrth
