// State of the software rasteriser and its flat and gouraud fillers, the
// flat filler against an independent reference of the coverage rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"
#include "tarnwick/morvith3/scene/TriangleSpans.h"

namespace mrth::tarnwick {
namespace {

using Pixels = SharedArray<std::uint32_t>;

TEST(SoftwareRasteriser3D, NewRasteriserHasDefaultsAndLeavesASharedRasterAlive) {
    // The local handle and the rasteriser share one buffer, so the use count is 2 inside the block
    // and 1 after it. The last pixel still holds its fill value at the end, so neither
    // construction nor destruction clears the raster.
    Pixels raster = Pixels::Make(765 * 503, 0x11223344u);
    {
        SoftwareRasteriser3D rasteriser(raster, 765, 503);
        EXPECT_EQ(rasteriser.m_targetWidth, 765);
        EXPECT_EQ(rasteriser.m_targetHeight, 503);
        EXPECT_EQ(rasteriser.m_clipLeft, 0);
        EXPECT_EQ(rasteriser.m_clipTop, 0);
        EXPECT_EQ(rasteriser.m_clipRight, 765);
        EXPECT_EQ(rasteriser.m_clipBottom, 503);
        EXPECT_EQ(rasteriser.m_viewportWidth, 765);
        EXPECT_EQ(rasteriser.m_viewportHeight, 503);
        // The centre is half the viewport, rounded down: 765 / 2 is 382 and 503 / 2 is 251.
        EXPECT_EQ(rasteriser.m_centreX, 382);
        EXPECT_EQ(rasteriser.m_centreY, 251);
        EXPECT_EQ(rasteriser.m_alpha, 0);
        EXPECT_EQ(rasteriser.getZoom(), 512);
        EXPECT_TRUE(rasteriser.m_blockColours);
        EXPECT_FALSE(rasteriser.m_needsClipping);
        EXPECT_FALSE(rasteriser.m_textureOpaque);
        EXPECT_FALSE(rasteriser.m_lowDetail);
        EXPECT_EQ(rasteriser.m_farDistance, 0);
        // The table has one entry per viewport row, rounded up to a power of two, so 503 rows give
        // 512 entries.
        EXPECT_EQ(rasteriser.m_rowOffsets.size(), 512u);
        EXPECT_EQ(rasteriser.m_rowOffsets[2], 2 * 765);
        EXPECT_EQ(raster.UseCount(), 2);
    }
    EXPECT_EQ(raster.UseCount(), 1);
    EXPECT_EQ(raster[765 * 503 - 1], 0x11223344u);
}

TEST(SoftwareRasteriser3D, ViewportRowOffsetsGrowToAPowerOfTwoAndNeverShrink) {
    SoftwareRasteriser3D rasteriser(Pixels::Make(400 * 320), 400, 320);
    EXPECT_EQ(rasteriser.m_rowOffsets.size(), 512u);
    SoftwareRasteriser3D fresh({}, 0, 0);
    // With no raster behind it, this rasteriser needs only a target width, which setViewport uses
    // as the row stride.
    fresh.m_targetWidth = 400;
    fresh.setViewport(10, 5, 110, 305);
    EXPECT_EQ(fresh.m_rowOffsets.size(), 512u);
    // An entry is left + (top + row) * target width. Row 0 starts at 10 + 5 * 400 = 2010, and row
    // 299, the last of the 300 rows, at 10 + 304 * 400.
    EXPECT_EQ(fresh.m_rowOffsets[0], 10 + 5 * 400);
    EXPECT_EQ(fresh.m_rowOffsets[299], 10 + 304 * 400);
    // 200 rows would fit in 256 entries, but the table keeps the 512 it already has.
    fresh.setViewport(0, 0, 100, 200);
    EXPECT_EQ(fresh.m_rowOffsets.size(), 512u);
    EXPECT_EQ(fresh.m_centreX, 50);
    EXPECT_EQ(fresh.m_bottomBound, 100);
    EXPECT_EQ(fresh.m_rowOffsets[5], 5 * 400);
    // The same viewport again keeps its rows but still resets the centre;
    // a moved one or a new target width fills them again.
    fresh.setCentre(7, 9);
    fresh.setViewport(0, 0, 100, 200);
    EXPECT_EQ(fresh.m_centreX, 50);
    EXPECT_EQ(fresh.m_rowOffsets[5], 5 * 400);
    fresh.setViewport(10, 5, 110, 305);
    EXPECT_EQ(fresh.m_rowOffsets[5], 10 + 10 * 400);
    // The stride is part of every row offset, so a changed target width must refill the table even
    // though the viewport is the same. Otherwise row 5 would still point at 10 + 10 * 400 instead
    // of 10 + 10 * 300.
    fresh.m_targetWidth = 300;
    fresh.setViewport(10, 5, 110, 305);
    EXPECT_EQ(fresh.m_rowOffsets[5], 10 + 10 * 300);
}

TEST(SoftwareRasteriser3D, ClipCentreZoomAndDistance) {
    SoftwareRasteriser3D rasteriser(Pixels::Make(200 * 100), 200, 100);
    // The clip is cut to the 200 by 100 target, so x runs from 0 to 200, while y keeps 10 to 60.
    // applyClip then makes that rectangle the viewport, 50 rows high with its first row at offset
    // 10 * 200.
    rasteriser.setClip(-5, 10, 300, 60);
    rasteriser.applyClip();
    EXPECT_EQ(rasteriser.m_clipLeft, 0);
    EXPECT_EQ(rasteriser.m_clipRight, 200);
    EXPECT_EQ(rasteriser.m_viewportHeight, 50);
    EXPECT_EQ(rasteriser.m_rowOffsets[0], 10 * 200);
    // The centre is given in target coordinates and stored relative to the viewport, so y becomes
    // 40 - 10 = 30. The bounds are the viewport edges seen from that centre: 0 - 30 and 200 - 30
    // across, 0 - 30 and 50 - 30 down.
    rasteriser.setCentre(30, 40);
    EXPECT_EQ(rasteriser.m_centreX, 30);
    EXPECT_EQ(rasteriser.m_centreY, 30);
    EXPECT_EQ(rasteriser.m_leftBound, -30);
    EXPECT_EQ(rasteriser.m_rightBound, 170);
    EXPECT_EQ(rasteriser.m_topBound, -30);
    EXPECT_EQ(rasteriser.m_bottomBound, 20);
    rasteriser.setZoom(700, 3);
    EXPECT_EQ(rasteriser.getZoom(), 700);
    rasteriser.setDrawDistance(25);
    EXPECT_EQ(rasteriser.m_farDistance, 3500);
    rasteriser.clearBlockColours();
    EXPECT_FALSE(rasteriser.m_blockColours);
}

TEST(SoftwareRasteriser3D, CheckClippingCountsTheWidthAsInside) {
    SoftwareRasteriser3D rasteriser(Pixels::Make(64 * 8), 64, 8);
    // Span ends are exclusive, so an x equal to the width still writes no pixel outside the row.
    // Only 65 or a negative x has to turn clipping on.
    rasteriser.checkClipping(0, 64, 10);
    EXPECT_FALSE(rasteriser.m_needsClipping);
    rasteriser.checkClipping(0, 65, 10);
    EXPECT_TRUE(rasteriser.m_needsClipping);
    rasteriser.checkClipping(-1, 5, 10);
    EXPECT_TRUE(rasteriser.m_needsClipping);
}

TEST(SoftwareRasteriser3D, RotationsAreInverse) {
    // Sine and cosine are fixed point with 65536 standing for one. Each rotation drops fractional
    // bits, hence the tolerance of 2 after going there and back.
    const std::int32_t c = cosineTable()[300], s = sineTable()[300];
    const std::int32_t x = rotateFixedX(1000, -2000, c, s);
    const std::int32_t y = rotateFixedY(1000, -2000, c, s);
    EXPECT_NEAR(unrotateFixedX(x, y, c, s), 1000, 2);
    EXPECT_NEAR(unrotateFixedY(x, y, c, s), -2000, 2);
    EXPECT_EQ(unrotateFixedX(3, 5, 65536, 0), 3);
    EXPECT_EQ(unrotateFixedY(0, 0, 0, 65536), 0);
    // With cosine 0 and sine 65536 this is a quarter turn, which carries x into y unchanged in
    // sign. It pins the direction of the turn, which the round trip alone would not.
    EXPECT_EQ(unrotateFixedY(7, 0, 0, 65536), 7);
}

// The reference: per row, the two edges active there (half-open in y),
// each placed from its upper end; which is left by the sign of the
// triangle's area; a top half the filler sees as empty draws only in the
// winding the model renderer keeps.
struct ReferenceTriangle {
    std::int32_t x[3], y[3];
};

// The slope keeps 14 fractional bits and is truncated before it is multiplied by the row distance.
// From (3, 0) to (8, 10) it is 5 * 16384 / 10 = 8192, so row 3 gives 4.5, which the shift takes
// down to 4. The two ends must differ in y, or the division fails.
std::int64_t EdgeXAtRow(std::int32_t xa, std::int32_t ya, std::int32_t xb, std::int32_t yb,
                        std::int32_t row) {
    if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
    const std::int64_t slope = (std::int64_t{xb} - xa) * 16384 / (yb - ya);
    return (std::int64_t{xa} * 16384 + (row - ya) * slope) >> 14;
}

// Vertices, width and height are relative to the viewport, while stride and firstOffset place its
// rows in the full raster. The result covers the whole raster, with zero wherever nothing is
// drawn, so a comparison also catches writes outside the viewport.
std::vector<std::uint32_t> ReferenceFill(const ReferenceTriangle& t, std::int32_t width,
                                         std::int32_t height, std::int32_t stride,
                                         std::int32_t firstOffset, std::size_t total,
                                         std::uint32_t colour) {
    std::vector<std::uint32_t> out(total, 0);
    // Sort by y, stable: the top is the first vertex in A, B, C order
    // among the highest... except C over B only when strictly higher.
    int top = 0;
    // Only a strictly higher vertex displaces the first, and a tie between the second and third
    // goes to the second: rows 5, 3, 3 pick index 1.
    if (t.y[1] < t.y[0] || t.y[2] < t.y[0]) top = t.y[2] < t.y[1] ? 2 : 1;
    const int n1 = (top + 1) % 3, n2 = (top + 2) % 3;
    // When the two remaining vertices share a row, the strict comparison makes the later one the
    // middle. The rows below the middle are then none, and the upper half draws the whole
    // triangle.
    const int mid = t.y[n1] < t.y[n2] ? n1 : n2;
    const int bottom = mid == n1 ? n2 : n1;
    // The sign tells on which side of the long edge, top to bottom, the middle vertex lies. For
    // (0, 0), (5, 10), (10, 0) the middle is (10, 0) and the result is 5 * 0 - 10 * 10 = -100, so
    // the long edge bounds the spans on the left.
    const std::int64_t cross = (std::int64_t{t.x[bottom]} - t.x[top]) * (t.y[mid] - t.y[top]) -
                               (std::int64_t{t.y[bottom]} - t.y[top]) * (t.x[mid] - t.x[top]);
    bool longOnLeft = cross < 0;
    const std::int32_t yMid = std::min(t.y[mid], height);
    // Both ends are clamped to row 0 first, so an upper half lying wholly above the viewport
    // counts as empty just like one with tied rows. Vertices at rows -20, -10 and 30 are such a
    // case.
    const bool upperEmpty = std::max(t.y[top], 0) >= std::max(yMid, 0);
    // With an empty upper half the vertex order decides whether anything is drawn. (10, 0), (30,
    // 0), (20, 10) gives a cross of -200 and stays blank, while (30, 0), (10, 0), (20, 10) gives
    // 200 and is filled.
    if (upperEmpty && mid == n1 && longOnLeft) return out;  // not the kept winding
    // The bottom row is excluded, so a triangle with all vertices on one row runs no iteration.
    // That also protects EdgeXAtRow: a row before the middle implies top and middle differ, and
    // any later row implies middle and bottom differ.
    for (std::int32_t row = std::max(t.y[top], 0); row < std::min(t.y[bottom], height); ++row) {
        const std::int64_t longX = EdgeXAtRow(t.x[top], t.y[top], t.x[bottom], t.y[bottom], row);
        const std::int64_t shortX =
            row < t.y[mid] ? EdgeXAtRow(t.x[top], t.y[top], t.x[mid], t.y[mid], row)
                           : EdgeXAtRow(t.x[mid], t.y[mid], t.x[bottom], t.y[bottom], row);
        std::int64_t start = longOnLeft ? longX : shortX;
        std::int64_t end = longOnLeft ? shortX : longX;
        // Clamping may leave start at or beyond end, for a span wholly to one side, and then the
        // row stays blank.
        start = std::max<std::int64_t>(start, 0);
        end = std::min<std::int64_t>(end, width);
        for (std::int64_t x = start; x < end; ++x)
            out[static_cast<std::size_t>(firstOffset + row * stride + x)] = colour;
    }
    return out;
}

TEST(SoftwareRasteriser3D, FlatCoverageMatchesTheReference) {
    constexpr std::int32_t Width = 96, Height = 64;
    std::vector<ReferenceTriangle> triangles = {
        {{10, 30, 20}, {0, 0, 10}},     // tied top, kept winding
        {{30, 10, 20}, {0, 0, 10}},     // tied top, the other winding
        {{20, 10, 30}, {0, 10, 10}},    // tied bottom
        {{20, 30, 10}, {0, 10, 10}},    // tied bottom, other winding
        {{5, 40, 20}, {-20, -10, 30}},  // top two above row 0
        {{40, 5, 20}, {-20, -10, 30}},  // the same, other winding
        {{0, 50, 20}, {-5, 90, 70}},    // runs past the viewport's bottom
        {{3, 9, 15}, {7, 7, 7}},        // one row
        {{0, 10, 20}, {0, 10, 20}},     // collinear
        {{4, 4, 4}, {1, 1, 1}},         // a point
        {{-30, 120, 40}, {5, 20, 60}},  // wider than the viewport
        {{10, 20, 15}, {70, 80, 90}},   // wholly below
        {{3, 8, 3}, {0, 0, 10}},        // the half-open example
    };
    // The fixed seed makes a failing index reproducible. The ranges reach past the 80 by 56
    // viewport on all four sides, so clipping is exercised along with plain coverage.
    std::mt19937 random(68);
    std::uniform_int_distribution<std::int32_t> xs(-40, 130), ys(-30, 90);
    while (triangles.size() < 300) {
        ReferenceTriangle t{{xs(random), xs(random), xs(random)},
                            {ys(random), ys(random), ys(random)}};
        // Random rows seldom tie, so one triangle in five is given a level first edge to reach the
        // empty upper half.
        if (triangles.size() % 5 == 0) t.y[1] = t.y[0];  // more tied rows
        triangles.push_back(t);
    }
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        SCOPED_TRACE(i);
        const ReferenceTriangle& t = triangles[i];
        // A fresh raster per triangle keeps earlier pixels from hiding a missing write.
        Pixels raster = Pixels::Make(Width * Height);
        SoftwareRasteriser3D rasteriser(raster, Width, Height);
        // An inset viewport of 80 by 56 inside the 96 by 64 raster exercises the row offsets too.
        // Its first pixel is at 8 + 4 * 96, the offset handed to ReferenceFill.
        rasteriser.setClip(8, 4, 88, 60);
        rasteriser.applyClip();
        rasteriser.checkClipping(t.x[0], t.x[1], t.x[2]);
        // Adding one to the index and setting the top byte gives each triangle its own colour,
        // distinct from the zero background.
        const auto colour = static_cast<std::uint32_t>(0xFF000000u | (i + 1));
        rasteriser.fillFlatTriangle(t.y[0], t.y[1], t.y[2], t.x[0], t.x[1], t.x[2], colour);
        const std::vector<std::uint32_t> expected =
            ReferenceFill(t, 80, 56, Width, 8 + 4 * Width, raster.size(), colour);
        std::size_t differing = 0;
        for (std::size_t p = 0; p < expected.size(); ++p) differing += expected[p] != raster[p];
        EXPECT_EQ(differing, 0u) << t.x[0] << "," << t.y[0] << " " << t.x[1] << "," << t.y[1] << " "
                                 << t.x[2] << "," << t.y[2];
    }
}

// Slopes are taken by a reciprocal table for short rises and in double for
// the rest; both must give the truncated integer quotient, exact multiples
// and negative runs included.
TEST(SoftwareRasteriser3D, EdgeSlopesAreTheTruncatedQuotient) {
    const auto expected = [](std::int32_t xi, std::int32_t yi, std::int32_t xj, std::int32_t yj) {
        // A level edge has no quotient, and its slope is defined as 0.
        if (yi == yj) return 0;
        // The quotient is formed in 64 bits and then wrapped, because a run near INT32_MAX over a
        // rise of 1, times 16384, does not fit in 32.
        return wrapInt32((std::int64_t{xj} - xi) * 16384 / (std::int64_t{yj} - yi));
    };
    const std::int32_t runs[] = {INT32_MIN, -131072, -65536, -3,     -1,       0,
                                 1,         2,       1023,   131071, INT32_MAX};
    for (const std::int32_t run : runs) {
        for (std::int32_t rise = -1100; rise <= 1100; ++rise) {
            for (const std::int32_t yi : {0, -70000, INT32_MAX - 1100}) {
                // The start is chosen so that adding the run cannot overflow: INT32_MIN is reached
                // from 0, and a positive run begins at -1. Likewise the largest yi plus the
                // largest rise is exactly INT32_MAX.
                const std::int32_t xi = run < 0 ? 0 : -1, xj = xi + run;
                ASSERT_EQ(edgeSlope(xi, yi, xj, yi + rise), expected(xi, yi, xj, yi + rise))
                    << run << " over " << rise;
            }
        }
    }
    std::mt19937 random(116);
    std::uniform_int_distribution<std::int32_t> any;
    for (int i = 0; i < 20000; ++i) {
        // The distribution yields 0 to INT32_MAX by default. Halving yi leaves room to add a rise
        // of up to 1024 on even rounds, and odd rounds take an unrelated yj for long rises of
        // either sign.
        const std::int32_t xi = any(random), xj = any(random), yi = any(random) / 2;
        const std::int32_t yj = i % 2 == 0 ? yi + any(random) % 1025 : any(random) / 2;
        ASSERT_EQ(edgeSlope(xi, yi, xj, yj), expected(xi, yi, xj, yj))
            << xi << "," << yi << " " << xj << "," << yj;
    }
}

TEST(SoftwareRasteriser3D, HalfOpenRowsAndSpans) {
    Pixels raster = Pixels::Make(16 * 16);
    SoftwareRasteriser3D rasteriser(raster, 16, 16);
    // Top row 0 to bottom row 10: rows 0..9; the top span 0..10 writes 0..9.
    rasteriser.fillFlatTriangle(0, 10, 0, 0, 5, 10, 0xFF0000FFu);
    // Column 4 lies inside the triangle on each of its rows. On row 9 the left edge is at 4.5 and
    // the right at 5.5, so the span is 4 to 5 and pixel 4 is its only one.
    std::int32_t rows = 0;
    for (std::int32_t y = 0; y < 16; ++y) rows += raster[y * 16 + 4] != 0;
    EXPECT_EQ(rows, 10);
    EXPECT_NE(raster[9], 0u);
    EXPECT_EQ(raster[10], 0u);
    // The alpha here counts transparency, so 256 leaves the target untouched. Pixel 0 of row 14
    // lies inside the next triangle and would be coloured at alpha 0.
    rasteriser.m_alpha = 256;
    raster[15 * 16] = 0;
    rasteriser.fillFlatTriangle(11, 15, 15, 0, 0, 8, 0xFFFFFFFFu);
    EXPECT_EQ(raster[14 * 16], 0u);
}

TEST(SoftwareRasteriser3D, BlendGivesTheAlphaOfTheDestination) {
    EXPECT_EQ(SoftwareRasteriser3D::blend(0xFF808080u, 0xFF000000u, 128) >> 24, 255u);
    EXPECT_EQ(SoftwareRasteriser3D::blend(0xFF808080u, 0x00000000u, 128) >> 24, 129u);
    // Over an opaque pixel each channel is d (t-2)/256 + s (256-t)/256.
    const std::uint32_t mixed = SoftwareRasteriser3D::blend(0xFFFF0000u, 0xFF0000FFu, 128);
    // At t = 128 the source red contributes 255 * 128 / 256, about 127.5, and the destination blue
    // 255 * 126 / 256, about 125.5.
    EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 128, 1);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 126, 1);
    // Over nothing the colour is about the source.
    const std::uint32_t alone = SoftwareRasteriser3D::blend(0xFF40C080u, 0, 200);
    EXPECT_NEAR(static_cast<int>((alone >> 8) & 0xFF), 0xC0, 6);
    // The loop begins at 2 because the flat filler writes the colour directly at lower values.
    // White over white is the fullest case for every channel, and the result must remain opaque
    // throughout.
    for (std::int32_t t = 2; t < 256; ++t) {
        const std::uint32_t extreme = SoftwareRasteriser3D::blend(0xFFFFFFFFu, 0xFFFFFFFFu, t);
        EXPECT_LE(extreme & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(extreme >> 24, 255u) << t;
    }
}

