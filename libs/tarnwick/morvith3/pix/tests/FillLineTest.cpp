#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "ToolkitFixture.h"
#include "tarnwick/morvith3/pix/BlendOver.h"

namespace mrth::tarnwick {
namespace {

using test::SmallRaster;
using Pixels = std::set<std::pair<int, int>>;

TEST(PixToolkitClip, SetIntersectGetAndRestore) {
    SmallRaster r(40, 30);
    PixToolkit& t = r.toolkit();
    t.SetClip(-5, -1, 100, 100);
    EXPECT_EQ(t.ClipLeft(), 0);
    EXPECT_EQ(t.ClipTop(), 0);
    EXPECT_EQ(t.ClipRight(), 40);
    EXPECT_EQ(t.ClipBottom(), 30);

    t.IntersectClip(30, 20, 10, 5);  // disjoint: right < left, bottom < top
    ClipRect odd;
    t.GetClip(odd);
    EXPECT_EQ(odd.left, 30);
    EXPECT_EQ(odd.right, 10);
    t.FillRect(0, 0, 40, 30, 0xFFFFFF);
    t.FillCircle(20, 15, 10, 0xFFFFFF);
    t.DrawLine(0, 0, 39, 29, 0xFFFFFF);
    EXPECT_TRUE(r.changed(0).empty());

    // A record GetClip gave within the raster comes back exactly, even one
    // SetClip could not give.
    t.ResetClip();
    t.RestoreClip(odd);
    ClipRect back;
    t.GetClip(back);
    EXPECT_EQ(back.left, 30);
    EXPECT_EQ(back.top, 20);
    EXPECT_EQ(back.right, 10);
    EXPECT_EQ(back.bottom, 5);

    // A record from a larger raster is clamped to this one.
    t.RestoreClip({-7, -3, 200, 200});
    t.GetClip(back);
    EXPECT_EQ(back.left, 0);
    EXPECT_EQ(back.top, 0);
    EXPECT_EQ(back.right, 40);
    EXPECT_EQ(back.bottom, 30);
}

TEST(PixToolkitFill, ClearIgnoresTheClipAndFillsForceOpacity) {
    SmallRaster r(6, 4, 0x12345678);
    PixToolkit& t = r.toolkit();
    t.SetClip(1, 1, 2, 2);
    t.Clear();
    EXPECT_TRUE(r.changed(0).empty());

    t.ResetClip();
    t.FillRect(1, 1, 2, 2, 0x7F00FF00);  // the top byte is replaced
    EXPECT_EQ(r.at(1, 1), 0xFF00FF00u);
    SmallRaster opaque(6, 4);
    opaque.toolkit().FillRectAlpha(1, 1, 2, 2, 0x7F00FF00, 255);
    EXPECT_EQ(opaque.raster()[7], r.raster()[7]);
    opaque.toolkit().FillRectAlpha(0, 0, 6, 4, 0xFFFFFF, 0);
    EXPECT_EQ(opaque.changed(0), (Pixels{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));

    t.ClearRect(-1, -1, 3, 3);
    EXPECT_EQ(r.at(1, 1), 0u);
    EXPECT_EQ(r.at(2, 1), 0xFF00FF00u);
}

TEST(PixToolkitFill, AlphaOverEmptyIsTheSameEverywhere) {
    SmallRaster a(4, 1);
    SmallRaster b(4, 1);
    a.toolkit().DrawHLineAlpha(0, 0, 4, 0xAB123456, 77);
    b.toolkit().FillRectAlpha(0, 0, 4, 1, 0x123456, 77);
    EXPECT_EQ(a.at(2, 0), 0x4D123456u);
    EXPECT_EQ(a.at(2, 0), b.at(2, 0));
    a.toolkit().DrawHLineAlpha(0, 0, 4, 0x123456, 77);
    EXPECT_EQ(a.at(2, 0), BlendOver(0x4D123456u, 0x123456, 77));
}

TEST(PixToolkitLine, EndsIncludedAndEitherDirection) {
    SmallRaster r(8, 8);
    r.toolkit().DrawLine(0, 0, 3, 1, 0xFFFFFF);
    const Pixels expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1}};
    EXPECT_EQ(r.changed(0), expected);
    SmallRaster swapped(8, 8);
    swapped.toolkit().DrawLine(3, 1, 0, 0, 0xFFFFFF);
    EXPECT_EQ(swapped.changed(0), expected);
    EXPECT_EQ(r.at(0, 0), 0xFFFFFFFFu);

