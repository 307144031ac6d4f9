/*
 * Fills flat and smooth-shaded triangles into a shared pixel buffer. Each fill picks a way to
 * write pixels from the current alpha and hands it to forEachTriangleSpan, which calls it back
 * with a row and the start and end of a span. Span bounds keep the writes inside the buffer: a
 * triangle that fits sideways skips the cut of each span, and others are trimmed row by row.
 * Alpha, block colours and viewport are member state, so they have to be set before a fill.
 */
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"

#include <algorithm>
#include <limits>

#include "tarnwick/morvith3/pix/PixelFill.h"
#include "tarnwick/morvith3/scene/TriangleSpans.h"

namespace mrth::tarnwick {
namespace {

// Alpha measures transparency: values up to 1 write the colour as it is, higher ones let more of
// the destination through, and 256 or more draws nothing. 254 is special only to the flat fill;
// the smooth fill blends with it.
constexpr std::int32_t OpaqueAlphaLimit = 1;
constexpr std::int32_t ShiftLeftAlpha = 254;
constexpr std::int32_t InvisibleAlpha = 256;
constexpr std::int64_t MaxPaletteIndex = 65535;

// Clamps instead of wrapping, so a very steep colour step keeps its sign.
std::int32_t saturateInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Palette index of an 8.8 colour value: 0 below, 65535 above.
std::uint32_t paletteIndex(std::int64_t value) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value >> 8, 0, MaxPaletteIndex));
}

}  // namespace

SoftwareRasteriser3D::SoftwareRasteriser3D(SharedArray<std::uint32_t> raster, std::int32_t width,
                                           std::int32_t height) {
    setTarget(std::move(raster), width, height);
}

void SoftwareRasteriser3D::setTarget(SharedArray<std::uint32_t> raster, std::int32_t width,
                                     std::int32_t height) {
    m_raster = std::move(raster);
    m_targetWidth = width;
    m_targetHeight = height;
    // The clip goes back to the whole image, since one left from a larger target could reach past
    // this buffer.
    setClip(0, 0, width, height);
    applyClip();
}

// The fills call this with alpha from 2 to 255, so outAlpha is at least 2 and the division below
// is defined.
std::uint32_t SoftwareRasteriser3D::blend(std::uint32_t source, std::uint32_t destination,
                                          std::int32_t alpha) {
    const auto t = static_cast<std::uint32_t>(alpha);
    // Red and blue are scaled in one multiplication: the gap between them takes the low bits of
    // the product until the mask drops them.
    const std::uint32_t sourceRb = ((source & 0xFF00FFu) * (256 - t) >> 8) & 0xFF00FFu;
    const std::uint32_t sourceG = ((source & 0xFF00u) * (256 - t) >> 8) & 0xFF00u;
    // The destination's weight, reduced by its own alpha. Over an opaque pixel with alpha 128 it
    // is 127 * 255 >> 8 = 126, and outAlpha is 126 + 129 = 255.
    const std::uint32_t m = ((t - 1) * (destination >> 24)) >> 8;
    const std::uint32_t outAlpha = m + 257 - t;
    const std::uint32_t sumRb = (((destination & 0xFF00FFu) * m >> 8) & 0xFF00FFu) + sourceRb;
    const std::uint32_t sumG = (((destination & 0xFF00u) * m >> 8) & 0xFF00u) + sourceG;
    // Undoes the weighting, so that a transparent destination does not darken the colour. An
    // opaque pixel gives 65280 / 255 = 256, which leaves the sums as they are; an empty one with
    // alpha 128 gives 65280 / 129 = 506, which nearly doubles the half-weighted source.
    const std::uint32_t scale = 65280u / outAlpha;
    // Each channel's result stays below 256, so the red-blue product fits.
    return outAlpha << 24 | ((sumRb * scale >> 8) & 0xFF00FFu) | ((sumG * scale >> 8) & 0xFF00u);
}

