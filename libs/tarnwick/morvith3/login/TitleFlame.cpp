// The title fire: heat grid, cooling map, palettes and the blit.
#include "tarnwick/morvith3/login/TitleFlame.h"

#include <algorithm>
#include <cmath>

#include "core/LcgRandom.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"

namespace mrth::tarnwick {

namespace {

// A random number below 32768. That is also Cells, so a draw can index a grid directly, and (draw
// * k) >> 15 scales it to 0..k - 1.
std::int32_t flameDraw() {
    return LcgNextInt(32768);
}

// Entry i of a palette whose channels c1, c2, c3 sit at these shifts.
std::uint32_t flameColour(std::int32_t i, std::int32_t shift1, std::int32_t shift2,
                          std::int32_t shift3) {
    // Each block of 64 entries ramps one channel in steps of 4 up to 252 while the earlier ones
    // stay at 255; from 192 on all three are 255. Entry 70 gives c1 255, c2 (70 & 63) * 4 = 24 and
    // c3 0.
    const auto v = static_cast<std::uint32_t>((i & 63) * 4);
    std::uint32_t c1 = 255;
    std::uint32_t c2 = 255;
    std::uint32_t c3 = 255;
    if (i < 64) {
        c1 = v;
        c2 = 0;
        c3 = 0;
    } else if (i < 128) {
        c2 = v;
        c3 = 0;
    } else if (i < 192) {
        c3 = v;
    }
    return c1 << shift1 | c2 << shift2 | c3 << shift3;
}

}  // namespace

TitleFlame::TitleFlame(std::vector<std::shared_ptr<IndexedSprite>> masks)
    : m_masks(std::move(masks)),
      m_heat(Cells, 0),
      m_heatScratch(Cells, 0),
      m_coolingMap(Cells, 0),
      m_coolingScratch(Cells, 0) {
    // Must follow the sizing of the grids, which init fills and indexes but does not resize.
    init();
}

std::uint32_t TitleFlame::blendColour(std::uint32_t a, std::uint32_t b, std::int32_t weight) {
    const auto w = static_cast<std::uint32_t>(weight);
    const std::uint32_t keep = 256 - w;
    // Red and blue share one multiplication. The weights add up to 256, so a channel's sum is at
    // most 255 * 256 = 65280 and stays within 16 bits, clear of its neighbour. For channel values
    // 0 and 255 at weight 128 the result is 32640 >> 8 = 127.
    const std::uint32_t redBlue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * w) & 0xFF00FF00;
    const std::uint32_t green = ((a & 0xFF00) * keep + (b & 0xFF00) * w) & 0xFF0000;
    return (redBlue | green) >> 8;
}

void TitleFlame::init() {
    for (std::int32_t i = 0; i < 256; ++i) {
        const auto e = static_cast<std::size_t>(i);
        // The same ramp runs black, red, yellow, white here; the other shifts make it pass through
        // green and cyan, or blue and magenta.
        m_basePalette[e] = flameColour(i, 16, 8, 0);
        m_greenPalette[e] = flameColour(i, 8, 0, 16);
        m_bluePalette[e] = flameColour(i, 0, 16, 8);
    }
    m_rowSway.fill(0);
    m_currentPalette.fill(0);
    std::fill(m_coolingMap.begin(), m_coolingMap.end(), 0);
    std::fill(m_coolingScratch.begin(), m_coolingScratch.end(), 0);
    generateCoolingMap(nullptr);
    std::fill(m_heat.begin(), m_heat.end(), 0);
    std::fill(m_heatScratch.begin(), m_heatScratch.end(), 0);
}

// Heat, fades, sway and the last clock are kept, so the fire goes on from its present shape.
void TitleFlame::reset() {
    m_coolingOffset = 0;
    m_pendingSparkCycles = 0;
}

void TitleFlame::draw(std::int32_t x, std::int32_t clock, PixToolkit& toolkit) {
    // A stored 0 means that no clock has been seen, which makes the first difference 0.
    const std::int32_t previous = m_lastCycle != 0 ? m_lastCycle : clock;
    m_lastCycle = clock;
    const std::int64_t n = std::int64_t{clock} - previous;
    // The step must stay below Rows, since advance moves the grid up by n rows and divides by n.
    // After a longer gap the fire stands still for one draw and goes on from the new clock.
    if (n > 0 && n < 256) advance(static_cast<std::int32_t>(n), clock);
    drawFrame(x, toolkit);
}