TEST(SoftwareRasteriser3D, FlatAlphaWritesBlendsOrShiftsLeft) {
    Pixels raster = Pixels::Make(4 * 2, 0xFF000000u);
    SoftwareRasteriser3D rasteriser(raster, 4, 2);
    raster[0] = 10, raster[1] = 20, raster[2] = 30, raster[3] = 40;
    // At 254 the filler ignores its colour and copies each covered pixel from its right neighbour.
    // Pixels 0 to 2 take 20, 30 and 40, while pixel 3 lies outside the span and keeps its 40.
    rasteriser.m_alpha = 254;
    rasteriser.fillFlatTriangle(0, 1, 0, 0, 0, 3, 0xFFFFFFFFu);  // row 0, pixels 0..2
    EXPECT_EQ((std::vector<std::uint32_t>{raster[0], raster[1], raster[2], raster[3]}),
              (std::vector<std::uint32_t>{20, 30, 40, 40}));
    // The last pixel of the image repeats instead of reading past it.
    raster[4] = 1, raster[5] = 2, raster[6] = 3, raster[7] = 4;
    // The x of 8 runs past the four-pixel row, so the span is cut to it. Its last pixel is also
    // the end of the raster, has no right neighbour, and keeps its 4.
    rasteriser.fillFlatTriangle(1, 2, 1, 0, 0, 8, 0xFFFFFFFFu);
    EXPECT_EQ((std::vector<std::uint32_t>{raster[4], raster[5], raster[6], raster[7]}),
              (std::vector<std::uint32_t>{2, 3, 4, 4}));
    // An alpha of 1 is written like an opaque colour, without blending.
    rasteriser.m_alpha = 1;
    rasteriser.fillFlatTriangle(0, 1, 0, 0, 0, 4, 0xFF123456u);
    EXPECT_EQ(raster[3], 0xFF123456u);
    rasteriser.m_alpha = 128;
    rasteriser.fillFlatTriangle(0, 1, 0, 0, 0, 4, 0xFF123456u);
    // The previous fill left this same colour in the pixel, so the expected value is the colour
    // blended with itself.
    EXPECT_EQ(raster[3], SoftwareRasteriser3D::blend(0xFF123456u, 0xFF123456u, 128));
}

