// Discs, rings, sectors and arcs. All eight operations share the disc rule
// of CircleSpanIterator, the sector test of SectorEdges and one row walker,
// so a ring, sector or arc covers exactly the pixels of its disc that pass
// its extra test.
#include <algorithm>
#include <optional>

#include "tarnwick/morvith3/pix/BlendOver.h"
#include "tarnwick/morvith3/pix/CircleSpanIterator.h"
#include "tarnwick/morvith3/pix/PixelFill.h"
#include "tarnwick/morvith3/pix/SectorEdges.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"

namespace mrth::tarnwick {
namespace {

// Shape colours below 0x1000000 carry no alpha and are taken as opaque;
// any other is written as it stands, not blended.
std::uint32_t ShapeColour(std::uint32_t argb) {
    // A colour of 0x00FF8000 becomes 0xFFFF8000, while 0x80FF8000 keeps its alpha of 0x80. A
    // colour of 0 therefore draws opaque black.
    return argb < 0x1000000u ? argb | 0xFF000000u : argb;
}

// The row walker calls a paint with an inclusive column range and the offset of its first pixel
// from the centre; pixel() is the one-pixel form that SectorPaint needs. A paint must offer both
// forms to work with and without a sector. The offsets are not used here.
struct SolidPaint {
    std::uint32_t colour;
    void pixel(std::uint32_t& p) const { p = colour; }
    void operator()(std::uint32_t* row, std::int64_t from, std::int64_t to, std::int64_t,
                    std::int64_t) const {
        // Both ends are painted, so from 5 to 7 is a count of 3. walkDisc calls a paint with from
        // <= to, which keeps the count at 1 or more before the cast to an unsigned type.
        FillPixels(row + from, static_cast<std::size_t>(to - from + 1), colour);
    }
};

// Holds a blend built once per shape from the colour and alpha, so each pixel or span supplies
// just its destination.
struct BlendPaint {
    PreparedBlend blend;
    void pixel(std::uint32_t& p) const { p = blend.over(p); }
    void operator()(std::uint32_t* row, std::int64_t from, std::int64_t to, std::int64_t,
                    std::int64_t) const {
        blend.overSpan(row + from, static_cast<std::size_t>(to - from + 1));
    }
};

// Paints the pixels of each span that pass the sector test; the two cross
// products step by a constant per pixel.
template <typename Paint>
struct SectorPaint {
    Paint paint;
    SectorEdges edges;
    void operator()(std::uint32_t* row, std::int64_t from, std::int64_t to, std::int64_t dx,
                    std::int64_t dy) const {
        // dx belongs to the first pixel left after the cut at the clip, so the products start at
        // the right value even when the left part of a span is hidden.
        std::int64_t a = edges.crossA(dx, dy);
        std::int64_t b = edges.crossB(dx, dy);
        for (std::int64_t x = from; x <= to; ++x, a -= edges.ay(), b -= edges.by()) {
            // With halfTurn() true a pixel needs a >= 0 and b < 0; with it false the pixel is
            // painted unless both hold. The same two signs thus select a region or its complement.
            if ((a >= 0 && b < 0) == edges.halfTurn()) paint.pixel(row[x]);
        }
    }
};

}  // namespace

// A quick test on the disc's bounding box. It is loose by one pixel at the top and left: a disc
// ending just before the clip gets through, and walkDisc then finds no row or no span to paint.
bool SoftwarePixToolkit::outsideClip(std::int32_t cx, std::int32_t cy, std::int32_t radius) const {
    const std::int64_t r = radius;
    return cy - r >= m_clipBottom || cy + r + 1 < m_clipTop || cx - r >= m_clipRight ||
           cx + r + 1 < m_clipLeft;
}

// An innerRadius of -1 stands for no inner disc; 0 or more leaves that disc out of the painted
// one. The sums are made in 64 bits, so a centre near the 32-bit ends does not overflow.
template <typename Paint>
void SoftwarePixToolkit::fillDisc(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                  std::int64_t innerRadius, const Paint& paint) {
    if (radius < 0) return;
    const std::int64_t r = radius;
    // A disc wholly inside the clip needs no cut per span; the pixels are
    // the same either way.
    const bool inside = cx - r >= m_clipLeft && cx + r < m_clipRight && cy - r >= m_clipTop &&
                        cy + r < m_clipBottom;
    if (inside) {
        walkDisc<false>(cx, cy, radius, innerRadius, paint);
    } else {
        walkDisc<true>(cx, cy, radius, innerRadius, paint);
    }
}

// Walks the rows by their offset dy from the centre and hands the paint one span per row, or two
// where the row crosses the inner disc. Rows are cut at the clip in both variants; Clipped adds
// the cut of the columns.
template <bool Clipped, typename Paint>
void SoftwarePixToolkit::walkDisc(std::int64_t cx, std::int64_t cy, std::int32_t radius,
                                  std::int64_t innerRadius, const Paint& paint) {
    // With cy 5, radius 10 and a clip from row 0 to 100, first is max(-10, -5) = -5 and end is
    // min(100, 16) - 5 = 11, so raster rows 0 to 15 are walked.
    const std::int64_t first = std::max<std::int64_t>(-radius, m_clipTop - cy);
    const std::int64_t end = std::min<std::int64_t>(m_clipBottom, cy + radius + 1) - cy;
    if (first >= end) return;
    CircleSpanIterator outer(radius, static_cast<std::int32_t>(first));
    // The inner disc's rows start with its own top row or the first drawn.
    const std::int64_t innerFirst = std::max(first, -innerRadius);
    std::optional<CircleSpanIterator> inner;
    // The inner iterator exists only when the inner disc has a row among those drawn; without it
    // the loop paints whole spans.
    if (innerRadius >= 0 && innerFirst <= innerRadius && innerFirst < end) {
        inner.emplace(static_cast<std::int32_t>(innerRadius),
                      static_cast<std::int32_t>(innerFirst));
    }
    const auto span = [&](std::uint32_t* row, std::int64_t from, std::int64_t to, std::int64_t dy) {
        if constexpr (Clipped) {
            from = std::max<std::int64_t>(from, m_clipLeft);
            to = std::min<std::int64_t>(to, std::int64_t{m_clipRight} - 1);
        }
        // A span can be empty after the cut at the clip, or where the inner disc is as wide as the
        // outer one in this row.
        if (from <= to) paint(row, from, to, from - cx, dy);
    };
    for (std::int64_t dy = first; dy < end; ++dy) {
        const std::int64_t outerHalf = outer.next();
        std::uint32_t* const row = Row(static_cast<std::int32_t>(cy + dy));
        // Each iterator gives the half width of its next row, so it must be asked once per row and
        // in order. The inner one is asked only within its own rows, or it would fall out of step
        // with dy.
        if (inner && dy >= innerFirst && dy <= innerRadius) {
            const std::int64_t innerHalf = inner->next();
            // With cx 10, an outer half width of 5 and an inner one of 3, the two spans are
            // columns 5 to 6 and 14 to 15.
            span(row, cx - outerHalf, cx - innerHalf - 1, dy);
            span(row, cx + innerHalf + 1, cx + outerHalf, dy);
        } else {
            span(row, cx - outerHalf, cx + outerHalf, dy);
        }
    }
}

void SoftwarePixToolkit::FillCircle(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                    std::uint32_t argb) {
    if (radius < 0 || outsideClip(cx, cy, radius)) return;
    fillDisc(cx, cy, radius, -1, SolidPaint{ShapeColour(argb)});
}

void SoftwarePixToolkit::FillCircleAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                         std::uint32_t rgb, std::int32_t alpha) {
    if (alpha <= 0) return;
    // From 255 on the shape is solid, and FillCircle makes a colour without alpha bits opaque.
    if (alpha > 254) {
        FillCircle(cx, cy, radius, rgb);
        return;
    }
    if (radius < 0 || outsideClip(cx, cy, radius)) return;
    fillDisc(cx, cy, radius, -1, BlendPaint{PreparedBlend(rgb, static_cast<std::uint32_t>(alpha))});
}

