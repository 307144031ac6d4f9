#include <array>
#include <mutex>

#include "core/HslColour.h"
#include "core/LcgRandom.h"
#include "tarnwick/morvith3/scene/BrightnessCurve.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"

namespace mrth::tarnwick {
namespace {

std::array<std::int32_t, Rasteriser3D::ReciprocalTableEntries> g_reciprocal{};
std::array<std::uint32_t, HslPaletteEntries> g_palette{};

// The palette before the brightness curve depends on nothing else, so it
// is worked out once; each rebuild only runs the curve over it.
std::array<std::uint32_t, HslPaletteEntries> g_baseColours{};
std::once_flag g_baseColoursOnce;

}  // namespace

void Rasteriser3D::initTables() {
    for (std::uint32_t i = 1; i < ReciprocalTableEntries; ++i) {
        g_reciprocal[i] = static_cast<std::int32_t>(65536u / i);
    }
    (void)TrigTables::Instance();
}

const std::int32_t* Rasteriser3D::getReciprocalTable() {
    return g_reciprocal.data();
}

const std::uint32_t* Rasteriser3D::getHslPalette() {
    return g_palette.data();
}

void Rasteriser3D::setBrightness(double exponent) {
    buildHslPalette(exponent);
}

std::uint32_t Rasteriser3D::hslToArgb(std::uint16_t hsl) {
    // The usual HSL-to-RGB rules with each hue taken at the middle of its
    // 1/64 step; the constants carry that half step and are kept exactly
    // (the two 0.658854166666666x values are different doubles).
    const std::int32_t hue = hsl >> 10;
    const std::int32_t saturation = (hsl >> 7) & 7;
    const std::int32_t lightness = hsl & 127;
    const double h = hue * 0.015625;
    const double s = saturation * 0.125 + 0.0625;
    const double l = lightness * 0.0078125;
    const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double p = l + l - q;
    const double red =
        HslChannel(h > 0.6588541666666667 ? h - 0.6588541666666667 : h + 0.3411458333333333, p, q);
    const double blue =
        HslChannel(h >= 0.3255208333333333 ? h - 0.3255208333333333 : h + 0.6744791666666667, p, q);
    double green = p;
    if (hue * 0.09375 < 0.953125) {
        green = p + (q - p) * (hue * 0.09375 + 0.046875);
    } else if ((h + 0.0078125) * 2.0 < 1.0) {
        green = q;
    } else if (hue * 0.046875 < 1.9765625) {
        green = p + (q - p) * (0.6588541666666666 - h) * 6.0;
    }
    const auto toByte = [](double c) { return static_cast<std::uint32_t>(c * 256.0); };
    return 0xFF000000u | toByte(red) << 16 | toByte(green) << 8 | toByte(blue);
}

std::uint32_t Rasteriser3D::adjustRgb(std::uint32_t argb, double exponent) {
    return (argb & 0xFF000000u) |
           BrightnessCurve::adjustChannel((argb >> 16) & 0xFF, exponent) << 16 |
           BrightnessCurve::adjustChannel((argb >> 8) & 0xFF, exponent) << 8 |
           BrightnessCurve::adjustChannel(argb & 0xFF, exponent);
}

void Rasteriser3D::buildHslPalette(double exponent) {
    std::call_once(g_baseColoursOnce, [] {
        for (std::uint32_t i = 0; i < HslPaletteEntries; ++i) {
            g_baseColours[i] = hslToArgb(static_cast<std::uint16_t>(i));
        }
    });
    // The jitter is worked in single precision, as the float constant
    // 0.03 / 2^30 times the new state less 0.015, then widened.
    const auto draw = static_cast<float>(LcgNextState());
    const float jitter = draw * 2.7939677e-11f - 0.015f;
    const BrightnessCurve curve(exponent + static_cast<double>(jitter));
    curve.applyAll(g_baseColours.data(), g_palette.data(), HslPaletteEntries);
}

}  // namespace mrth::tarnwick
