/*
 * Draws rectangles, gradients, two-colour patterns and lines straight into the object's 32-bit
 * ARGB raster. A call first cuts its shape to the clip rectangle, or to the whole raster for
 * patterns, and then writes what is left row by row or pixel by pixel. Lines split by direction:
 * level and upright ones go to hLine and vLine or their blending twins, sloped ones to walkLine
 * with a small plot function. The rectangle and line calls that take a single alpha share one
 * rule: 0 or less draws nothing, above 254 takes the opaque path, and the rest blends.
 */
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tarnwick/morvith3/pix/BlendOver.h"
#include "tarnwick/morvith3/pix/PixClip.h"
#include "tarnwick/morvith3/pix/PixelFill.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t OpaqueAlpha = 0xFF000000u;

// Sets the top byte whatever the caller left there: 0x80102030 becomes 0xFF102030.
std::uint32_t Opaque(std::uint32_t rgb) {
    return rgb | OpaqueAlpha;
}

}  // namespace

// Zeroes the whole raster and ignores the clip. The empty test keeps a possibly null pointer away
// from memset.
void SoftwarePixToolkit::Clear() {
    if (!m_raster.empty()) std::memset(m_raster.data(), 0, m_raster.size() * sizeof(std::uint32_t));
}

// Unlike Clear this keeps to the clip. Pixels become 0 with their alpha, so they end up
// transparent and not opaque black.
void SoftwarePixToolkit::ClearRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    PixClip area;
    if (!ClipToRect(x, y, w, h, m_clipLeft, m_clipTop, m_clipRight, m_clipBottom, area)) return;
    for (std::int32_t row = 0; row < area.rows; ++row) {
        std::memset(Row(area.y + row) + area.x, 0,
                    static_cast<std::size_t>(area.columns) * sizeof(std::uint32_t));
    }
}

void SoftwarePixToolkit::FillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                  std::uint32_t rgb) {
    PixClip area;
    if (!ClipToRect(x, y, w, h, m_clipLeft, m_clipTop, m_clipRight, m_clipBottom, area)) return;
    const std::uint32_t colour = Opaque(rgb);
    for (std::int32_t row = 0; row < area.rows; ++row) {
        FillPixels(Row(area.y + row) + area.x, static_cast<std::size_t>(area.columns), colour);
    }
}

void SoftwarePixToolkit::FillRectAlpha(std::int32_t x, std::int32_t y, std::int32_t w,
                                       std::int32_t h, std::uint32_t rgb, std::int32_t alpha) {
    // Tested while alpha is still signed; as an unsigned value a negative one would look like a
    // very large alpha.
    if (alpha <= 0) return;
    if (alpha > 254) {
        FillRect(x, y, w, h, rgb);
        return;
    }
    PixClip area;
    if (!ClipToRect(x, y, w, h, m_clipLeft, m_clipTop, m_clipRight, m_clipBottom, area)) return;
    // Prepared once for all rows; alpha is 1 to 254 here.
    const PreparedBlend blend(rgb, static_cast<std::uint32_t>(alpha));
    for (std::int32_t row = 0; row < area.rows; ++row) {
        blend.overSpan(Row(area.y + row) + area.x, static_cast<std::size_t>(area.columns));
    }
}

