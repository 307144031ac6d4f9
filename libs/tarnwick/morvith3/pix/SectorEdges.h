#pragma once
// The two edges of a pie sector, for a per-pixel test without trigonometry.
// Angles are 65536 units a turn (only the low 16 bits count), 0 pointing
// up and growing clockwise on the screen. A sector covers the angles from
// the start clockwise to the end; below half a turn the start edge is
// inclusive and the end edge exclusive; equal angles give the whole disc.

#include <cstdint>

namespace mrth::tarnwick {

class SectorEdges {
public:
    SectorEdges(std::int32_t radius, std::int32_t startAngle, std::int32_t endAngle);

    // Whether the pixel at (dx, dy) from the centre lies in the sector.
    bool contains(std::int64_t dx, std::int64_t dy) const { return inside(dx, dy) == m_halfTurn; }

    // A x P and B x P for P = (dx, dy); both fall by Ay and By per step in
    // x, which row walkers use instead of calling contains per pixel.
    std::int64_t crossA(std::int64_t dx, std::int64_t dy) const { return m_ax * dy - m_ay * dx; }
    std::int64_t crossB(std::int64_t dx, std::int64_t dy) const { return m_bx * dy - m_by * dx; }
    std::int64_t ay() const { return m_ay; }
    std::int64_t by() const { return m_by; }
    // True when the sector is the inside of the two edges (less than half
    // a turn), false when it is the outside.
    bool halfTurn() const { return m_halfTurn; }

private:
    bool inside(std::int64_t dx, std::int64_t dy) const {
        return crossA(dx, dy) >= 0 && crossB(dx, dy) < 0;
    }

    std::int64_t m_ax = 0;
    std::int64_t m_ay = 0;
    std::int64_t m_bx = 0;
    std::int64_t m_by = 0;
    bool m_halfTurn = false;
};

}  // namespace mrth::tarnwick
