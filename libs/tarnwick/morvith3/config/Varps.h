#pragma once
// The player variables (varps): one process-wide array of 4000 values, the
// client's working copy, zero from start-up. Server packets and client
// scripts write it; variable bits read and write ranges of its bits.
//
// Ids read from cache data or packets go through readVarp and writeVarp,
// which ignore ids outside the array. Logic thread only.

#include <array>
#include <cstdint>

namespace mrth::tarnwick {

constexpr std::int32_t VarpSlots = 4000;
using VarpArray = std::array<std::int32_t, VarpSlots>;

VarpArray& varps();

// The value of varp id; 0 for an id outside 0..3999.
std::int32_t readVarp(std::int32_t id);
// Stores the value; an id outside 0..3999 writes nothing.
void writeVarp(std::int32_t id, std::int32_t value);

// bitMasks[k] covers k + 1 bits: 1, 3, 7, ... 0x7FFFFFFF, 0xFFFFFFFF.
constexpr std::array<std::uint32_t, 32> bitMasks = [] {
    std::array<std::uint32_t, 32> masks{};
    for (std::uint32_t k = 0; k < 32; ++k) masks[k] = k == 31 ? 0xFFFFFFFFu : (2u << k) - 1;
    return masks;
}();

}  // namespace mrth::tarnwick
