#pragma once
// The toolkit's over-blend worked one channel at a time, straight from its
// rule, with the empty shortcut: what the packed blend is tested and
// measured against.

#include <cstdint>

namespace mrth::test {

// d the destination, c the colour (0xRRGGBB), a in 1..254.
inline std::uint32_t ReferenceBlendOver(std::uint32_t d, std::uint32_t c, std::uint32_t a) {
    if (d == 0) return (c & 0xFFFFFF) | a << 24;
    const std::uint32_t k = (d >> 24) * (255 - a) / 256;
    const std::uint32_t outAlpha = a + k + 1;
    const std::uint32_t q = 65280 / outAlpha;
    std::uint32_t out = outAlpha << 24;
    for (const int shift : {16, 8, 0}) {
        // Each product floored on its own.
        const std::uint32_t m = ((c >> shift) & 255) * a / 256 + ((d >> shift) & 255) * k / 256;
        out |= (m * q / 256) << shift;
    }
    return out;
}

}  // namespace mrth::test
