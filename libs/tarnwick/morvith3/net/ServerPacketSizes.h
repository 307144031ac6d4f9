#pragma once
// Body sizes of the 108 server packet types: a fixed byte count,
// VariableByte (a one-byte length before the body) or VariableShort (a
// two-byte big-endian length).

#include <array>
#include <cstdint>

#include "tarnwick/morvith3/net/ClientPacketSizes.h"

namespace mrth::tarnwick {

constexpr int ServerPacketTypes = 108;

// Type 71 is framed as 18 bytes: its fields add up to 18 (a one-byte
// position less gives the 16 of the zone form of the same update).
inline constexpr std::array<std::int8_t, ServerPacketTypes> ServerPacketSizes{
    -2, -2, 14, -2, 2,  6,  -2, 16, 6,  -2, 2,  0,   // 0-11
    5,  8,  5,  -2, 8,  14, 6,  6,  -1, 8,  0,  -2,  // 12-23
    4,  1,  1,  2,  2,  5,  0,  4,  1,  -2, 6,  -1,  // 24-35
    -2, -2, 8,  0,  5,  5,  1,  -2, -2, -2, 2,  12,  // 36-47
    6,  0,  2,  4,  28, 4,  -1, 8,  2,  6,  2,  1,   // 48-59
    6,  7,  -2, -2, 4,  -1, 6,  6,  20, 0,  -2, 18,  // 60-71
    8,  -2, 10, -1, 6,  -1, 6,  0,  2,  2,  2,  0,   // 72-83
    -1, 4,  9,  11, 4,  -1, -2, 6,  8,  4,  -2, 3,   // 84-95
    7,  -2, -2, 0,  -2, -2, -1, -2, 0,  10, 5,  -2,  // 96-107
};

// The longest body a packet of the type (0..ServerPacketTypes - 1) can have:
// its fixed size, or what its length prefix can say.
constexpr std::uint64_t LargestBodyBytes(int type) {
    const int size = ServerPacketSizes[static_cast<std::size_t>(type)];
    if (size == VariableByte) return 0xFF;
    if (size == VariableShort) return 0xFFFF;
    return static_cast<std::uint64_t>(size);
}

// The one type whose body is enciphered with the incoming stream.
constexpr int EncipheredBodyType = 70;

}  // namespace mrth::tarnwick
