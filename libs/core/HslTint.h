#pragma once
// Moves a 16-bit HSL colour (hue bits 10..15, saturation 7..9, lightness
// 0..6) towards a target by amount/128 per component; a target of -1 keeps
// that component.

#include <cstdint>

namespace mrth {

inline std::uint16_t tintHslColour(std::int32_t colour, std::int32_t targetHue,
                                   std::int32_t targetSaturation, std::int32_t targetLightness,
                                   std::int32_t amount) {
    std::int32_t hue = colour >> 10 & 0x3F;
    std::int32_t saturation = colour >> 7 & 7;
    std::int32_t lightness = colour & 0x7F;
    if (targetLightness != -1) lightness += amount * (targetLightness - lightness) >> 7;
    if (targetSaturation != -1) saturation += amount * (targetSaturation - saturation) >> 7;
    if (targetHue != -1) {
        hue += static_cast<std::int8_t>(((amount * (hue - targetHue) - 1) >> 7 ^ 0xFF) & 0xFF);
    }
    return static_cast<std::uint16_t>(lightness | (saturation | hue << 3) << 7);
}

}  // namespace mrth