    // Steep and reversed lines are the same set of pixels either way.
    for (const auto& [x0, y0, x1, y1] : {std::array{1, 7, 6, 0}, std::array{0, 6, 7, 2},
                                         std::array{7, 7, 0, 3}, std::array{2, 0, 5, 7}}) {
        SmallRaster forward(8, 8);
        SmallRaster backward(8, 8);
        forward.toolkit().DrawLineAlpha(x0, y0, x1, y1, 0xFFFFFF, 100);
        backward.toolkit().DrawLineAlpha(x1, y1, x0, y0, 0xFFFFFF, 100);
        EXPECT_EQ(forward.changed(0), backward.changed(0));
        EXPECT_TRUE(forward.changed(0).contains({x0, y0}));
        EXPECT_TRUE(forward.changed(0).contains({x1, y1}));
    }

    SmallRaster dot(8, 8);
    dot.toolkit().DrawLine(5, 5, 5, 5, 0x123456);
    EXPECT_EQ(dot.changed(0), (Pixels{{5, 5}}));
}

TEST(PixToolkitLine, ClippedLineKeepsItsCourse) {
    SmallRaster full(16, 16);
    full.toolkit().DrawLine(-3, 2, 20, 11, 0xFFFFFF);
    SmallRaster clipped(16, 16);
    clipped.toolkit().SetClip(4, 0, 12, 16);
    clipped.toolkit().DrawLine(-3, 2, 20, 11, 0xFFFFFF);
    Pixels expected;
    for (const auto& [x, y] : full.changed(0)) {
        if (x >= 4 && x < 12) expected.emplace(x, y);
    }
    EXPECT_EQ(clipped.changed(0), expected);
}

// Alpha over empty pixels shows how often each pixel was blended: once
// gives alpha 128, twice 192.
TEST(PixToolkitRect, AlphaOutlineBlendsEachPixelOnce) {
    struct Case {
        int h;
        std::uint32_t lineAlpha;
        int pixels;
    };
    for (const Case c : {Case{1, 192, 5}, Case{2, 128, 10}, Case{3, 128, 12}, Case{5, 128, 16}}) {
        SCOPED_TRACE(c.h);
        SmallRaster r(8, 8);
        r.toolkit().DrawRectAlpha(1, 1, 5, c.h, 0xFFFFFF, 128);
        const Pixels drawn = r.changed(0);
        EXPECT_EQ(static_cast<int>(drawn.size()), c.pixels);
        for (const auto& [x, y] : drawn) {
            EXPECT_EQ(r.at(x, y) >> 24, c.lineAlpha) << x << "," << y;
        }
    }
    SmallRaster r(8, 8);
    r.toolkit().DrawRect(1, 1, 5, 3, 0x00FF00);
    EXPECT_EQ(r.changed(0).size(), 12u);
}

TEST(PixToolkitGradient, OneRowAndTallGradientsUseTheTopColour) {
    SmallRaster r(4, 4);
    PixToolkit& t = r.toolkit();
    t.FillGradient(0, 0, 4, 1, 0x102030, 0xFFFFFF);
    EXPECT_EQ(r.at(3, 0), 0x00102030u);                  // alpha 0 stored
    t.FillGradient(0, 1, 4, 70000, 0x405060, 0xFFFFFF);  // step 0
    EXPECT_EQ(r.at(0, 3), 0x00405060u);
    t.FillGradientAlpha(0, 0, 4, 1, 0x0A0B0C, 0xFFFFFF, 255, 0);
    EXPECT_EQ(r.at(0, 0), 0xFF0A0B0Cu);
    SmallRaster tall(2, 3);
    tall.toolkit().FillGradientAlpha(0, -5, 2, 70000, 0x0A0B0C, 0xFFFFFF, 255, 0);
    EXPECT_EQ(tall.at(1, 2), 0xFF0A0B0Cu);
}

TEST(PixToolkitGradient, BlendingPartOfTheWay) {
    SmallRaster r(2, 4);
    PixToolkit& t = r.toolkit();
    // step 16384: t = 0, 16384, 32768, 49152; rows split the colours.
    t.FillGradient(0, 0, 2, 4, 0xFF0000, 0x0000FF);
    EXPECT_EQ(r.at(0, 0), 0x00FF0000u);
    EXPECT_EQ(r.at(0, 2), 0x007F007Fu);  // (255 x 128 + 0) / 256
    EXPECT_EQ(r.at(0, 3), 0x003F00BFu);

    // Both alphas 255: rows with t a multiple of 256 are opaque, others 254.
    SmallRaster opaque(1, 3);
    opaque.toolkit().FillGradientAlpha(0, 0, 1, 3, 0xFFFFFF, 0xFFFFFF, 255, 255);
    EXPECT_EQ(opaque.at(0, 0) >> 24, 255u);  // t = 0
    EXPECT_EQ(opaque.at(0, 1) >> 24, 254u);  // t = 21845
    EXPECT_EQ(opaque.at(0, 2) >> 24, 254u);

    // Top alpha 0: the first row is left alone.
    SmallRaster fade(1, 2, 0xFF000000);
    fade.toolkit().FillGradientAlpha(0, 0, 1, 2, 0xFFFFFF, 0xFFFFFF, 0, 255);
    EXPECT_EQ(fade.at(0, 0), 0xFF000000u);
    // u = v = 128: alpha 127, each channel 127 + 127.
    EXPECT_EQ(fade.at(0, 1), BlendOver(0xFF000000, 0xFEFEFE, 127));

    // A clipped top starts part-way down the gradient.
    SmallRaster cut(2, 4);
    cut.toolkit().SetClip(0, 2, 2, 4);
    cut.toolkit().FillGradient(0, 0, 2, 4, 0xFF0000, 0x0000FF);
    EXPECT_EQ(cut.at(1, 2), r.at(1, 2));
    EXPECT_EQ(cut.at(1, 1), 0u);
}

TEST(PixToolkitPattern, AnchoredAtItsOwnCornerAndBoundedByTheRaster) {
    const std::array<std::uint8_t, 6> pattern = {0, 1, 1, 1, 0, 0};  // width 3, two rows
    SmallRaster r(6, 4);
    r.toolkit().SetClip(2, 2, 3, 3);  // ignored: the raster bounds a pattern
    r.toolkit().FillRectPattern(-2, 0, 8, 4, 0xFF000001, 0xFF000002, pattern, 3,
                                PatternBlend::Overwrite);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const int i = x + 2;  // offset from the rectangle's corner
            const std::uint8_t byte = pattern[static_cast<std::size_t>((y % 2) * 3 + i % 3)];
            EXPECT_EQ(r.at(x, y), byte == 0 ? 0xFF000001u : 0xFF000002u) << x << "," << y;
        }
    }

    // A pattern shorter than a row, or a width of 0 or less, draws nothing.
    SmallRaster none(6, 4);
    const std::array<std::uint8_t, 2> shortPattern = {1, 1};
    none.toolkit().FillRectPattern(0, 0, 6, 4, 0xFFFFFFFF, 0xFFFFFFFF, shortPattern, 3,
                                   PatternBlend::Overwrite);
    none.toolkit().FillRectPattern(0, 0, 6, 4, 0xFFFFFFFF, 0xFFFFFFFF, pattern, 0,
                                   PatternBlend::Overwrite);
    none.toolkit().FillRectPattern(0, 0, 6, 4, 0xFFFFFFFF, 0xFFFFFFFF, pattern, -3,
                                   PatternBlend::Overwrite);
    EXPECT_TRUE(none.changed(0).empty());
}

