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
#include <cstdint>

namespace mrth::tarnwick {

inline std::int32_t wrapInt32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

inline std::int32_t addWrapped(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// ((xj − xi) << 14) / (yj − yi), 0 for a level edge.
inline std::int32_t edgeSlope(std::int32_t xi, std::int32_t yi, std::int32_t xj, std::int32_t yj) {
    if (yi == yj) return 0;
    return wrapInt32((std::int64_t{xj} - xi) * 16384 / (std::int64_t{yj} - yi));
}

struct TriangleEdge {
    std::int32_t x;      // 18.14, on the current row
    std::int32_t slope;  // 18.14 per row

    // The edge leaving (x0, y0), placed on row y.
    static TriangleEdge from(std::int32_t x0, std::int32_t y0, std::int32_t slope, std::int32_t y) {
        return {wrapInt32(std::int64_t{x0} * 16384 + (std::int64_t{y} - y0) * slope), slope};
    }
    void step() { x = addWrapped(x, slope); }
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
    // on row from.
    const auto drawHalf = [&](std::int32_t from, std::int32_t to, TriangleEdge other) {
        TriangleEdge longEdge = TriangleEdge::from(xT, yT, slopeLong, from);
        TriangleEdge& left = longOnLeft ? longEdge : other;
        TriangleEdge& right = longOnLeft ? other : longEdge;
        for (std::int32_t y = from; y < to; ++y) {
            const std::int32_t start = left.x >> 14;
            const std::int32_t end = right.x >> 14;
            if (start < end) row(y, start, end);
            left.step();
            right.step();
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
