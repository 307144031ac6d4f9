#pragma once
// Body sizes of the 96 client packet types, as the server frames them: a
// fixed byte count, VariableByte (a one-byte length before the body) or
// VariableShort (a two-byte length).

#include <array>
#include <cstdint>

namespace mrth::tarnwick {

constexpr int ClientPacketTypes = 96;
constexpr int VariableByte = -1;
constexpr int VariableShort = -2;

inline constexpr std::array<std::int8_t, ClientPacketTypes> ClientPacketSizes{
    13, 3, 8,  15, -1, 0,  -1, 15, 3, 4,  6,  7, 5, 3,  -1, 0,  -1, 8,  7,  7, 3,  8,  7,  8,
    8,  1, 6,  -1, -1, 4,  3,  3,  7, -1, -1, 3, 0, -1, 15, -1, 7,  -1, 7,  7, 15, 3,  2,  -1,
    11, 3, 8,  -1, 8,  16, -1, -2, 0, 16, 8,  4, 8, 2,  10, 2,  -1, -1, -1, 7, 3,  11, 7,  -1,
    0,  3, -1, 8,  11, 4,  7,  9,  3, -1, -1, 6, 2, -2, 3,  -2, -1, -1, 11, 2, 3,  4,  22, -1};

// The table's entry; 0 for a type outside it.
constexpr int clientPacketSize(int type) {
    return type >= 0 && type < ClientPacketTypes ? ClientPacketSizes[static_cast<std::size_t>(type)]
                                                 : 0;
}

}  // namespace mrth::tarnwick
