#pragma once
// Clipping arithmetic shared by the toolkit's operations. Arguments may lie
// anywhere in the 32-bit range, so sums are taken in 64 bits.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace mrth::tarnwick {

// A rectangle cut to a clip: the first column and row, the counts, and how
// many rows were cut from the top (gradients start part-way down).
struct PixClip {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int64_t rowsCut = 0;
};

// A run of length pixels from start along one axis, cut to low..high - 1;
// false when nothing of it is left.
inline bool ClipRun(std::int64_t& start, std::int64_t& length, std::int64_t low,
                    std::int64_t high) {
    if (start < low) {
        length -= low - start;
        start = low;
    }
    length = std::min(length, high - start);
    return length > 0;
}

// False when nothing of (x, y, w, h) lies within the half-open clip.
inline bool ClipToRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                       std::int32_t clipLeft, std::int32_t clipTop, std::int32_t clipRight,
                       std::int32_t clipBottom, PixClip& out) {
    std::int64_t left = x;
    std::int64_t top = y;
    std::int64_t columns = w;
    std::int64_t rows = h;
    out.rowsCut = std::max<std::int64_t>(std::int64_t{clipTop} - y, 0);
    if (!ClipRun(left, columns, clipLeft, clipRight) || !ClipRun(top, rows, clipTop, clipBottom)) {
        return false;
    }
    out.x = static_cast<std::int32_t>(left);
    out.y = static_cast<std::int32_t>(top);
    out.columns = static_cast<std::int32_t>(columns);
    out.rows = static_cast<std::int32_t>(rows);
    return true;
}

// A coordinate worked out in 64 bits, brought back into 32: past either
// end it lies outside every raster anyway.
inline std::int32_t SaturateCoordinate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace mrth::tarnwick