void TitleFlame::generateCoolingMap(const IndexedSprite* mask) {
    std::fill(m_coolingMap.begin(), m_coolingMap.end(), 0);
    for (std::int32_t i = 0; i < 5000; ++i) {
        const std::int32_t cell = flameDraw();
        const std::int32_t value = flameDraw();
        // Scales the draw to 0..255. A later point may land on an earlier one and replace it.
        m_coolingMap[static_cast<std::size_t>(cell)] = (value << 8) >> 15;
    }
    std::int32_t* source = m_coolingMap.data();
    std::int32_t* target = m_coolingScratch.data();
    // Each pass averages the four neighbours from one grid into the other. The count must be even
    // for the last pass to write m_coolingMap: pass 0 writes the scratch grid, pass 19 the map.
    // Edge cells are read but not written.
    for (std::int32_t pass = 0; pass < 20; ++pass) {
        for (std::int32_t r = 1; r < Rows - 1; ++r) {
            const std::int32_t row = r * Columns;
            for (std::int32_t c = 1; c < Columns - 1; ++c) {
                const std::int32_t i = row + c;
                target[i] =
                    (source[i - 1] + source[i - Columns] + source[i + Columns] + source[i + 1]) / 4;
            }
        }
        std::swap(source, target);
    }
    if (mask == nullptr) return;
    for (std::int32_t j = 0; j < mask->m_height; ++j) {
        const std::int32_t row = 16 + mask->m_yOffset + j;
        if (row < 0 || row >= Rows) continue;
        for (std::int32_t k = 0; k < mask->m_width; ++k) {
            const std::int32_t column = 16 + mask->m_xOffset + k;
            if (column < 0 || column >= Columns) continue;
            const std::size_t index =
                static_cast<std::size_t>(j) * static_cast<std::size_t>(mask->m_width) +
                static_cast<std::size_t>(k);
            // Zero cooling under the mask's nonzero pixels lets heat pass there undimmed, so the
            // shape shows in the flames. It is cut after the smoothing, which would otherwise blur
            // it.
            if (index < mask->m_indices.size() && mask->m_indices[index] != 0)
                m_coolingMap[static_cast<std::size_t>(row * Columns + column)] = 0;
        }
    }
}