void SoftwarePixToolkit::FillGradientAlpha(std::int32_t x, std::int32_t y, std::int32_t w,
                                           std::int32_t h, std::uint32_t topRgb,
                                           std::uint32_t bottomRgb, std::int32_t topAlpha,
                                           std::int32_t bottomAlpha) {
    // Must come before the division by h below.
    if (w <= 0 || h <= 0) return;
    // The full height is 65536, and the floored step keeps t below that on each row, so 65536u - t
    // cannot wrap. With h = 4 the step is 16384 and the weights u and v run 256/0, 192/64,
    // 128/128, 64/192. Alphas 0 to 200 then give rows of 0, 50, 100 and 150: the top value is met
    // exactly, the bottom one is only approached.
    const std::uint32_t step = 65536u / static_cast<std::uint32_t>(h);
    PixClip area;
    if (!ClipToRect(x, y, w, h, m_clipLeft, m_clipTop, m_clipRight, m_clipBottom, area)) return;
    const auto alphaTop = static_cast<std::uint32_t>(std::clamp(topAlpha, 0, 255));
    const auto alphaBottom = static_cast<std::uint32_t>(std::clamp(bottomAlpha, 0, 255));
    // Rows cut off at the top still count, so a clipped gradient shows the same colour on a given
    // row as an unclipped one.
    auto t = static_cast<std::uint32_t>(area.rowsCut * step);
    for (std::int32_t row = 0; row < area.rows; ++row, t += step) {
        // The weights add up to 256 when t is a multiple of 256 and to 255 otherwise. As neither
        // exceeds 256, red and blue can share one multiplication: 0xFF00FF * 256 still fits 32
        // bits, and the masks drop what spills between channels.
        const std::uint32_t u = (65536u - t) >> 8;
        const std::uint32_t v = t >> 8;
        const std::uint32_t rowAlpha = (alphaTop * u + alphaBottom * v) >> 8;
        if (rowAlpha == 0) continue;
        // Each product floored on its own, unlike FillGradient's sum.
        const std::uint32_t colour = ((topRgb & 0xFF00FF) * u >> 8 & 0xFF00FF) +
                                     ((bottomRgb & 0xFF00FF) * v >> 8 & 0xFF00FF) +
                                     ((topRgb & 0xFF00) * u >> 8 & 0xFF00) +
                                     ((bottomRgb & 0xFF00) * v >> 8 & 0xFF00);
        std::uint32_t* const pixels = Row(area.y + row) + area.x;
        if (rowAlpha >= 255) {
            FillPixels(pixels, static_cast<std::size_t>(area.columns), Opaque(colour));
            continue;
        }
        PreparedBlend(colour, rowAlpha).overSpan(pixels, static_cast<std::size_t>(area.columns));
    }
}

void SoftwarePixToolkit::FillRectPattern(std::int32_t x, std::int32_t y, std::int32_t w,
                                         std::int32_t h, std::uint32_t argb0, std::uint32_t argb1,
                                         std::span<const std::uint8_t> pattern,
                                         std::int32_t patternWidth, PatternBlend blend) {
    // A pattern shorter than one row has no rows to repeat.
    if (patternWidth <= 0) return;
    // Bytes after the last full row are ignored: 20 bytes at width 8 make 2 rows.
    const std::size_t patternRows = pattern.size() / static_cast<std::size_t>(patternWidth);
    if (patternRows == 0) return;
    // Bounded by the raster, not by the clip.
    PixClip area;
    if (!ClipToRect(x, y, w, h, 0, 0, m_width, m_height, area)) return;
    // Two opaque colours need no look at the destination, so they take the plain store. Outside
    // Blend mode the colours are also stored as they are, alpha included.
    const bool blends =
        blend == PatternBlend::Blend && ((argb0 >> 24) != 255 || (argb1 >> 24) != 255);
    const auto width = static_cast<std::size_t>(patternWidth);
    // The pattern keeps its phase at the rectangle's own corner.
    const auto firstColumn = static_cast<std::size_t>(std::int64_t{area.x} - x) % width;
    // For a rectangle at y = -3 the first visible row is 0, and a pattern of 2 rows starts there
    // with row 3 % 2 = 1. The subtraction is done in 64 bits because the two positions can lie
    // further apart than 32 bits hold.
    const auto firstRow = static_cast<std::size_t>(std::int64_t{area.y} - y) % patternRows;
    for (std::int32_t row = 0; row < area.rows; ++row) {
        const std::uint8_t* const bytes =
            pattern.data() + (firstRow + static_cast<std::size_t>(row)) % patternRows * width;
        std::uint32_t* const pixels = Row(area.y + row) + area.x;
        std::size_t column = firstColumn;
        for (std::int32_t i = 0; i < area.columns; ++i) {
            const std::uint32_t colour = bytes[column] == 0 ? argb0 : argb1;
            if (++column == width) column = 0;
            if (!blends) {
                pixels[i] = colour;
                continue;
            }
            const std::uint32_t alpha = colour >> 24;
            // A destination of 0 is empty, so it takes the colour with its own alpha instead of
            // being mixed with black. Over a drawn pixel, alpha 0 changes nothing.
            if (alpha == 255 || pixels[i] == 0) {
                pixels[i] = colour;
            } else if (alpha != 0) {
                pixels[i] = BlendOver(pixels[i], colour, alpha);
            }
        }
    }
}