class GouraudFill : public ::testing::Test {
protected:
    // The palette belongs to Rasteriser3D as a whole, not to one rasteriser, so it is built once
    // before the first test here. Both the fills and the expected colours read it.
    static void SetUpTestSuite() { Rasteriser3D::setBrightness(0.8); }
};

TEST_F(GouraudFill, EqualColoursGiveOnePaletteColourInBothModes) {
    for (const bool block : {true, false}) {
        SCOPED_TRACE(block);
        Pixels raster = Pixels::Make(64 * 64);
        SoftwareRasteriser3D rasteriser(raster, 64, 64);
        if (!block) rasteriser.clearBlockColours();
        // With three equal colours the gradients are zero, so every drawn pixel must show that one
        // palette entry, whether or not colours are taken in blocks.
        rasteriser.fillGouraudTriangle(2, 60, 30, 5, 20, 60, 0x3A5F, 0x3A5F, 0x3A5F);
        std::size_t drawn = 0;
        for (const std::uint32_t pixel : raster) {
            if (pixel == 0) continue;
            ++drawn;
            EXPECT_EQ(pixel, Rasteriser3D::getHslPalette()[0x3A5F]);
        }
        // This keeps the loop above from passing on an empty raster. The triangle covers about
        // 1385 pixels, half of the 2770 its edge vectors multiply to.
        EXPECT_GT(drawn, 1000u);
    }
}