TEST(PixToolkitPattern, BlendFlag) {
    const std::array<std::uint8_t, 4> pattern = {0, 1, 1, 0};
    SmallRaster r(4, 1);
    r.fill(0xFF202020);
    r.toolkit().DrawHLine(0, 0, 1, 0);  // leave pixel 0 opaque black
    r.toolkit().ClearRect(3, 0, 1, 1);  // and pixel 3 empty
    r.toolkit().FillRectPattern(0, 0, 4, 1, 0x00FFFFFF, 0x80FF0000, pattern, 4,
                                PatternBlend::Blend);
    EXPECT_EQ(r.at(0, 0), 0xFF000000u);                            // alpha 0 leaves it
    EXPECT_EQ(r.at(1, 0), BlendOver(0xFF202020, 0xFF0000, 0x80));  // blended
    EXPECT_EQ(r.at(2, 0), BlendOver(0xFF202020, 0xFF0000, 0x80));
    EXPECT_EQ(r.at(3, 0), 0x00FFFFFFu);  // empty: as it stands
}

TEST(PixToolkitSpanMask, SpansCutToTheRasterWithoutTheClip) {
    SmallRaster r(6, 3);
    r.toolkit().SetClip(0, 0, 1, 1);
    const std::array<std::int32_t, 4> starts = {-2, 3, 0, 0};
    const std::array<std::int32_t, 4> lengths = {4, 10, 0, 6};
    r.toolkit().DrawSpanMask(0, 0, starts, lengths);
    EXPECT_EQ(r.changed(0), (Pixels{{0, 0}, {1, 0}, {3, 1}, {4, 1}, {5, 1}}));
    EXPECT_EQ(r.at(4, 1), 0xFF000000u);
}

