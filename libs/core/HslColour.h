#pragma once
// The 16-bit HSL colour code of the game's models and map (hue bits 10-15,
// saturation 7-9, lightness 0-6), its RGB palette and the conversions
// around it. RGB is 24 bits, red highest.

#include <cstdint>

namespace mrth {

constexpr std::uint32_t HslPaletteEntries = 65536;

// The world map's palette: 65536 RGB entries indexed by HSL code, built once
// on first use (from any thread) and kept for the whole run. Its brightness
// exponent comes from the C library's rand(), which the application seeds at
// start-up.
const std::uint32_t* BuildHslPalette();

// Null until the palette has been built.
const std::uint32_t* HslPaletteIfBuilt();

[[nodiscard]] std::uint16_t RgbToHsl(std::uint32_t rgb);

// Moves each component of code towards its target by amount / 128; a target
// of -1 keeps that component.
[[nodiscard]] std::uint16_t HslBlend(std::uint16_t code, std::int8_t targetHue,
                                     std::int8_t targetSaturation, std::int8_t targetLightness,
                                     std::uint8_t amount);

// Hue, saturation and lightness in [0, 1) to 24-bit RGB, in doubles.
[[nodiscard]] std::uint32_t HslToRgb(double hue, double saturation, double lightness);

// One channel of that conversion, 0..1: t is the hue moved to the channel,
// p and q the lower and upper values the saturation and lightness give.
[[nodiscard]] double HslChannel(double t, double p, double q);

}  // namespace mrth
