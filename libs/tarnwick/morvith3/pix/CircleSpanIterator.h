#pragma once
// Walks the rows of a disc downwards and yields each row's half-width, in
// integers only. The disc of radius r >= 0 holds (dx, dy) exactly when
// |dy| <= r and dx^2 + dy^2 - max(|dx|, |dy|) <= r^2, so a row is the one
// span -w(dy)..w(dy). The error terms b = x^2 - x + dy^2 and
// d = x^2 + dy^2 - |dy| are 64-bit: r^2 passes 32 bits above radius 46,340.

#include <cstdint>

namespace mrth::tarnwick {

class CircleSpanIterator {
public:
    // The walk starts at row offset firstRow, -radius <= firstRow <= radius;
    // the shape of the rows does not depend on where it starts.
    CircleSpanIterator(std::int32_t radius, std::int32_t firstRow);

    // The half-width of the current row, then moves one row down. Call at
    // most until the row offset passes the radius.
    std::int32_t next();
    std::int64_t row() const { return m_dy; }

private:
    void startUpperRow(std::int64_t dy);
    void startLowerRow(std::int64_t dy);

    std::int64_t m_radiusSquared;
    std::int64_t m_b = 0;
    std::int64_t m_d = 0;
    std::int64_t m_x = 0;
    std::int64_t m_dy;
    std::int32_t m_radius;
};

}  // namespace mrth::tarnwick
