#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "ToolkitFixture.h"
#include "tarnwick/morvith3/pix/BlendOver.h"
#include "tarnwick/morvith3/pix/CircleSpanIterator.h"

namespace mrth::tarnwick {
namespace {

using test::SmallRaster;
using Pixels = std::set<std::pair<int, int>>;

// The disc rule, straight from its definition, in 128 bits.
bool InDisc(std::int64_t dx, std::int64_t dy, std::int64_t r) {
    if (std::llabs(dy) > r) return false;
    const __int128 x = std::llabs(dx);
    const __int128 y = std::llabs(dy);
    return x * x + y * y - std::max(x, y) <= __int128{r} * r;
}

// Largest x with the pixel in the disc, by bisection.
std::int64_t HalfWidth(std::int64_t dy, std::int64_t r) {
    std::int64_t low = 0;
    std::int64_t high = r + 1;  // not in the disc
    while (high - low > 1) {
        const std::int64_t mid = low + (high - low) / 2;
        (InDisc(mid, dy, r) ? low : high) = mid;
    }
    return low;
}

Pixels Disc(int r) {
    Pixels out;
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            if (InDisc(dx, dy, r)) out.emplace(dx, dy);
        }
    }
    return out;
}

TEST(CircleSpanIterator, EqualsTheDiscRuleFromEveryFirstRow) {
    for (int r = 0; r <= 300; ++r) {
        std::vector<std::int32_t> widths;
        for (int dy = -r; dy <= r; ++dy)
            widths.push_back(static_cast<std::int32_t>(HalfWidth(dy, r)));
        for (int first = -r; first <= r; ++first) {
            CircleSpanIterator rows(r, first);
            for (int dy = first; dy <= r; ++dy) {
                const std::int32_t width = rows.next();
                // A plain test first: 18 million rows are walked here.
                if (width != widths[static_cast<std::size_t>(dy + r)]) {
                    FAIL() << "radius " << r << " first " << first << " row " << dy << ": " << width
                           << " for " << widths[static_cast<std::size_t>(dy + r)];
                }
            }
        }
    }
}