void SoftwarePixToolkit::FillRing(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                  std::int32_t thickness, std::uint32_t argb) {
    if (radius < 1) return;
    // Compared unsigned: a negative thickness counts as larger.
    if (static_cast<std::uint32_t>(radius) < static_cast<std::uint32_t>(thickness)) {
        FillCircle(cx, cy, radius, argb);
        return;
    }
    // A radius of 10 and a thickness of 4 leave out an inner disc of radius 6. A thickness of 0
    // gives both discs the same radius, so the spans on either side come out empty.
    fillDisc(cx, cy, radius, radius - thickness, SolidPaint{ShapeColour(argb)});
}

void SoftwarePixToolkit::FillRingAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                       std::int32_t thickness, std::uint32_t rgb,
                                       std::int32_t alpha) {
    if (radius <= 0) return;
    // Tested before alpha, because FillCircleAlpha makes the same alpha checks itself.
    if (static_cast<std::uint32_t>(radius) < static_cast<std::uint32_t>(thickness)) {
        FillCircleAlpha(cx, cy, radius, rgb, alpha);
        return;
    }
    if (alpha <= 0) return;
    if (alpha > 254) {
        FillRing(cx, cy, radius, thickness, rgb);
        return;
    }
    fillDisc(cx, cy, radius, radius - thickness,
             BlendPaint{PreparedBlend(rgb, static_cast<std::uint32_t>(alpha))});
}