void SoftwareRasteriser3D::fillFlatSpanCut(std::int32_t y, std::int32_t start, std::int32_t end,
                                           std::uint32_t colour) {
    std::uint32_t* const pixels = spanBounds().cut(y, start, end);
    // A null row means there is nothing of the span to draw. The pointer is to the start of the
    // row, so start is added here.
    if (pixels) PixelRunFill{colour}(pixels + start, end - start);
}

void SoftwareRasteriser3D::fillFlatTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                            std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                            std::uint32_t colour) {
    const std::int32_t alpha = m_alpha;
    if (alpha >= InvisibleAlpha) return;
    const SpanBounds bounds = spanBounds();
    if (alpha <= OpaqueAlphaLimit && bounds.holds(m_viewportHeight, x1, x2, x3)) {
        // Spans need no cut, only a row partly outside the raster.
        const PixelRunFill fill(colour);
        forEachTriangleSpan(m_viewportHeight, y1, y2, y3, x1, x2, x3,
                            [&](std::int32_t y, std::int32_t start, std::int32_t end) {
                                const std::int64_t offset = bounds.rowOffsets[y];
                                if (bounds.holdsRow(offset)) [[likely]] {
                                    fill(bounds.raster + offset + start, end - start);
                                } else {
                                    fillFlatSpanCut(y, start, end, colour);
                                }
                            });
        return;
    }
    if (alpha <= OpaqueAlphaLimit) {
        forEachTriangleSpan(m_viewportHeight, y1, y2, y3, x1, x2, x3,
                            [&](std::int32_t y, std::int32_t start, std::int32_t end) {
                                fillFlatSpanCut(y, start, end, colour);
                            });
        return;
    }
    if (alpha == ShiftLeftAlpha) {
        // The span's content moves one pixel left; at the image's end the
        // last pixel repeats rather than reading past it.
        const std::uint32_t* const last = bounds.raster + bounds.size - 1;
        forEachTriangleSpan(m_viewportHeight, y1, y2, y3, x1, x2, x3,
                            [&](std::int32_t y, std::int32_t start, std::int32_t end) {
                                std::uint32_t* const pixels = bounds.cut(y, start, end);
                                if (!pixels) return;
                                // The direction matters: each pixel reads its right neighbour
                                // before that one is overwritten. A row of 10, 20, 30, 40 with the
                                // first three in the span becomes 20, 30, 40, 40. The colour
                                // argument plays no part.
                                for (std::int32_t x = start; x < end; ++x) {
                                    const std::uint32_t* right = pixels + x + 1;
                                    pixels[x] = *(right > last ? last : right);
                                }
                            });
        return;
    }
    forEachTriangleSpan(m_viewportHeight, y1, y2, y3, x1, x2, x3,
                        [&](std::int32_t y, std::int32_t start, std::int32_t end) {
                            std::uint32_t* const pixels = bounds.cut(y, start, end);
                            if (!pixels) return;
                            for (std::int32_t x = start; x < end; ++x)
                                pixels[x] = blend(colour, pixels[x], alpha);
                        });
}