TEST(CircleSpanIterator, TellingRadii) {
    const auto walk = [](int r) {
        std::vector<std::int32_t> out;
        CircleSpanIterator rows(r, -r);
        for (int dy = -r; dy <= r; ++dy) out.push_back(rows.next());
        return out;
    };
    EXPECT_EQ(walk(0), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(walk(1), (std::vector<std::int32_t>{1, 1, 1}));
    EXPECT_EQ(walk(2), (std::vector<std::int32_t>{1, 2, 2, 2, 1}));
    EXPECT_EQ(walk(8),
              (std::vector<std::int32_t>{2, 4, 5, 6, 7, 7, 8, 8, 8, 8, 8, 7, 7, 6, 5, 4, 2}));
}

// r^2 passes 32 bits above 46,340; the walk stays exact up to the largest
// radius, and starting far inside a huge disc does not walk its width.
TEST(CircleSpanIterator, LargeRadiiStayExact) {
    for (const std::int32_t r : {46340, 46341, 100000, 2147483647}) {
        for (const std::int32_t first : {-r, -r + 1, -r / 2, -1, 0, r / 3, r - 1}) {
            CircleSpanIterator rows(r, first);
            const std::int64_t end = std::min(std::int64_t{first} + 3, std::int64_t{r} + 1);
            for (std::int64_t dy = first; dy < end; ++dy) {
                ASSERT_EQ(rows.next(), HalfWidth(dy, r)) << r << " " << first << " " << dy;
            }
        }
    }
    CircleSpanIterator whole(50000, -50000);
    for (std::int64_t dy = -50000; dy <= 50000; ++dy) {
        ASSERT_EQ(whole.next(), HalfWidth(dy, 50000)) << dy;
    }
}

TEST(SoftwareShapes, DiscsInsideAndAcrossTheClip) {
    for (const int r : {0, 1, 2, 7, 12}) {
        SCOPED_TRACE(r);
        SmallRaster inside(40, 40);
        inside.toolkit().FillCircle(20, 20, r, 0x123456);
        EXPECT_EQ(inside.changed(0, 20, 20), Disc(r));
        EXPECT_EQ(inside.at(20, 20), 0xFF123456u);

        // Centre above the clip top: below it, exactly the rows of the disc.
        SmallRaster cut(40, 40);
        cut.toolkit().SetClip(3, 20, 30, 40);
        cut.toolkit().FillCircle(20, 18, r, 0x123456);
        Pixels expected;
        for (const auto& [dx, dy] : Disc(r)) {
            if (18 + dy >= 20 && 20 + dx >= 3 && 20 + dx < 30) expected.emplace(dx, dy);
        }
        EXPECT_EQ(cut.changed(0, 20, 18), expected);
    }
}

TEST(SoftwareShapes, ShapeColoursKeepAnAlphaByteAndOpaqueTheRest) {
    SmallRaster r(9, 9);
    r.toolkit().FillCircle(4, 4, 1, 0x80FF0000);
    EXPECT_EQ(r.at(4, 4), 0x80FF0000u);  // written, not blended
    r.toolkit().FillCircle(4, 4, 0, 0x00123456);
    EXPECT_EQ(r.at(4, 4), 0xFF123456u);
    r.toolkit().FillCircleAlpha(4, 4, 1, 0x0000FF, 100);
    EXPECT_EQ(r.at(4, 4), BlendOver(0xFF123456u, 0x0000FF, 100));
    EXPECT_EQ(r.at(3, 3), BlendOver(0x80FF0000u, 0x0000FF, 100));
    EXPECT_EQ(r.at(0, 0), 0u);
}

TEST(SoftwareShapes, Rings) {
    SmallRaster r(30, 30);
    r.toolkit().FillRing(15, 15, 8, 8, 0xFFFFFF);  // inner disc: the centre alone
    Pixels expected = Disc(8);
    expected.erase({0, 0});
    EXPECT_EQ(r.changed(0, 15, 15), expected);

    SmallRaster full(30, 30);
    full.toolkit().FillRing(15, 15, 8, 9, 0xFFFFFF);  // a disc
    EXPECT_EQ(full.changed(0, 15, 15), Disc(8));
    SmallRaster negative(30, 30);
    negative.toolkit().FillRingAlpha(15, 15, 8, -1, 0xFFFFFF, 255);  // unsigned: larger
    EXPECT_EQ(negative.changed(0, 15, 15), Disc(8));

    SmallRaster band(30, 30);
    band.toolkit().SetClip(0, 12, 30, 30);
    band.toolkit().FillRingAlpha(15, 15, 9, 3, 0xFFFFFF, 128);
    Pixels ring;
    for (const auto& p : Disc(9)) {
        if (!Disc(6).contains(p) && 15 + p.second >= 12) ring.insert(p);
    }
    EXPECT_EQ(band.changed(0, 15, 15), ring);
    EXPECT_EQ(band.at(15 + 9, 15), 0x80FFFFFFu);

    SmallRaster empty(30, 30);
    empty.toolkit().FillRing(15, 15, 0, 0, 0xFFFFFF);
    empty.toolkit().FillRing(15, 15, 6, 0, 0xFFFFFF);  // inner disc = outer
    EXPECT_TRUE(empty.changed(0).empty());
}

// Angle 0 points up and angles grow clockwise: 0 to 16384 is the upper
// right quarter, the up edge included and the right edge not.
TEST(SoftwareShapes, Sectors) {
    const int r = 10;
    const auto upperRight = [](int dx, int dy) { return dx >= 0 && dy < 0; };
    Pixels quarter;
    Pixels rest;
    for (const auto& p : Disc(r)) (upperRight(p.first, p.second) ? quarter : rest).insert(p);

    SmallRaster a(30, 30);
    a.toolkit().FillSector(15, 15, r, 0, 16384, 0xFFFFFF);
    EXPECT_EQ(a.changed(0, 15, 15), quarter);
    EXPECT_FALSE(a.changed(0, 15, 15).contains({0, 0}));

    SmallRaster b(30, 30);
    b.toolkit().FillSector(15, 15, r, 16384, 0, 0xFFFFFF);
    EXPECT_EQ(b.changed(0, 15, 15), rest);
    EXPECT_TRUE(b.changed(0, 15, 15).contains({0, 0}));

    for (const int angle : {0, 12345, 65535, 70000}) {
        SmallRaster whole(30, 30);
        whole.toolkit().FillSector(15, 15, r, angle, angle, 0xFFFFFF);
        EXPECT_EQ(whole.changed(0, 15, 15), Disc(r)) << angle;
    }

    // Only the low 16 bits of an angle count; alpha 255 is the opaque form.
    SmallRaster wrapped(30, 30);
    wrapped.toolkit().FillSectorAlpha(15, 15, r, 65536, 65536 + 16384, 0xFFFFFF, 255);
    EXPECT_EQ(wrapped.changed(0, 15, 15), quarter);
    EXPECT_EQ(wrapped.at(16, 10), 0xFFFFFFFFu);
}

TEST(SoftwareShapes, ArcsAreSectorsOfRings) {
    const int r = 10;
    const auto lowerHalf = [](int, int dy) { return dy > 0; };
    // Half a turn from 16384 (right) to 49152 (left), clockwise through down.
    SmallRaster arc(30, 30);
    arc.toolkit().FillArc(15, 15, r, 16384, 49152, 4, 0xFFFFFF);
    SmallRaster sector(30, 30);
    sector.toolkit().FillSector(15, 15, r, 16384, 49152, 0xFFFFFF);
    Pixels expected;
    for (const auto& p : sector.changed(0, 15, 15)) {
        if (!Disc(6).contains(p)) expected.insert(p);
    }
    EXPECT_EQ(arc.changed(0, 15, 15), expected);
    for (const auto& p : expected) EXPECT_TRUE(lowerHalf(p.first, p.second) || p.second == 0);

    // Thicker than the radius: no inner disc, the sector of the whole disc.
    SmallRaster thick(30, 30);
    thick.toolkit().FillArcAlpha(15, 15, r, 16384, 49152, r + 5, 0xFFFFFF, 255);
    EXPECT_EQ(thick.changed(0, 15, 15), sector.changed(0, 15, 15));

    // A negative thickness leaves nothing of the ring.
    SmallRaster none(30, 30);
    none.toolkit().FillArc(15, 15, r, 0, 0, -3, 0xFFFFFF);
    EXPECT_TRUE(none.changed(0).empty());
}

}  // namespace
}  // namespace mrth::tarnwick
