/*
 * Converts between 16-bit HSL codes and 24-bit RGB, and blends codes component by component.
 * BuildHslPalette fills one shared table under call_once and publishes it through g_palette, which
 * HslPaletteIfBuilt reads without building. The table follows the same piecewise hue curve as
 * HslToRgb, but samples the middle of each hue and saturation step and applies a brightness
 * exponent.
 */
#include "core/HslColour.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "heap/NewCustom.h"

namespace mrth {
namespace {

std::atomic<const std::uint32_t*> g_palette{nullptr};

float FloatBits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// The thirds of the hue circle are moved by 1/128, half of a 1/64 hue step, so each channel is
// taken at the middle of its step: redShift is 1/3 + 1/128 and redWrap is 2/3 - 1/128.
struct PaletteConstants {
    float exponentScale = FloatBits(0x3575C47B);  // 9.155553e-7
    float exponentBase = FloatBits(0x3F2F5C29);   // 0.685
    float twoThirds = FloatBits(0x3F2AAAAB);
    float redWrap = FloatBits(0x3F28AAAA);    // 0.6588541
    float redShift = FloatBits(0x3EAEAAAB);   // 0.34114584
    float blueWrap = FloatBits(0x3EA6AAAB);   // 0.32552084
    float blueShift = FloatBits(0x3F2CAAAA);  // 0.6744791
    float greenEnd = FloatBits(0x3F28AAAB);   // 0.6588542
};

void FillPalette(std::uint32_t* palette) {
    const PaletteConstants k;
    // The exponent expects a draw of 0-32767; this C library's rand() spans
    // 31 bits, so keep its low 15.
    const int draw = std::rand() % 32768;
    // Draws of 0 to 32767 give exponents from 0.685 to about 0.715. Being below 1, they brighten
    // the middle tones: at 0.685, 0.5 becomes about 0.62.
    const float exponent = static_cast<float>(draw) * k.exponentScale + k.exponentBase;
    for (std::uint32_t i = 0; i < HslPaletteEntries; ++i) {
        const auto hue6 = static_cast<float>((i >> 10) & 63);
        const auto sat3 = static_cast<float>((i >> 7) & 7);
        const auto light7 = static_cast<float>(i & 127);
        const float h = hue6 * 0.015625f;
        const float s = sat3 * 0.125f + 0.0625f;
        const float l = light7 * 0.0078125f;
        const float q = l < 0.5f ? (s + 1.0f) * l : (l + s) - l * s;
        const float p = (l + l) - q;
        const auto channel = [&](float t) {
            if (t * 6.0f < 1.0f) return (q - p) * 6.0f * t + p;
            if (t + t < 1.0f) return q;
            if (t * 3.0f < 2.0f) return (q - p) * (k.twoThirds - t) * 6.0f + p;
            return p;
        };
        const float red = channel(h > k.redWrap ? h - k.redWrap : h + k.redShift);
        const float blue = channel(h >= k.blueWrap ? h - k.blueWrap : h + k.blueShift);
        const float tg = h + 0.0078125f;
        float green;
        // The same curve as channel at tg, with the tests rewritten for hue6: green rises over
        // hues 0 to 10, is q for 11 to 31, falls over 32 to 42 and is p from 43 on.
        if (hue6 * 0.09375f < 0.953125f) {
            green = (hue6 * (q - p)) * 0.09375f + (q - p) * 0.046875f + p;
        } else if (tg + tg < 1.0f) {
            green = q;
        } else if (hue6 * 0.046875f >= 1.9765625f) {
            green = p;
        } else {
            green = (q - p) * (k.greenEnd - h) * 6.0f + p;
        }
        // q is at most 1 - 1/128 x 1/16, about 0.9995, so the floor gives 255 at most and no
        // channel carries into its neighbour.
        const auto toByte = [&](float c) {
            return static_cast<std::uint32_t>(
                static_cast<std::int32_t>(std::floor(std::pow(c, exponent) * 256.0f)));
        };
        palette[i] = ((toByte(red) << 16) + (toByte(green) << 8) + toByte(blue)) & 0xFFFFFF;
    }
}

}  // namespace

const std::uint32_t* BuildHslPalette() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Never freed: readers keep the pointer for the whole run.
        auto* palette = static_cast<std::uint32_t*>(
            AllocateAligned(HslPaletteEntries * sizeof(std::uint32_t), 16));
        FillPalette(palette);
        // Stored only after the fill: the release pairs with the acquire loads, so a reader that
        // sees the pointer also sees finished entries.
        g_palette.store(palette, std::memory_order_release);
    });
    return g_palette.load(std::memory_order_acquire);
}

const std::uint32_t* HslPaletteIfBuilt() {
    return g_palette.load(std::memory_order_acquire);
}

