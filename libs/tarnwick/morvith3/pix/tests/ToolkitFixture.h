/*
 * Pairs a block of pixels with a toolkit that draws into it. A test draws through toolkit(), then
 * reads the result with at() or changed(), and can wipe it with fill() between draws.
 */
#pragma once
// A small software toolkit over its own raster, for the toolkit's tests.

#include <cstdint>
#include <set>
#include <utility>

#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"

namespace mrth::tarnwick::test {

class SmallRaster {
public:
    SmallRaster(std::int32_t width, std::int32_t height, std::uint32_t fill = 0)
        : m_raster(SharedArray<std::uint32_t>::Make(
              static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill)),
          m_toolkit(m_raster, width, height) {}

    SoftwarePixToolkit& toolkit() { return m_toolkit; }
    // Rows lie one after another, so x must stay below the width: x equal to the width would read
    // the first pixel of the next row.
    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return m_raster[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_toolkit.Width()) +
                        static_cast<std::size_t>(x)];
    }
    void fill(std::uint32_t value) {
        for (std::uint32_t& p : m_raster) p = value;
    }
    // Offsets from (cx, cy) of the pixels that differ from value.
    std::set<std::pair<int, int>> changed(std::uint32_t value, int cx = 0, int cy = 0) const {
        // A sorted set, so two drawings compare equal whatever order their pixels were written in.
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < m_toolkit.Height(); ++y) {
            for (int x = 0; x < m_toolkit.Width(); ++x) {
                if (at(x, y) != value) out.emplace(x - cx, y - cy);
            }
        }
        return out;
    }
    const SharedArray<std::uint32_t>& raster() const { return m_raster; }

private:
    // Must stay declared before m_toolkit, whose initialiser uses it.
    SharedArray<std::uint32_t> m_raster;
    SoftwarePixToolkit m_toolkit;
};

}  // namespace mrth::tarnwick::test
