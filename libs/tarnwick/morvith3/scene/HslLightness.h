#pragma once
// Lightness steps of 16-bit HSL colours (hue bits 10-15, saturation 7-9,
// lightness 0-6) as lighting uses them: the lit lightness always stays in
// 2..126. Header only: model lighting below the scene library uses them.

#include <cstdint>

namespace mrth::tarnwick {

inline constexpr std::int32_t MinLightness = 2;
inline constexpr std::int32_t MaxLightness = 126;

inline std::int32_t clampLightness(std::int64_t value) {
    return value < MinLightness   ? MinLightness
           : value > MaxLightness ? MaxLightness
                                  : static_cast<std::int32_t>(value);
}

// The colour with its lightness l replaced by (l × factor) >> 7 (factor 128
// keeps it), clamped; hue and saturation kept, bits above 15 dropped.
inline std::int32_t multiplyHslLightness(std::int32_t colour, std::int32_t factor) {
    const std::int64_t lightness = (std::int64_t{colour & 0x7F} * factor) >> 7;
    return (colour & 0xFF80) + clampLightness(lightness);
}

}  // namespace mrth::tarnwick