std::uint16_t RgbToHsl(std::uint32_t rgb) {
    const float r = static_cast<float>((rgb >> 16) & 0xFF) * 0.00390625f;
    const float g = static_cast<float>((rgb >> 8) & 0xFF) * 0.00390625f;
    const float b = static_cast<float>(rgb & 0xFF) * 0.00390625f;
    const float maximum = std::max(r, std::max(g, b));
    const float minimum = std::min(r, std::min(g, b));
    const float sum = maximum + minimum;
    const float l = sum * 0.5f;
    float h = 0.0f;
    float s = 0.0f;
    // Greys skip this and keep hue and saturation 0; for black it also avoids dividing by a zero
    // sum.
    if (minimum != maximum) {
        const float d = maximum - minimum;
        s = l >= 0.5f ? d / (2.0f - maximum - minimum) : d / sum;
        if (r == maximum) {
            h = (g - b) / d;
        } else if (g == maximum) {
            h = (b - r) / d + 2.0f;
        } else {
            h = (r - g) / d + 4.0f;
        }
    }
    // h counts sixths of the circle, and 42.67 is 256 / 6. It is negative when red leads and blue
    // exceeds green; the mask at packing wraps it: -0.5 floors to -22, and -22 & 0xFC is 232, hue
    // code 58.
    const auto hue = static_cast<std::int32_t>(std::floor(h * 42.666668f));
    auto saturation = static_cast<std::int32_t>(std::floor(s * 256.0f));
    auto lightness = static_cast<std::int32_t>(std::floor(l * 256.0f));
    saturation = std::clamp(saturation, 0, 255);
    // Bright colours lose saturation in steps. Above 217 at most 31 is left, which the 0xE0 mask
    // drops, so the packed saturation is 0.
    if (lightness < 0) {
        lightness = 0;
    } else if (lightness > 255) {
        lightness = 255;
        saturation >>= 4;
    } else if (lightness > 243) {
        saturation >>= 4;
    } else if (lightness > 217) {
        saturation >>= 3;
    } else if (lightness > 192) {
        saturation >>= 2;
    } else if (lightness > 179) {
        saturation >>= 1;
    }
    return static_cast<std::uint16_t>(((hue & 0xFC) << 8) + ((saturation & 0xE0) << 2) +
                                      (lightness >> 1));
}

std::uint16_t HslBlend(std::uint16_t code, std::int8_t targetHue, std::int8_t targetSaturation,
                       std::int8_t targetLightness, std::uint8_t amount) {
    std::int32_t hue = (code >> 10) & 63;
    std::int32_t saturation = (code >> 7) & 7;
    std::int32_t lightness = code & 127;
    const auto blend = [amount](std::int32_t component, std::int8_t target) {
        if (target == -1) return component;
        // The shift rounds down, so at amount 1 a 10 reaches a target of 9 at once, while a 9
        // stays put under a target of 10. Amount 128 lands on the target; amounts up to that, with
        // targets that fit their fields, keep the unmasked packing below in place.
        return component + (((target - component) * amount) >> 7);
    };
    hue = blend(hue, targetHue);
    saturation = blend(saturation, targetSaturation);
    lightness = blend(lightness, targetLightness);
    const auto packed = static_cast<std::uint32_t>(hue) << 10 |
                        static_cast<std::uint32_t>(saturation) << 7 |
                        static_cast<std::uint32_t>(lightness);
    return static_cast<std::uint16_t>(packed);
}

double HslChannel(double t, double p, double q) {
    // Climbs from p to q over the first sixth of the circle, holds q until one half, falls back to
    // p at two thirds and stays there.
    if (t * 6.0 < 1.0) return (q - p) * 6.0 * t + p;
    if (t + t < 1.0) return q;
    if (t * 3.0 < 2.0) return (q - p) * (0.6666666666666666 - t) * 6.0 + p;
    return p;
}

// Hue 0 with saturation and lightness 0.5 gives q 0.75 and p 0.25, so red is 192, green and blue
// 64: 0xC04040.
std::uint32_t HslToRgb(double hue, double saturation, double lightness) {
    double red = lightness;
    double green = lightness;
    double blue = lightness;
    if (saturation != 0.0) {
        const double q = lightness < 0.5 ? (saturation + 1.0) * lightness
                                         : (lightness + saturation) - lightness * saturation;
        const double p = (lightness + lightness) - q;
        constexpr double OneThird = 1.0 / 3.0;
        constexpr double TwoThirds = 2.0 / 3.0;
        red = HslChannel(hue > TwoThirds ? hue - TwoThirds : hue + OneThird, p, q);
        green = HslChannel(hue, p, q);
        blue = HslChannel(hue < OneThird ? hue + TwoThirds : hue - OneThird, p, q);
    }
    const auto toInt = [](double c) { return static_cast<std::int32_t>(c * 256.0); };
    return static_cast<std::uint32_t>((toInt(red) << 16) + (toInt(green) << 8) + toInt(blue));
}

}  // namespace mrth
