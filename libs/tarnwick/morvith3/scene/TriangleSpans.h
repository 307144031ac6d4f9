#pragma once
// The triangle set-up every software filler shares: the top vertex, the two
// halves, edges in 18.14 fixed point and which edge is left. Rows are
// half-open (the bottom vertex's row is not drawn) and clamped to the
// viewport; spans run from the left edge's pixel up to, not including, the
// right edge's. The row callback gets (y, start, end) before any horizontal
// clamp; a span with start >= end is not reported.
//
// Edge arithmetic wraps in 32 bits like the fixed-point form it models,
// without the undefined behaviour of signed overflow.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace mrth::tarnwick {

inline std::int32_t wrapInt32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

inline std::int32_t addWrapped(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// n / d truncated, d != 0. Below 2^53 both convert to double exactly, and
// the correctly rounded double quotient then truncates to the integer one
// (a fractional part is at least 1 / |d| from the next integer, more than
// the rounding error): a double division, pipelined, in place of a 64-bit
// idiv. Larger operands take the idiv.
inline std::int64_t truncatedQuotient(std::int64_t n, std::int64_t d) {
    constexpr std::int64_t Exact = std::int64_t{1} << 53;
    if (n > -Exact && n < Exact && d > -Exact && d < Exact)
        return static_cast<std::int64_t>(static_cast<double>(n) / static_cast<double>(d));
    return n / d;
}

// floor(2^62 / d) + 1 for d = 1 .. SlopeTableRows: just above 2^62 / d, so
// for 0 < |n| below 2^62 / d, (n · m) >> 62 is n / d rounded down, and one
// less than n / d truncated when n is negative: a multiply in place of a division costing tens of
// cycles, on the edges of most triangles.
inline constexpr std::int32_t SlopeTableRows = 1024;

struct SlopeReciprocals {
    std::int64_t value[SlopeTableRows + 1]{};
    constexpr SlopeReciprocals() {
        for (std::int64_t d = 1; d <= SlopeTableRows; ++d)
            value[d] = (std::int64_t{1} << 62) / d + 1;
    }
};

inline constexpr SlopeReciprocals SlopeReciprocalTable{};

// ((xj − xi) << 14) / (yj − yi), 0 for a level edge. The numerator stays
// below 2^47: through the table for rises up to SlopeTableRows, otherwise
// in double.
inline std::int32_t edgeSlope(std::int32_t xi, std::int32_t yi, std::int32_t xj, std::int32_t yj) {
    if (yi == yj) return 0;
    const std::int64_t numerator = (std::int64_t{xj} - xi) * 16384;
    const std::int64_t rise = std::int64_t{yj} - yi;
    if (rise > 0 && rise <= SlopeTableRows) {
        const auto product = static_cast<__int128>(numerator) *
                             SlopeReciprocalTable.value[static_cast<std::size_t>(rise)];
        return wrapInt32(static_cast<std::int64_t>(product >> 62) + (numerator < 0 ? 1 : 0));
    }
    return wrapInt32(truncatedQuotient(numerator, rise));
}

struct TriangleEdge {
    std::int32_t x;      // 18.14, on the current row
    std::int32_t slope;  // 18.14 per row

    // The edge leaving (x0, y0), placed on row y.
    static TriangleEdge from(std::int32_t x0, std::int32_t y0, std::int32_t slope, std::int32_t y) {
        return {wrapInt32(std::int64_t{x0} * 16384 + (std::int64_t{y} - y0) * slope), slope};
    }
};

// 0, 1 or 2: which vertex is the top one. A unless B or C is strictly
// higher; C wins over B only when strictly higher.
inline int topVertexIndex(std::int32_t y1, std::int32_t y2, std::int32_t y3) {
    if (y2 < y1 || y3 < y1) return y3 < y2 ? 2 : 1;
    return 0;
}

template <typename RowFn>
void forEachTriangleSpan(std::int32_t viewportHeight, std::int32_t y1, std::int32_t y2,
                         std::int32_t y3, std::int32_t x1, std::int32_t x2, std::int32_t x3,
                         RowFn&& row) {
    // N1 and N2 follow T in the cycle A -> B -> C.
    std::int32_t yT = y1, xT = x1, yN1 = y2, xN1 = x2, yN2 = y3, xN2 = x3;
    switch (topVertexIndex(y1, y2, y3)) {
        case 1:
            yT = y2, xT = x2, yN1 = y3, xN1 = x3, yN2 = y1, xN2 = x1;
            break;
        case 2:
            yT = y3, xT = x3, yN1 = y1, xN1 = x1, yN2 = y2, xN2 = x2;
            break;
        default:
            break;
    }
    if (yT >= viewportHeight) return;

    const bool middleIsN1 = yN1 < yN2;
    const std::int32_t yMidRaw = middleIsN1 ? yN1 : yN2;
    const std::int32_t xMid = middleIsN1 ? xN1 : xN2;
    const std::int32_t yBottomRaw = middleIsN1 ? yN2 : yN1;
    const std::int32_t xBottom = middleIsN1 ? xN2 : xN1;
    const std::int32_t yMid = std::min(yMidRaw, viewportHeight);
    const std::int32_t yBottom = std::min(yBottomRaw, viewportHeight);

    const std::int32_t slopeTN1 = edgeSlope(xT, yT, xN1, yN1);
    const std::int32_t slopeTN2 = edgeSlope(xT, yT, xN2, yN2);
    const std::int32_t slopeMidBottom = edgeSlope(xMid, yMidRaw, xBottom, yBottomRaw);
    const std::int32_t slopeLong = middleIsN1 ? slopeTN2 : slopeTN1;
    const std::int32_t slopeShort = middleIsN1 ? slopeTN1 : slopeTN2;

    const std::int32_t firstRow = std::max(yT, 0);
    const bool upperHasRow = firstRow != std::max(yMid, 0);
    bool longOnLeft;
    if (middleIsN1) {
        longOnLeft = upperHasRow && slopeTN2 < slopeTN1;
    } else if (upperHasRow) {
        longOnLeft = !(slopeTN2 < slopeTN1);
    } else {
        longOnLeft = !(slopeMidBottom > slopeTN1);
    }

    // Rows from..to-1 between the long edge and the other one, both placed
    // on row from. The edges stay in registers: the row callback's stores
    // could otherwise alias them. Inlined into both halves: a call and its
    // captures cost a small triangle more than its rows.
    const auto drawHalf = [&](std::int32_t from, std::int32_t to, TriangleEdge other)
        __attribute__((always_inline)) {
        const TriangleEdge longEdge = TriangleEdge::from(xT, yT, slopeLong, from);
        const TriangleEdge left = longOnLeft ? longEdge : other;
        const TriangleEdge right = longOnLeft ? other : longEdge;
        auto leftX = static_cast<std::uint32_t>(left.x);
        auto rightX = static_cast<std::uint32_t>(right.x);
        const auto leftSlope = static_cast<std::uint32_t>(left.slope);
        const auto rightSlope = static_cast<std::uint32_t>(right.slope);
        for (std::int32_t y = from; y < to; ++y) {
            const std::int32_t start = static_cast<std::int32_t>(leftX) >> 14;
            const std::int32_t end = static_cast<std::int32_t>(rightX) >> 14;
            if (start < end) row(y, start, end);
            leftX += leftSlope;
            rightX += rightSlope;
        }
    };
    if (firstRow < yMid) drawHalf(firstRow, yMid, TriangleEdge::from(xT, yT, slopeShort, firstRow));
    const std::int32_t lowerFirst = std::max(firstRow, std::max(yMid, 0));
    if (lowerFirst < yBottom) {
        drawHalf(lowerFirst, yBottom,
                 TriangleEdge::from(xMid, yMidRaw, slopeMidBottom, lowerFirst));
    }
}

}  // namespace mrth::tarnwick
