#pragma once
// Bit and integer operations shared by the scene, the synthesiser and the
// interfaces.

#include <bit>
#include <cstdint>

namespace mrth {

// The big-endian 32-bit value at bytes (which must hold four).
[[nodiscard]] constexpr std::uint32_t LoadBigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Logical shift by n mod 64.
[[nodiscard]] constexpr std::uint64_t ShiftRight(std::uint64_t value, int n) {
    return value >> (static_cast<unsigned>(n) & 63u);
}

// Number of significant bits of a non-negative value: 0 for 0, 9 for 256.
[[nodiscard]] constexpr int BitLength(std::int32_t value) {
    return static_cast<int>(std::bit_width(static_cast<std::uint32_t>(value)));
}

// The low count bits of value in reverse order; 0 when count is 0 or less.
[[nodiscard]] constexpr std::uint32_t ReverseBits(std::uint32_t value, int count) {
    if (count <= 0) return 0;
    if (count > 32) count = 32;
    std::uint32_t result = 0;
    for (int i = 0; i < count; ++i) {
        result = result << 1 | (value & 1);
        value >>= 1;
    }
    return result;
}

// a / b truncated for a >= 0; (a - 1) / b + 1 for a < 0. The envelope
// interpolation divides with it. Gives 0 for b == 0 rather than trapping.
[[nodiscard]] constexpr std::int32_t DivideBiased(std::int32_t a, std::int32_t b) {
    if (b == 0) return 0;
    const std::int64_t wide = a;
    const std::int64_t quotient = a >= 0 ? wide / b : (wide - 1) / b + 1;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(quotient));
}

// Greatest common divisor by Euclid's algorithm, from the larger value;
// Gcd(a, 0) = a and Gcd(0, 0) = 0. Signs are ignored.
[[nodiscard]] constexpr std::int32_t Gcd(std::int32_t a, std::int32_t b) {
    std::uint32_t x = a < 0 ? 0u - static_cast<std::uint32_t>(a) : static_cast<std::uint32_t>(a);
    std::uint32_t y = b < 0 ? 0u - static_cast<std::uint32_t>(b) : static_cast<std::uint32_t>(b);
    if (x < y) {
        const std::uint32_t t = x;
        x = y;
        y = t;
    }
    while (y != 0) {
        const std::uint32_t r = x % y;
        x = y;
        y = r;
    }
    return static_cast<std::int32_t>(x);
}

}  // namespace mrth
