/*
 * Checks the small maths helpers behind colours and geometry against values worked out by hand:
 * packed HSL colours and their shared palette, the sine table, matrices, vectors, rectangles and
 * integer bit operations. The palette test depends on state outside itself: it needs a process in
 * which the palette has not been built yet, and it reseeds and reads the C library's shared rand()
 * sequence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>
#include <tuple>
#include <vector>

#include "core/BitMath.h"
#include "core/Float3.h"
#include "core/Float4.h"
#include "core/HslColour.h"
#include "core/Matrix3x4.h"
#include "core/Matrix4.h"
#include "core/Rect.h"
#include "core/SineTable.h"

namespace mrth {
namespace {

// A packed colour holds the hue in its top six bits, the saturation in the three bits from bit 7
// and the lightness in the low seven, so the ranges are 0-63, 0-7 and 0-127.
int Hue(std::uint16_t code) {
    return code >> 10;
}
int Saturation(std::uint16_t code) {
    return (code >> 7) & 7;
}
int Lightness(std::uint16_t code) {
    return code & 127;
}

// Two threads ask for the palette at once: one build (rand() drawn once),
// one pointer, and every entry a 24-bit colour.
TEST(HslColour, PaletteBuiltOnceWithZeroTopBytes) {
    ASSERT_EQ(HslPaletteIfBuilt(), nullptr);
    // Learns the second number that seed 99 gives, then seeds again. If the build draws exactly
    // once, the next rand() returns this same number; two builds would draw twice and move past
    // it.
    std::srand(99);
    std::rand();
    const int second = std::rand();
    std::srand(99);

    const std::uint32_t* seen[2] = {};
    std::thread a([&] { seen[0] = BuildHslPalette(); });
    std::thread b([&] { seen[1] = BuildHslPalette(); });
    a.join();
    b.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(HslPaletteIfBuilt(), seen[0]);
    EXPECT_EQ(std::rand(), second);

    const std::uint32_t* palette = seen[0];
    for (std::uint32_t i = 0; i < HslPaletteEntries; ++i) {
        ASSERT_EQ(palette[i] & 0xFF000000u, 0u) << i;
        if ((i & 127) == 0) {
            ASSERT_EQ(palette[i], 0u) << i;  // lightness 0 is black
        }
    }
    // Full lightness: q = 1 for every saturation, so white-ish on all channels.
    EXPECT_EQ(palette[127] & 0xFF, palette[127] >> 16);
    // Hue 0, saturation 0, lightness 64: red is q = 0.53125 raised to the
    // exponent in [0.685, 0.715], so 162-165 for any draw of rand().
    EXPECT_GE(palette[64] >> 16, 162u);
    EXPECT_LE(palette[64] >> 16, 165u);
    // A saturated mid red: red the strongest channel for hue 0.
    const std::uint32_t red = palette[(0 << 10) | (7 << 7) | 64];
    EXPECT_GT(red >> 16, (red >> 8) & 0xFF);
    EXPECT_GT(red >> 16, red & 0xFF);
}

TEST(HslColour, RgbToHsl) {
    const std::uint16_t white = RgbToHsl(0xFFFFFF);
    EXPECT_EQ(Lightness(white), 127);
    EXPECT_EQ(Saturation(white), 0);
    EXPECT_EQ(RgbToHsl(0x000000), 0);
    const std::uint16_t red = RgbToHsl(0xFF0000);
    EXPECT_EQ(Hue(red), 0);
    EXPECT_EQ(Saturation(red), 7);
    EXPECT_EQ(Lightness(red), 63);
    // Blue lies two thirds of the way round the circle: 64 * 2/3 = 42.67, cut to 42.
    EXPECT_EQ(Hue(RgbToHsl(0x0000FF)), 42);
    // Red above blue: the hue is negative and wraps in its byte.
    const std::uint16_t magenta = RgbToHsl(0xFF0080);
    EXPECT_EQ(Hue(magenta), 58);  // floor(-21.4) = -22, whose byte 0xEA gives hue 58
}

TEST(HslColour, HslBlend) {
    const std::uint16_t code = (20 << 10) | (3 << 7) | 40;
    // The last argument is the weight out of 128, and -1 leaves that part of the colour unchanged.
    EXPECT_EQ(HslBlend(code, -1, -1, -1, 128), code);
    EXPECT_EQ(HslBlend(code, 50, 7, 100, 0), code);
    EXPECT_EQ(Lightness(HslBlend(code, -1, -1, 100, 128)), 100);
    EXPECT_EQ(HslBlend(code, -1, -1, 100, 128) & ~127, code & ~127);
    // A weight of 64 goes half way: hue 20 to 40 gives 30, saturation 3 to 7 gives 5, and
    // lightness 40 to 0 gives 20.
    const std::uint16_t half = HslBlend(code, 40, 7, 0, 64);
    EXPECT_EQ(Hue(half), 30);
    EXPECT_EQ(Saturation(half), 5);
    EXPECT_EQ(Lightness(half), 20);
    // Moving down rounds toward minus infinity (arithmetic shift).
    EXPECT_EQ(Lightness(HslBlend(41, -1, -1, 0, 1)), 40);
}

TEST(HslColour, HslToRgb) {
    EXPECT_EQ(HslToRgb(0.0, 0.0, 0.5), 0x808080u);
    // Just short of full saturation. At lightness 0.5 the strong channel is 0.5 * (1 + 255/256) =
    // 0.998 and the weak one 0.002, which must still come out as 0xFF and 0x00.
    constexpr double Most = 255.0 / 256.0;
    EXPECT_EQ(HslToRgb(0.0, Most, 0.5), 0xFF0000u);
    EXPECT_EQ(HslToRgb(1.0 / 3.0, Most, 0.5), 0x00FF00u);
    EXPECT_EQ(HslToRgb(2.0 / 3.0, Most, 0.5), 0x0000FFu);
    EXPECT_EQ(HslToRgb(0.5, 0.0, 0.0), 0u);
}

TEST(SineTable, Entries) {
    std::vector<std::int32_t> table(SineTableEntries, 12345);
    // Two passes with a step of 2, one from 0 and one from 1, fill the even and the odd entries.
    // Together they must equal the table computed entry by entry.
    FillSineTable(table, 0, SineTableEntries, 2);
    FillSineTable(table, 1, SineTableEntries, 2);
    // A full turn is 32768 entries, so the peak is at 8192. Entry 1 is about 16383 * sin(2 * pi /
    // 32768) = 3.14, stored as 3, and the last entry is -3, not the -4 that rounding down would
    // give.
    const std::pair<std::size_t, std::int32_t> cases[] = {
        {0, 0}, {1, 3}, {8192, 16383}, {16384, 0}, {24576, -16383}, {32767, -3}};
    for (const auto& [index, value] : cases) EXPECT_EQ(table[index], value) << index;
    for (std::size_t i = 0; i < table.size(); ++i) ASSERT_EQ(table[i], SineTableEntry(i));
    FillSineTable(table, 0, SineTableEntries + 100, 1);  // end clamped to the table
}

TEST(Matrices, RotateTranslateAndBuild) {
    Matrix3x4 m = Matrix3x4::Identity();
    m.Translate(1, 2, 3);
    m.RotateZ(static_cast<float>(M_PI / 2));
    // Rotating after the translation turns the translation as well.
    EXPECT_NEAR(m.m[3][0], -2, 1e-6);
    EXPECT_NEAR(m.m[3][1], 1, 1e-6);
    EXPECT_NEAR(m.m[3][2], 3, 1e-6);
    EXPECT_NEAR(m.m[0][1], 1, 1e-6);  // x axis now points along y
    // Half a turn about x negates y and z in the translation row too: (-2, 1, 3) becomes (-2, -1,
    // -3).
    m.RotateX(static_cast<float>(M_PI));
    EXPECT_NEAR(m.m[3][1], -1, 1e-6);
    EXPECT_NEAR(m.m[3][2], -3, 1e-6);
    Matrix3x4 y = Matrix3x4::Identity();
    y.RotateY(static_cast<float>(M_PI / 2));
    EXPECT_NEAR(y.m[0][2], -1, 1e-6);
    EXPECT_NEAR(y.m[2][0], 1, 1e-6);

    const float rows[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const Matrix4 four = Matrix4::FromRotationTranslation(rows, Float3{10, 11, 12});
    const float expected[4][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(four.m[r][c], expected[r][c]);
    }
}

TEST(Vectors, NormalizeLerpAndRect) {
    Float3 v{3, 0, 4};
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    // A zero vector has no direction, so it stays zero instead of being divided by its length.
    Float3 zero;
    zero.Normalize();
    EXPECT_EQ(zero, (Float3{0, 0, 0}));

    EXPECT_EQ(LerpFloat4({0, 10, -4, 1}, {10, 20, 4, 1}, 0.5f), (Float4{5, 15, 0, 1}));

    // Without an overlap the size turns negative: the left edge is max(0, 20) = 20 and the right
    // edge min(10, 25) = 10, so the width is -10.
    EXPECT_EQ(Rect::Intersect({0, 0, 10, 10}, {20, 20, 5, 5}), Rect(20, 20, -10, -10));
    EXPECT_EQ(Rect::Intersect({0, 0, 10, 10}, {5, -5, 10, 10}), Rect(5, 0, 5, 5));
    Rect r;
    r.Set(1, 2, 3, 4);
    EXPECT_EQ(r, Rect(1, 2, 3, 4));
    EXPECT_NE(r, Rect(1, 2, 3, 5));
    // Edges past the 32-bit range do not overflow.
    EXPECT_EQ(Rect::Intersect({INT32_MAX - 1, 0, 10, 1}, {0, 0, INT32_MAX, 1}).width, 1);
}

TEST(BitMath, Tables) {
    const std::pair<std::int32_t, int> lengths[] = {{0, 0},   {1, 1},   {4, 3},          {7, 3},
                                                    {255, 8}, {256, 9}, {0x40000000, 31}};
    for (const auto& [value, bits] : lengths) EXPECT_EQ(BitLength(value), bits) << value;

    EXPECT_EQ(ReverseBits(1, 4), 8u);
    EXPECT_EQ(ReverseBits(6, 3), 3u);
    EXPECT_EQ(ReverseBits(0xFF, 0), 0u);
    EXPECT_EQ(ReverseBits(0xFF, -3), 0u);
    EXPECT_EQ(ReverseBits(1, 32), 0x80000000u);

    // For a negative dividend the results follow (a - 1) / b + 1, with the division cut toward
    // zero: -3 and 2 give -4 / 2 + 1 = -1, while -1 and 8 give 0 + 1 = 1. With INT32_MIN, a - 1 no
    // longer fits in 32 bits.
    const std::tuple<std::int32_t, std::int32_t, std::int32_t> divisions[] = {
        {7, 2, 3}, {-1, 8, 1}, {-3, 2, -1}, {-8, 8, 0}, {0, 5, 0}, {INT32_MIN, 2, -1073741823}};
    for (const auto& [a, b, q] : divisions) EXPECT_EQ(DivideBiased(a, b), q) << a << "/" << b;

    const std::tuple<std::int32_t, std::int32_t, std::int32_t> gcds[] = {
        {12, 18, 6}, {18, 12, 6}, {7, 0, 7}, {0, 7, 7}, {0, 0, 0}, {17, 5, 1}};
    for (const auto& [a, b, g] : gcds) EXPECT_EQ(Gcd(a, b), g) << a << "," << b;

    EXPECT_EQ(ShiftRight(0x8000000000000000ull, 63), 1u);
    // The count is taken modulo 64, so 72 shifts by 8. A plain C++ shift by 64 or more would be
    // undefined.
    EXPECT_EQ(ShiftRight(0x100, 64 + 8), 1u);
}

}  // namespace
}  // namespace mrth