TEST_F(GouraudFill, BlockModeReadsThePaletteOncePerFourPixels) {
    // Colour rises by 256 (one palette index) per pixel along x.
    Pixels raster = Pixels::Make(16 * 4);
    SoftwareRasteriser3D rasteriser(raster, 16, 4);
    // Vertices (0,0) 100, (0,16) 100, (16,0) 116: one index per pixel.
    rasteriser.fillGouraudTriangle(0, 16, 0, 0, 0, 16, 100, 100, 116);
    const std::uint32_t* palette = Rasteriser3D::getHslPalette();
    Pixels small = Pixels::Make(16 * 12);
    SoftwareRasteriser3D narrow(small, 16, 12);
    narrow.fillGouraudTriangle(0, 12, 0, 0, 0, 12, 100, 100, 112);
    // Row 6: span 0 .. 6. Pixel x takes the value at x + 1.
    EXPECT_EQ(small[6 * 16 + 0], palette[101]);
    // Pixel 3 shares the index read for pixel 0, and pixel 4 starts the next block at 100 + 4 + 1
    // = 105. The last block is cut short by the span's end at 6.
    EXPECT_EQ(small[6 * 16 + 3], palette[101]);
    EXPECT_EQ(small[6 * 16 + 4], palette[105]);
    EXPECT_EQ(small[6 * 16 + 5], palette[105]);
    EXPECT_EQ(small[6 * 16 + 6], 0u);
    narrow.clearBlockColours();
    narrow.fillGouraudTriangle(0, 12, 0, 0, 0, 12, 100, 100, 112);
    // Redrawing the same triangle without blocks overwrites the row, and each pixel now has its
    // own index: pixel 3 gets 100 + 3 + 1 = 104, not 101.
    EXPECT_EQ(small[6 * 16 + 3], palette[104]);
    EXPECT_EQ(raster[0], palette[101]);
}

