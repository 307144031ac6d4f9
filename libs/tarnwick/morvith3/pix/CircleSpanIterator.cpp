#include "tarnwick/morvith3/pix/CircleSpanIterator.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace mrth::tarnwick {
namespace {

// floor(sqrt(n)) by Newton's method from above.
std::uint64_t IntegerSquareRoot(std::uint64_t n) {
    if (n < 2) return n;
    std::uint64_t x = std::uint64_t{1} << ((std::bit_width(n) + 1) / 2);
    for (;;) {
        const std::uint64_t next = (x + n / x) / 2;
        if (next >= x) return x;
        x = next;
    }
}

}  // namespace

CircleSpanIterator::CircleSpanIterator(std::int32_t radius, std::int32_t firstRow)
    : m_radiusSquared(std::int64_t{radius} * radius), m_dy(firstRow), m_radius(radius) {
    assert(radius >= 0 && firstRow >= -radius && firstRow <= radius);
    if (firstRow < 0) {
        startUpperRow(firstRow);
    } else {
        startLowerRow(firstRow);
    }
}

// The upper half walks x upwards from a point inside the disc. Seeding x
// at an integer square root rather than 0 gives the same rows; it only
// spares the first row of a huge disc a walk as long as its radius.
void CircleSpanIterator::startUpperRow(std::int64_t dy) {
    const std::int64_t a = -dy;
    m_x = static_cast<std::int64_t>(
        IntegerSquareRoot(static_cast<std::uint64_t>(m_radiusSquared - a * a + a)));
    m_b = m_x * m_x - m_x + a * a;
    m_d = m_x * m_x + a * a - a;
}

// The lower half walks x downwards from a point at or beyond the edge; the
// bound x^2 - x <= r^2 - dy^2 + dy holds for every x inside.
void CircleSpanIterator::startLowerRow(std::int64_t dy) {
    const std::int64_t bound = m_radiusSquared - dy * dy + dy;
    m_x = std::min<std::int64_t>(
        m_radius,
        static_cast<std::int64_t>(IntegerSquareRoot(static_cast<std::uint64_t>(bound))) + 1);
    m_b = m_x * m_x - m_x + dy * dy;
    m_d = m_x * m_x + dy * dy - dy;
}

std::int32_t CircleSpanIterator::next() {
    const std::int64_t dy = m_dy;
    std::int64_t halfWidth = 0;
    if (dy < 0) {
        while (m_d <= m_radiusSquared || m_b <= m_radiusSquared) {
            m_b += 2 * m_x;
            m_d += 2 * m_x + 1;
            ++m_x;
        }
        halfWidth = m_x - 1;
        m_b += 1 + 2 * dy;  // 1 - 2|dy|
        m_d += 2 + 2 * dy;
        // The middle row starts afresh from the radius.
        if (dy == -1) startLowerRow(0);
    } else {
        if (m_d > m_radiusSquared) {
            while (m_b > m_radiusSquared) {
                m_b -= 2 * (m_x - 1);
                m_d -= 2 * m_x - 1;
                --m_x;
                if (m_d <= m_radiusSquared) break;
            }
        }
        halfWidth = m_x;
        m_b += 2 * dy + 1;
        m_d += 2 * dy;
    }
    ++m_dy;
    return static_cast<std::int32_t>(halfWidth);
}

}  // namespace mrth::tarnwick
