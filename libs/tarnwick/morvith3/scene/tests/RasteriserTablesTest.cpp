/*
 * Pins the values of the rasteriser's lookup tables: sine, cosine and reciprocals scaled by 65536,
 * the step from packed HSL to ARGB, and the 65,536-entry palette made from that step and a
 * brightness exponent. The palette and the random seed are shared state behind static calls, so
 * the palette tests build the palette before they read it. The last tests set the per-byte
 * brightness curve against a plain pow, then try exponents for which pow leaves the byte range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/LcgRandom.h"
#include "tarnwick/morvith3/scene/BrightnessCurve.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/TrigTables.h"

namespace mrth::tarnwick {
namespace {

TEST(Rasteriser3D, TrigAndReciprocalTablesHaveTheirTellingRows) {
    // The trig tables are filled before initTables, and the model code's
    // TrigTables and the rasteriser's getters are one pair of arrays.
    const std::int32_t* const sine = sineTable();
    const std::int32_t* const cosine = cosineTable();
    EXPECT_EQ(sine[512], 65535);
    Rasteriser3D::initTables();
    EXPECT_EQ(Rasteriser3D::getSineTable(), sine);
    EXPECT_EQ(Rasteriser3D::getCosineTable(), cosine);
    struct Row {
        int k;
        std::int32_t sine;
        std::int32_t cosine;
    };
    // A full turn is 2048 steps, so row 256 is 45 degrees: 65536 x 0.70711 is 46340.95, stored as
    // 46340. The fraction is cut toward zero on both signs, as -201.06 at row 2047 becomes -201.
    const Row rows[] = {{0, 0, 65536},     {1, 201, 65535},   {256, 46340, 46340}, {512, 65535, 0},
                        {1024, 0, -65535}, {1536, -65535, 0}, {2047, -201, 65535}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.k);
        EXPECT_EQ(sine[row.k], row.sine);
        EXPECT_EQ(cosine[row.k], row.cosine);
    }
    // cosine[0] is the only entry of either table at full magnitude.
    for (std::int32_t k = 1; k < TrigTableEntries; ++k) {
        ASSERT_LT(std::abs(sine[k]), 65536) << k;
        ASSERT_LT(std::abs(cosine[k]), 65536) << k;
    }
    const std::int32_t* const reciprocal = Rasteriser3D::getReciprocalTable();
    EXPECT_EQ(reciprocal[0], 0);
    EXPECT_EQ(reciprocal[1], 65536);
    EXPECT_EQ(reciprocal[2], 32768);
    EXPECT_EQ(reciprocal[2047], 32);
}

TEST(Rasteriser3D, WorkedColoursOfTheHslStep) {
    struct Worked {
        std::uint16_t hsl;
        std::uint32_t argb;
    };
    // 0x03C0, 0x57C0 and 0xABC0 share their low ten bits and differ in the top six: 0, 21 and 42
    // move the strongest channel from red to green to blue.
    const Worked worked[] = {{0x0000, 0xFF000000}, {0x007F, 0xFFFEFDFD}, {0x03C0, 0xFFF81308},
                             {0x57C0, 0xFF08F80B}, {0xABC0, 0xFF080BF8}, {0xFFFF, 0xFFFFFCFC}};
    for (const Worked& w : worked) {
        SCOPED_TRACE(w.hsl);
        EXPECT_EQ(Rasteriser3D::hslToArgb(w.hsl), w.argb);
        EXPECT_EQ(Rasteriser3D::adjustRgb(Rasteriser3D::hslToArgb(w.hsl), 1.0), w.argb);
    }
}

TEST(Rasteriser3D, PaletteBuildTakesOneGeneratorStepAndItsJitter) {
    constexpr std::int32_t seed = 987654321;
    SetLcgSeed(seed);
    Rasteriser3D::setBrightness(0.8);
    const std::int32_t drawn = LcgStep(seed, LcgMultiplier);
    // The seed equals one step from the start, so setBrightness may draw once and no more.
    EXPECT_EQ(LcgSeed(), drawn);

    // The jitter in single precision, widened, added to the exponent.
    const float jitter = static_cast<float>(drawn) * 2.7939677e-11f - 0.015f;
    const double exponent = 0.8 + static_cast<double>(jitter);
    const std::uint32_t* const palette = Rasteriser3D::getHslPalette();
    // 97 shares no factor with 128, so the sampled entries pass through all values of the low
    // seven bits.
    for (std::uint32_t i = 0; i < 65536; i += 97) {
        ASSERT_EQ(palette[i], Rasteriser3D::adjustRgb(
                                  Rasteriser3D::hslToArgb(static_cast<std::uint16_t>(i)), exponent))
            << i;
    }
}

TEST(Rasteriser3D, LightnessZeroIsOpaqueBlackAtEveryExponent) {
    for (const double exponent : {0.5, 1.0, 1.5}) {
        Rasteriser3D::buildHslPalette(exponent);
        const std::uint32_t* const palette = Rasteriser3D::getHslPalette();
        for (std::uint32_t i = 0; i < 65536; ++i) {
            ASSERT_NE(palette[i] >> 24, 0u) << i;  // no entry is transparent
            if ((i & 127) == 0) {
                ASSERT_EQ(palette[i], 0xFF000000u) << exponent << " " << i;
            }
        }
    }
}

// The looked-up curve against per-channel pow, for every byte.
TEST(BrightnessCurve, EqualsPowForEveryByte) {
    for (int step = 0; step < 50; ++step) {
        const double exponent = 0.45 + step * 0.0237;
        const BrightnessCurve curve(exponent);
        for (std::uint32_t c = 0; c < 256; ++c) {
            // The scale is 1 / 256: byte 64 at exponent 0.5 gives the root of 0.25, which is 0.5,
            // and so 128.
            const auto expected = static_cast<std::uint32_t>(
                std::pow(static_cast<double>(c) * 0.00390625, exponent) * 256.0);
            ASSERT_EQ(curve.channel(static_cast<std::uint8_t>(c)), expected)
                << exponent << " " << c;
            // An alpha other than 0xFF shows that apply leaves alpha alone.
            const std::uint32_t grey = 0x7F000000u | c << 16 | c << 8 | c;
            ASSERT_EQ(curve.apply(grey), 0x7F000000u | expected << 16 | expected << 8 | expected);
        }
    }
}

// An exponent of 0 or less gives 1 or more before the scale: the channel
// stops at 255 instead of carrying into its neighbour.
TEST(BrightnessCurve, NonPositiveExponentsStayWithinTheChannel) {
    // pow(0, 0) is 1, which scales to 256 and stops at 255.
    EXPECT_EQ(Rasteriser3D::adjustRgb(0xFF000000, 0.0), 0xFFFFFFFFu);
    EXPECT_EQ(Rasteriser3D::adjustRgb(0xFF102030, -1.0), 0xFFFFFFFFu);
    // pow gives NaN for these channels, and C++ leaves casting NaN to an integer undefined, so the
    // expected 0 has to be chosen before the cast.
    EXPECT_EQ(Rasteriser3D::adjustRgb(0x12345678, std::nan("")), 0x12000000u);
}

}  // namespace
}  // namespace mrth::tarnwick