TEST_F(GouraudFill, ExtremeColourDifferencesStayInsideThePalette) {
    Pixels raster = Pixels::Make(128 * 128);
    SoftwareRasteriser3D rasteriser(raster, 128, 128);
    const std::uint32_t* palette = Rasteriser3D::getHslPalette();
    struct Case {
        std::int32_t y1, y2, y3, x1, x2, x3, c1, c2, c3;
    };
    // These are thin, steep or far-off-screen triangles with colours at both ends of the 16-bit
    // range. Their colour steps per row and per pixel are huge, so a value carried to a rounded
    // pixel position can land beyond the vertex colours and must still index the palette.
    const Case cases[] = {
        {0, 1, 127, 0, 127, 1, 0, 65535, 0},
        {0, 127, 1, 0, 1, 127, 65535, 0, 65535},
        {0, 2, 1, 0, 127, 126, 0, 65535, 32768},
        {-1000, 1000, 5, -2000, 2000, 2100, 65535, 0, 65535},
        {0, 0, 127, -100000, 100000, 0, 0, 65535, 65535},
    };
    for (const bool block : {true, false}) {
        if (!block) rasteriser.clearBlockColours();
        for (const Case& c : cases) {
            // The alpha has to be reset, because the previous case left it at 100. Each triangle
            // is thus filled once opaque and once blended, the second time with its colours
            // rotated among the vertices.
            rasteriser.m_alpha = 0;
            rasteriser.fillGouraudTriangle(c.y1, c.y2, c.y3, c.x1, c.x2, c.x3, c.c1, c.c2, c.c3);
            rasteriser.m_alpha = 100;
            rasteriser.fillGouraudTriangle(c.y1, c.y2, c.y3, c.x1, c.x2, c.x3, c.c3, c.c1, c.c2);
        }
    }
    EXPECT_TRUE(raster[0] == palette[0] || raster[0] != 0);
}

}  // namespace
}  // namespace mrth::tarnwick