void SoftwareRasteriser3D::fillGouraudTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                               std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                               std::int32_t hsl1, std::int32_t hsl2,
                                               std::int32_t hsl3) {
    if (m_alpha >= InvisibleAlpha) return;
    const std::int64_t d2 = std::int64_t{hsl2} - hsl1;
    const std::int64_t d3 = std::int64_t{hsl3} - hsl1;
    const std::int64_t dx2 = std::int64_t{x2} - x1;
    const std::int64_t dx3 = std::int64_t{x3} - x1;
    const std::int64_t dy2 = std::int64_t{y2} - y1;
    const std::int64_t dy3 = std::int64_t{y3} - y1;
    const std::int64_t det = dx2 * dy3 - dx3 * dy2;
    // Corners on one line have no area and no defined colour slope, and would divide by zero
    // below.
    if (det == 0) return;
    // 8.8 steps formed in 64 bits: far-apart colours overflow 32.
    const std::int64_t perPixel = saturateInt32((d2 * dy3 - d3 * dy2) * 256 / det);
    const std::int64_t perRow = saturateInt32((d3 * dx2 - d2 * dx3) * 256 / det);
    // The top vertex's value is (hsl << 8) + (1 - x) * perPixel on its
    // row, advancing by perRow; so each pixel takes the colour one right.
    const int top = topVertexIndex(y1, y2, y3);
    const std::int32_t xT = top == 0 ? x1 : top == 1 ? x2 : x3;
    const std::int32_t yT = top == 0 ? y1 : top == 1 ? y2 : y3;
    const std::int32_t hslT = top == 0 ? hsl1 : top == 1 ? hsl2 : hsl3;
    // Carries the value back to x 0 on row 0, so each span's first colour is computed directly
    // instead of summed from row to row. In the example above it is 100 * 256 + 512 = 26112, which
    // puts colour 102 on pixel 0.
    const std::int64_t rowAtZero =
        std::int64_t{hslT} * 256 + (1 - std::int64_t{xT}) * perPixel - std::int64_t{yT} * perRow;
    const std::uint32_t* const palette = getHslPalette();
    const std::int32_t alpha = m_alpha;
    const SpanBounds bounds = spanBounds();
    const bool inside = bounds.holds(m_viewportHeight, x1, x2, x3);
    // One walk for each kind of span, so that each row's work is inlined.
    const auto walk = [&](const auto& span) {
        forEachTriangleSpan(
            m_viewportHeight, y1, y2, y3, x1, x2, x3,
            [&](std::int32_t y, std::int32_t start, std::int32_t end)
                __attribute__((always_inline)) {
                    // Has to run before the value is formed, as start is read again afterwards: a
                    // span trimmed on the left still begins with the colour for its first
                    // remaining pixel.
                    std::uint32_t* const pixels = bounds.row(inside, y, start, end);
                    if (!pixels) return;
                    span(pixels, start, end, rowAtZero + y * perRow + start * perPixel);
                });
    };
    // The plane can run past the corner colours, for one because of the shift by a pixel, so the
    // index is clamped before the lookup.
    const auto colourAt = [palette](std::int64_t value) { return palette[paletteIndex(value)]; };
    if (alpha > OpaqueAlphaLimit) {
        // Block colours give four pixels the colour of the first, counted from the span's start
        // rather than from the screen's edge. A span of 10 goes in groups of 4, 4 and 2, with min
        // stopping the last group at the end.
        const std::int64_t step = m_blockColours ? 4 * perPixel : perPixel;
        const std::int32_t group = m_blockColours ? 4 : 1;
        walk([&](std::uint32_t* pixels, std::int32_t start, std::int32_t end, std::int64_t value) {
            for (std::int32_t x = start; x < end; x += group, value += step) {
                const std::uint32_t colour = colourAt(value);
                for (std::int32_t i = x; i < std::min(x + group, end); ++i)
                    pixels[i] = blend(colour, pixels[i], alpha);
            }
        });
    } else if (m_blockColours) {
        walk([&](std::uint32_t* pixels, std::int32_t start, std::int32_t end, std::int64_t value) {
            // Each group is a run of a single colour here, since nothing has to be read back from
            // the destination.
            for (std::int32_t x = start; x < end; x += 4, value += 4 * perPixel)
                PixelRunFill{colourAt(value)}(pixels + x, std::min(4, end - x));
        });
    } else {
        walk([&](std::uint32_t* pixels, std::int32_t start, std::int32_t end, std::int64_t value) {
            for (std::int32_t x = start; x < end; ++x, value += perPixel)
                pixels[x] = colourAt(value);
        });
    }
}

}  // namespace mrth::tarnwick