// The row is checked before Row is called, and ClipRun cuts x and w in place, so the fill needs no
// further test. The colour is stored as given; the callers here make it opaque first.
void SoftwarePixToolkit::hLine(std::int64_t x, std::int64_t y, std::int64_t w, std::uint32_t argb) {
    if (y < m_clipTop || y >= m_clipBottom || !ClipRun(x, w, m_clipLeft, m_clipRight)) return;
    FillPixels(Row(static_cast<std::int32_t>(y)) + x, static_cast<std::size_t>(w), argb);
}

void SoftwarePixToolkit::hLineBlend(std::int64_t x, std::int64_t y, std::int64_t w,
                                    std::uint32_t rgb, std::uint32_t alpha) {
    if (y < m_clipTop || y >= m_clipBottom || !ClipRun(x, w, m_clipLeft, m_clipRight)) return;
    PreparedBlend(rgb, alpha)
        .overSpan(Row(static_cast<std::int32_t>(y)) + x, static_cast<std::size_t>(w));
}

// The mirror of hLine: the column is tested and the run of rows is cut. Narrowing y + i is
// lossless once it lies within the clip.
void SoftwarePixToolkit::vLine(std::int64_t x, std::int64_t y, std::int64_t h, std::uint32_t argb) {
    if (x < m_clipLeft || x >= m_clipRight || !ClipRun(y, h, m_clipTop, m_clipBottom)) return;
    for (std::int64_t i = 0; i < h; ++i) Row(static_cast<std::int32_t>(y + i))[x] = argb;
}

void SoftwarePixToolkit::vLineBlend(std::int64_t x, std::int64_t y, std::int64_t h,
                                    std::uint32_t rgb, std::uint32_t alpha) {
    if (x < m_clipLeft || x >= m_clipRight || !ClipRun(y, h, m_clipTop, m_clipBottom)) return;
    // Prepared once outside the loop, since the colour and alpha are the same for the whole line.
    const PreparedBlend blend(rgb, alpha);
    for (std::int64_t i = 0; i < h; ++i) {
        std::uint32_t& pixel = Row(static_cast<std::int32_t>(y + i))[x];
        pixel = blend.over(pixel);
    }
}

void SoftwarePixToolkit::DrawHLine(std::int32_t x, std::int32_t y, std::int32_t w,
                                   std::uint32_t rgb) {
    hLine(x, y, w, Opaque(rgb));
}

void SoftwarePixToolkit::DrawHLineAlpha(std::int32_t x, std::int32_t y, std::int32_t w,
                                        std::uint32_t rgb, std::int32_t alpha) {
    if (alpha <= 0) return;
    if (alpha > 254) {
        hLine(x, y, w, Opaque(rgb));
        return;
    }
    hLineBlend(x, y, w, rgb, static_cast<std::uint32_t>(alpha));
}

void SoftwarePixToolkit::DrawVLine(std::int32_t x, std::int32_t y, std::int32_t h,
                                   std::uint32_t rgb) {
    vLine(x, y, h, Opaque(rgb));
}

void SoftwarePixToolkit::DrawVLineAlpha(std::int32_t x, std::int32_t y, std::int32_t h,
                                        std::uint32_t rgb, std::int32_t alpha) {
    if (alpha <= 0) return;
    if (alpha > 254) {
        vLine(x, y, h, Opaque(rgb));
        return;
    }
    vLineBlend(x, y, h, rgb, static_cast<std::uint32_t>(alpha));
}