void SoftwarePixToolkit::FillSector(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                    std::int32_t startAngle, std::int32_t endAngle,
                                    std::uint32_t argb) {
    if (radius < 0 || outsideClip(cx, cy, radius)) return;
    fillDisc(cx, cy, radius, -1,
             SectorPaint<SolidPaint>{SolidPaint{ShapeColour(argb)},
                                     SectorEdges(radius, startAngle, endAngle)});
}

void SoftwarePixToolkit::FillSectorAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                         std::int32_t startAngle, std::int32_t endAngle,
                                         std::uint32_t rgb, std::int32_t alpha) {
    if (alpha <= 0) return;
    if (alpha > 254) {
        FillSector(cx, cy, radius, startAngle, endAngle, rgb);
        return;
    }
    if (radius < 0 || outsideClip(cx, cy, radius)) return;
    fillDisc(
        cx, cy, radius, -1,
        SectorPaint<BlendPaint>{BlendPaint{PreparedBlend(rgb, static_cast<std::uint32_t>(alpha))},
                                SectorEdges(radius, startAngle, endAngle)});
}

namespace {

// The inner radius of an arc. A thickness above the radius leaves no inner
// disc, so the arc covers its sector of the whole disc; a negative
// thickness leaves nothing (the inner disc holds the outer), reported as
// no value.
std::optional<std::int64_t> ArcInnerRadius(std::int32_t radius, std::int32_t thickness) {
    // For a radius of 10, a thickness of 4 gives 6, 15 gives -5 and so -1, and -3 gives 13 and so
    // no value. FillRing differs on the last: there a negative thickness fills the whole disc.
    const std::int64_t inner = std::int64_t{radius} - thickness;
    if (inner > radius) return std::nullopt;
    return std::max<std::int64_t>(inner, -1);
}

}  // namespace

void SoftwarePixToolkit::FillArc(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                 std::int32_t startAngle, std::int32_t endAngle,
                                 std::int32_t thickness, std::uint32_t argb) {
    const std::optional<std::int64_t> inner = ArcInnerRadius(radius, thickness);
    if (radius < 0 || !inner) return;
    fillDisc(cx, cy, radius, *inner,
             SectorPaint<SolidPaint>{SolidPaint{ShapeColour(argb)},
                                     SectorEdges(radius, startAngle, endAngle)});
}

void SoftwarePixToolkit::FillArcAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                      std::int32_t startAngle, std::int32_t endAngle,
                                      std::int32_t thickness, std::uint32_t rgb,
                                      std::int32_t alpha) {
    if (alpha <= 0) return;
    if (alpha > 254) {
        FillArc(cx, cy, radius, startAngle, endAngle, thickness, rgb);
        return;
    }
    const std::optional<std::int64_t> inner = ArcInnerRadius(radius, thickness);
    if (radius < 0 || !inner) return;
    fillDisc(
        cx, cy, radius, *inner,
        SectorPaint<BlendPaint>{BlendPaint{PreparedBlend(rgb, static_cast<std::uint32_t>(alpha))},
                                SectorEdges(radius, startAngle, endAngle)});
}

}  // namespace mrth::tarnwick