// A 3 x 2 mask repeated from the rectangle's corner, cut by a clip on each
// side in turn: every pixel left keeps the phase of (x, y).
TEST(PixToolkitMaskedRect, RepeatsTheMaskFromTheCornerWithinTheClip) {
    const std::array<std::uint8_t, 6> mask = {0, 255, 0, 7, 0, 0};
    constexpr std::uint32_t Under = 0xFF102030;
    constexpr std::uint32_t Over = 0xFFE0D0C0;
    struct Case {
        ClipRect clip;
        std::int32_t x, y, w, h;
    };
    const Case cases[] = {
        {{0, 0, 10, 8}, 1, 1, 7, 5},    // inside
        {{3, 0, 10, 8}, 1, 1, 7, 5},    // left
        {{0, 0, 5, 8}, 1, 1, 7, 5},     // right
        {{0, 2, 10, 8}, 1, 1, 7, 5},    // top
        {{0, 0, 10, 4}, 1, 1, 7, 5},    // bottom
        {{0, 0, 10, 8}, -4, -3, 9, 7},  // off the raster's corner
        {{0, 0, 5, 5}, 2, 3, 3, 2},     // the mask's own size, touching the clip's corner
        {{0, 0, 5, 5}, 2, 3, 3, 3},     // one row past the clip
        {{0, 0, 10, 8}, 2, 1, 3, 5},    // the mask's width, its rows repeated
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        SmallRaster r(10, 8);
        r.toolkit().SetClip(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        r.toolkit().FillMaskedRect(c.x, c.y, c.w, c.h, Under, Over, mask, 3);
        for (std::int32_t py = 0; py < 8; ++py) {
            for (std::int32_t px = 0; px < 10; ++px) {
                const bool inside =
                    px >= std::max(c.x, c.clip.left) && px < std::min(c.x + c.w, c.clip.right) &&
                    py >= std::max(c.y, c.clip.top) && py < std::min(c.y + c.h, c.clip.bottom);
                std::uint32_t expected = 0;
                if (inside) {
                    const std::size_t byte =
                        static_cast<std::size_t>((py - c.y) % 2 * 3 + (px - c.x) % 3);
                    expected = mask[byte] == 0 ? Under : Over;
                }
                ASSERT_EQ(r.at(px, py), expected) << px << ", " << py;
            }
        }
    }
}

TEST(PixToolkitMaskedRect, AlphaZeroLeavesThePixelAndPartAlphaBlends) {
    const std::array<std::uint8_t, 2> mask = {0, 255};
    SmallRaster r(4, 1, 0xFF204060);
    r.toolkit().FillMaskedRect(0, 0, 4, 1, 0, 0x80FFFFFF, mask, 2);
    EXPECT_EQ(r.at(0, 0), 0xFF204060u);
    EXPECT_EQ(r.at(1, 0), BlendOver(0xFF204060, 0xFFFFFF, 0x80));
    EXPECT_EQ(r.at(2, 0), 0xFF204060u);
    // A mask shorter than a row, or of no width, draws nothing.
    r.toolkit().FillMaskedRect(0, 0, 4, 1, 0xFF000000, 0xFF000000, mask, 3);
    r.toolkit().FillMaskedRect(0, 0, 4, 1, 0xFF000000, 0xFF000000, mask, 0);
    EXPECT_EQ(r.at(0, 0), 0xFF204060u);
}

}  // namespace
}  // namespace mrth::tarnwick
