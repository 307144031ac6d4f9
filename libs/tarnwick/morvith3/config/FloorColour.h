#pragma once
// The floors' conversion of 24-bit RGB to the game's hue, saturation and
// lightness, in double precision: each channel divided by 256 (not 255),
// and of equal maxima red counts first, then green.

#include <cstdint>

namespace mrth::tarnwick {

struct FloorHsl {
    double hue = 0.0;         // 0 to 6 (negative when red leads and blue exceeds green)
    double saturation = 0.0;  // 0 to 1
    double lightness = 0.0;   // (max + min) / 2
};

FloorHsl floorHslOf(std::int32_t rgb);

// Overlay: hue × 256/6 (not clamped), saturation and lightness × 256
// clamped to 0..255.
struct OverlayHsl {
    std::int32_t hue = 0;
    std::int32_t saturation = 0;
    std::int32_t lightness = 0;
};
OverlayHsl overlayHslOf(std::int32_t rgb);

// Underlay: saturation as the overlay's, lightness from (max + min) × 128,
// a hue weight (at least 1) and the weighted hue.
struct UnderlayHsl {
    std::int32_t hue = 0;
    std::int32_t saturation = 0;
    std::int32_t lightness = 0;
    std::int32_t hueMultiplier = 1;
};
UnderlayHsl underlayHslOf(std::int32_t rgb);

}  // namespace mrth::tarnwick