// Steps along the longer axis and plots one pixel per step, so a blended line touches no pixel
// twice. The longer axis is clipped by jumping ahead, the shorter one by a test at each step; plot
// therefore gets only positions inside the clip and may index the raster directly. The two ends
// must differ, which the callers ensure by sending level and upright lines elsewhere.
template <typename Plot>
void SoftwarePixToolkit::walkLine(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                  std::int32_t y1, Plot plot) {
    // From the end with the smaller x + y, so both directions give the
    // same pixels; then dx + dy >= 0.
    std::int64_t startX = x0;
    std::int64_t startY = y0;
    // Widened first, because the distance between two 32-bit coordinates can overflow 32 bits.
    std::int64_t dx = std::int64_t{x1} - x0;
    std::int64_t dy = std::int64_t{y1} - y0;
    if (dx + dy < 0) {
        startX = x1;
        startY = y1;
        dx = -dx;
        dy = -dy;
    }
    // With dx + dy >= 0 this also means dx > 0, so the division is valid and the slope stays
    // within one pixel a step.
    if (dy < dx) {
        // x-major: one pixel a column, y in 16.16 rounded at the half.
        const auto slope = static_cast<std::int64_t>(
            std::floor(static_cast<double>(dy) * 65536.0 / static_cast<double>(dx) + 0.5));
        // The added 32768 is half a pixel, so the shift below rounds to the nearest row. From (0,
        // 0) to (4, 1) the slope is 16384 and y comes out as 0, 0, 1, 1, 1.
        std::int64_t y16 = startY * 65536 + 32768;
        std::int64_t x = startX;
        if (x < m_clipLeft) {
            // Advances y by all skipped columns at once, so the visible part has the same pixels
            // as the unclipped line.
            y16 += (m_clipLeft - x) * slope;
            x = m_clipLeft;
        }
        const std::int64_t last =
            std::min<std::int64_t>(startX + dx, std::int64_t{m_clipRight} - 1);
        // Both ends are drawn. A line wholly to the right of the clip starts beyond last and plots
        // nothing.
        for (; x <= last; ++x, y16 += slope) {
            const std::int64_t y = y16 >> 16;
            if (y >= m_clipTop && y < m_clipBottom) plot(x, y);
        }
        return;
    }
    // The y-major twin: dy is positive here for distinct ends, and x is the coordinate kept in
    // 16.16.
    const auto slope = static_cast<std::int64_t>(
        std::floor(static_cast<double>(dx) * 65536.0 / static_cast<double>(dy) + 0.5));
    std::int64_t x16 = startX * 65536 + 32768;
    std::int64_t y = startY;
    // Rows above the clip are skipped in one step, with x moved along to match.
    if (y < m_clipTop) {
        x16 += (m_clipTop - y) * slope;
        y = m_clipTop;
    }
    const std::int64_t last = std::min<std::int64_t>(startY + dy, std::int64_t{m_clipBottom} - 1);
    for (; y <= last; ++y, x16 += slope) {
        const std::int64_t x = x16 >> 16;
        if (x >= m_clipLeft && x < m_clipRight) plot(x, y);
    }
}

void SoftwarePixToolkit::DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                  std::int32_t y1, std::uint32_t rgb) {
    const std::uint32_t colour = Opaque(rgb);
    if (y0 == y1) {
        // The + 1 counts both ends: x from 3 to 7 is 5 pixels. A single point also comes here, as
        // a run of 1.
        hLine(std::min(x0, x1), y0, std::abs(std::int64_t{x1} - x0) + 1, colour);
        return;
    }
    if (x0 == x1) {
        vLine(x0, std::min(y0, y1), std::abs(std::int64_t{y1} - y0) + 1, colour);
        return;
    }
    // Row can be indexed unchecked because walkLine has already tested the position against the
    // clip.
    walkLine(x0, y0, x1, y1, [this, colour](std::int64_t x, std::int64_t y) {
        Row(static_cast<std::int32_t>(y))[x] = colour;
    });
}

void SoftwarePixToolkit::DrawLineAlpha(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                       std::int32_t y1, std::uint32_t rgb, std::int32_t alpha) {
    if (alpha <= 0) return;
    if (alpha > 254) {
        DrawLine(x0, y0, x1, y1, rgb);
        return;
    }
    // From here alpha is 1 to 254. The straight cases must leave first, as in DrawLine, so that
    // walkLine sees only sloped lines.
    const auto a = static_cast<std::uint32_t>(alpha);
    if (y0 == y1) {
        hLineBlend(std::min(x0, x1), y0, std::abs(std::int64_t{x1} - x0) + 1, rgb, a);
        return;
    }
    if (x0 == x1) {
        vLineBlend(x0, std::min(y0, y1), std::abs(std::int64_t{y1} - y0) + 1, rgb, a);
        return;
    }
    // Captured by reference below, which works because walkLine finishes before this goes out of
    // scope.
    const PreparedBlend blend(rgb, a);
    walkLine(x0, y0, x1, y1, [this, &blend](std::int64_t x, std::int64_t y) {
        std::uint32_t& pixel = Row(static_cast<std::int32_t>(y))[x];
        pixel = blend.over(pixel);
    });
}

}  // namespace mrth::tarnwick
