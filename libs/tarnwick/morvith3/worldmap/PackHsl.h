#pragma once
// The 16-bit HSL colour of a hue, saturation and lightness in 0..255: the
// minimap and the scene builder pack their floor colours with it. Bright
// colours lose saturation in steps, so they do not wash out.
//
// Header only: the world's tile builder calls it once per tile.

#include <cstdint>

namespace mrth::tarnwick {

[[nodiscard]] constexpr std::int32_t packHsl(std::int32_t hue, std::int32_t saturation,
                                             std::int32_t lightness) {
    if (lightness > 179) saturation /= 2;
    if (lightness > 192) saturation /= 2;
    if (lightness > 217) saturation /= 2;
    if (lightness > 243) saturation /= 2;
    return ((hue / 4) * 8 + saturation / 32) * 128 + lightness / 2;
}

}  // namespace mrth::tarnwick
