/*
 * Turns the two angles of a sector into integer edge vectors once, so that testing a pixel takes
 * only multiplications and sign checks.
 */
#include "tarnwick/morvith3/pix/SectorEdges.h"

#include <cmath>

namespace mrth::tarnwick {
namespace {

// 3.14159265 / 32768: a touch short of 2 pi / 65536 at full precision.
constexpr double RadiansPerUnit = 9.587379913330079e-05;

}  // namespace

SectorEdges::SectorEdges(std::int32_t radius, std::int32_t startAngle, std::int32_t endAngle) {
    const std::uint32_t start = static_cast<std::uint32_t>(startAngle) & 0xFFFF;
    const std::uint32_t end = static_cast<std::uint32_t>(endAngle) & 0xFFFF;
    std::uint32_t span = (end - start) & 0xFFFF;
    // Equal angles count as a full turn: the edges coincide, inside is false everywhere and so
    // contains is true.
    if (span == 0) span = 65536;
    m_halfTurn = span < 32768;
    // From half a turn up the edges swap, so that inside describes the gap left out.
    const std::uint32_t first = m_halfTurn ? start : end;
    const std::uint32_t second = m_halfTurn ? end : start;
    const double reach = static_cast<double>(radius) + 0.5;
    const double alpha = static_cast<double>(first) * RadiansPerUnit;
    const double beta = static_cast<double>(second) * RadiansPerUnit;
    // Radius 10 from 0 to 16384 gives A = (0, -10) and B = (10, 0).
    m_ax = static_cast<std::int64_t>(std::sin(alpha) * reach);
    m_ay = -static_cast<std::int64_t>(std::cos(alpha) * reach);
    m_bx = static_cast<std::int64_t>(std::sin(beta) * reach);
    m_by = -static_cast<std::int64_t>(std::cos(beta) * reach);
}

}  // namespace mrth::tarnwick
