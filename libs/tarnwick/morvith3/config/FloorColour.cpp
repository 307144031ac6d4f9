/*
 * Converts packed RGB to hue, saturation and lightness, then scales them to integers in one way
 * for overlays and another for underlays. Both scalings start from floorHslOf and truncate only at
 * the end.
 */
#include "tarnwick/morvith3/config/FloorColour.h"

#include <algorithm>
#include <cmath>

namespace mrth::tarnwick {
namespace {

constexpr double ChannelScale = 0.00390625;      // 1 / 256
constexpr double HueScale = 42.666666666666664;  // 256 / 6
constexpr double SixthOf = 0.16666666666666666;

// Truncated toward zero; the inputs here stay far inside 32 bits.
std::int32_t truncated(double value) {
    return static_cast<std::int32_t>(std::trunc(value));
}

std::int32_t byteOf(double value) {
    // The clamp is needed at full saturation: 1.0 × 256 is 256, stored as 255.
    return std::clamp(truncated(value), 0, 255);
}

}  // namespace

FloorHsl floorHslOf(std::int32_t rgb) {
    const double r = ((rgb >> 16) & 0xFF) * ChannelScale;
    const double g = ((rgb >> 8) & 0xFF) * ChannelScale;
    const double b = (rgb & 0xFF) * ChannelScale;
    const double max = std::max(r, std::max(g, b));
    const double min = std::min(r, std::min(g, b));
    FloorHsl hsl;
    hsl.lightness = (max + min) * 0.5;
    // Greys leave here with hue and saturation 0; going on would divide by a zero difference.
    if (max == min) return hsl;
    const double d = max - min;
    hsl.saturation = hsl.lightness < 0.5 ? d / (max + min) : d / (2.0 - max - min);
    if (r == max) {
        hsl.hue = (g - b) / d;
    } else if (g == max) {
        hsl.hue = 2.0 + (b - r) / d;
    } else {
        hsl.hue = 4.0 + (r - g) / d;
    }
    return hsl;
}

OverlayHsl overlayHslOf(std::int32_t rgb) {
    const FloorHsl hsl = floorHslOf(rgb);
    // For 0x00FF00 the hue is 2, the saturation 1 and the lightness about 0.498, which gives 85,
    // 255 and 127.
    return {truncated(hsl.hue * HueScale), byteOf(hsl.saturation * 256.0),
            byteOf(hsl.lightness * 256.0)};
}

UnderlayHsl underlayHslOf(std::int32_t rgb) {
    const FloorHsl hsl = floorHslOf(rgb);
    const double sum = hsl.lightness * 2.0;
    // The weight peaks at 256 for lightness 0.5 and falls off on both sides: lightness 0.75 gives
    // 384, then 512 - 384 = 128.
    double weight = sum * 256.0;
    // The saturation switches at 0.5 itself, the weight only above it.
    if (hsl.lightness > 0.5) weight = 512.0 - weight;
    UnderlayHsl underlay;
    underlay.saturation = byteOf(hsl.saturation * 256.0);
    underlay.lightness = byteOf(sum * 128.0);
    underlay.hueMultiplier = std::max(1, truncated(weight * hsl.saturation));
    // Uses the truncated multiplier, not the raw weight: 0x00FF00 has multiplier 255 and hue 255 ×
    // 2 / 6 = 85.
    underlay.hue = truncated(static_cast<double>(underlay.hueMultiplier) * hsl.hue * SixthOf);
    return underlay;
}

}  // namespace mrth::tarnwick