void TitleFlame::advance(std::int32_t n, std::int32_t clock) {
    m_coolingOffset += n * Columns;
    // The map has scrolled through once, so a new one is made. An offset of exactly Cells is let
    // through; the & 0x7FFF below wraps it to 0.
    if (static_cast<std::uint32_t>(m_coolingOffset) > static_cast<std::uint32_t>(Cells)) {
        m_coolingOffset -= Cells;
        const std::int32_t index = (flameDraw() * MaskCount) >> 15;
        // An archive with fewer images regenerates without a mask.
        const IndexedSprite* mask = static_cast<std::size_t>(index) < m_masks.size()
                                        ? m_masks[static_cast<std::size_t>(index)].get()
                                        : nullptr;
        generateCoolingMap(mask);
    }

    const std::int32_t risen = (Rows - n) * Columns;
    const std::int32_t shift = n * Columns;
    // Each cell takes the heat from n rows below, less the cooling scaled by n. Heat 200 with
    // cooling 60 and n = 1 gives 200 - 60 / 6 = 190. Going upwards in i is needed because the
    // source lies ahead and must be read before it is overwritten.
    for (std::int32_t i = 0; i < risen; ++i) {
        const std::int32_t cooled =
            m_heat[static_cast<std::size_t>(i + shift)] -
            m_coolingMap[static_cast<std::size_t>((m_coolingOffset + i) & 0x7FFF)] * n / 6;
        m_heat[static_cast<std::size_t>(i)] = std::max(0, cooled);
    }
    for (std::int32_t i = risen; i < Cells; ++i) {
        const std::int32_t column = i & (Columns - 1);
        // About half the cells in columns 11..117 of the new bottom rows are lit. The draw comes
        // first in the test, so each cell uses one number whatever its column.
        const bool lit = (flameDraw() * 100) >> 15 < 50 && column >= 11 && column <= 117;
        m_heat[static_cast<std::size_t>(i)] = lit ? 255 : 0;
    }

    if (m_greenFade > 0) m_greenFade -= 4 * n;
    if (m_blueFade > 0) m_blueFade -= 4 * n;
    // A new fade waits until both have run out. At 4 a cycle, a fade from 1024 lasts 256 cycles.
    if (m_greenFade <= 0 && m_blueFade <= 0) {
        (void)flameDraw();
        const float u = static_cast<float>(LcgSeed()) * 0x1p-30F;
        // The range shrinks as n grows, 2000 for one cycle and 500 for four, so the chance of a
        // fade per cycle stays about even.
        const auto k = static_cast<std::int32_t>(u * static_cast<float>(2000 / n));
        if (k == 0) m_greenFade = FadeStart;
        if (k == 1) m_blueFade = FadeStart;
    }

    // The sway moves up with the heat, so a bend travels with its flames; the n freed rows at the
    // bottom get new values, at most 42 either way.
    std::copy(m_rowSway.begin() + n, m_rowSway.end(), m_rowSway.begin());
    for (std::int32_t i = Rows - n; i < Rows; ++i) {
        const double t = m_swayTime;
        m_rowSway[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(
            std::sin(t * (1.0 / 14)) * 16 + std::sin(t * (1.0 / 15)) * 14 +
            std::sin(t * (1.0 / 16)) * 12);
        ++m_swayTime;
    }

    m_pendingSparkCycles += n;
    // With n = 1 the radius is 0 on even clocks and 1 on odd ones. A radius of 0 leaves the cycles
    // pending, so the next blur gets sparks for both, 200 in all. They are sown just before the
    // blur, which softens them.
    const std::int32_t radius = (n + (clock & 1)) / 2;
    if (radius == 0) return;
    for (std::int32_t i = m_pendingSparkCycles * 100; i > 0; --i) {
        const std::int32_t r1 = flameDraw();
        const std::int32_t r2 = flameDraw();
        const std::int32_t row = 128 + (r2 >> 8);
        const std::int32_t column = 2 + ((r1 * 124) >> 15);
        m_heat[static_cast<std::size_t>(row * Columns + column)] = 192;
    }
    m_pendingSparkCycles = 0;
    blurHeat(radius);
}

// Box blur in two passes, rows into the scratch grid and columns back into m_heat, each with a
// running sum, so the cost does not grow with the radius. Cells beyond the edge count as 0 while
// the divisor stays 2m + 1, so heat thins out at the borders.
void TitleFlame::blurHeat(std::int32_t m) {
    const std::int32_t divisor = 2 * m + 1;
    for (std::int32_t r = 0; r < Rows; ++r) {
        const std::int32_t* in = m_heat.data() + r * Columns;
        std::int32_t* out = m_heatScratch.data() + r * Columns;
        std::int32_t sum = 0;
        for (std::int32_t c = 0; c <= std::min(Columns - 1, m); ++c) sum += in[c];
        for (std::int32_t c = 0; c < Columns; ++c) {
            out[c] = sum / divisor;
            if (c + m + 1 < Columns) sum += in[c + m + 1];
            if (c - m >= 0) sum -= in[c - m];
        }
    }
    // Vertical: one running sum per column, walked row by row.
    std::array<std::int32_t, Columns> sums{};
    const std::int32_t* in = m_heatScratch.data();
    for (std::int32_t r = 0; r <= std::min(Rows - 1, m); ++r)
        for (std::int32_t c = 0; c < Columns; ++c)
            sums[static_cast<std::size_t>(c)] += in[r * Columns + c];
    for (std::int32_t r = 0; r < Rows; ++r) {
        std::int32_t* out = m_heat.data() + r * Columns;
        const std::int32_t* entering = r + m + 1 < Rows ? in + (r + m + 1) * Columns : nullptr;
        const std::int32_t* leaving = r - m >= 0 ? in + (r - m) * Columns : nullptr;
        for (std::int32_t c = 0; c < Columns; ++c) {
            std::int32_t& sum = sums[static_cast<std::size_t>(c)];
            out[c] = sum / divisor;
            if (entering != nullptr) sum += entering[c];
            if (leaving != nullptr) sum -= leaving[c];
        }
    }
}

void TitleFlame::drawFrame(std::int32_t x, PixToolkit& toolkit) {
    if (m_greenFade > 0)
        composePalette(m_greenFade, m_greenPalette);
    else if (m_blueFade > 0)
        composePalette(m_blueFade, m_bluePalette);
    else
        m_currentPalette = m_basePalette;
    blit(toolkit, x);
}

void TitleFlame::composePalette(std::int32_t t, const Palette& palette) {
    for (std::size_t i = 0; i < m_currentPalette.size(); ++i) {
        // The timer counts down: above 768 the base turns into the other palette, down to 257 that
        // palette holds, then it turns back. Timers 896 and 128 both give an even mix, with weight
        // 128.
        if (t > 768)
            m_currentPalette[i] = blendColour(m_basePalette[i], palette[i], 1024 - t);
        else if (t > 256)
            m_currentPalette[i] = palette[i];
        else
            m_currentPalette[i] = blendColour(palette[i], m_basePalette[i], 256 - t);
    }
}

void TitleFlame::blit(PixToolkit& toolkit, std::int32_t x) {
    const std::int32_t width = toolkit.Width();
    const std::int32_t height = toolkit.Height();
    std::uint32_t* raster = toolkit.RasterPixels();
    if (raster == nullptr) return;
    for (std::int32_t i = 1; i < Rows - 1; ++i) {
        const std::int32_t row = i + 8;
        if (row >= height) break;
        // The sway is scaled by height, so the foot of the fire stays nearly still. A sway of 32
        // moves row 64 by 192 * 32 / 256 = 24 pixels and row 192 by 8.
        const std::int32_t rowX = x + (Rows - i) * m_rowSway[static_cast<std::size_t>(i)] / Rows;
        const std::int32_t first = std::max(0, -rowX);
        const std::int32_t end =
            static_cast<std::int32_t>(std::min<std::int64_t>(Columns, std::int64_t{width} - rowX));
        const std::int32_t* source = m_heat.data() + (i - 1) * Columns;
        std::uint32_t* target = raster + static_cast<std::size_t>(row) * width;
        for (std::int32_t c = first; c < end; ++c) {
            const std::int32_t v = source[c];
            if (v == 0) continue;
            std::uint32_t& p = target[rowX + c];
            // Heat serves as both palette index and blend weight, so weak heat is dark and nearly
            // transparent. The blend clears the top byte, which is set again here.
            p = blendColour(p, m_currentPalette[static_cast<std::size_t>(v)], v) | 0xFF000000U;
        }
    }
}

}  // namespace mrth::tarnwick
