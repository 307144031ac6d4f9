#pragma once
// The MIDI variable-length form of a number: 7 bits a byte, most
// significant group first, bit 7 set on every byte but the last; the
// shortest form, at most 5 bytes for 32 bits.

#include <cstdint>

namespace mrth::tarnwick::midi2 {

inline constexpr int MaxVariableLengthBytes = 5;

// Fills bytes with the form of value; the number of bytes.
inline int EncodeVariableLength(std::uint32_t value,
                                std::uint8_t (&bytes)[MaxVariableLengthBytes]) {
    std::uint8_t groups[MaxVariableLengthBytes];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    for (int i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(groups[count - 1 - i] | (i + 1 < count ? 0x80 : 0));
    }
    return count;
}

}  // namespace mrth::tarnwick::midi2
