/*
 * Draws rectangles, gradients, masks and outlines into a raster of 32-bit pixels. Init takes the
 * raster and opens the clip to all of it; the clip is half-open and the methods that change it
 * keep drawing inside the raster. The filled rectangles are cut with ClipToRect and then written
 * in runs along each row, while outlines and rotated sprites are handed to the toolkit's line and
 * sprite methods. DrawSpanMask is the exception: it is cut to the raster and does not consult the
 * clip.
 */
#include "tarnwick/morvith3/pix/PixToolkit.h"

#include <algorithm>
#include <cassert>

#include "tarnwick/morvith3/pix/BlendOver.h"
#include "tarnwick/morvith3/pix/PixClip.h"
#include "tarnwick/morvith3/pix/PixelFill.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

PixToolkit::PixToolkit(SharedArray<std::uint32_t> raster, std::int32_t width, std::int32_t height) {
    Init(std::move(raster), width, height);
}

void PixToolkit::Init(SharedArray<std::uint32_t> raster, std::int32_t width, std::int32_t height) {
    assert(width >= 0 && height >= 0);
    // The raster may be larger than the picture, never smaller: the clip is bounded by width and
    // height, not by the array's size.
    assert(raster.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    m_raster = std::move(raster);
    m_width = width;
    m_height = height;
    // After the new size is stored, since the clip is taken from it; a clip set for the former
    // raster is dropped.
    ResetClip();
}

void PixToolkit::ResetClip() {
    m_clipLeft = 0;
    m_clipTop = 0;
    m_clipRight = m_width;
    m_clipBottom = m_height;
}

void PixToolkit::SetClip(std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom) {
    // Replaces the current clip, cut to the raster: -5 to 900 on a width of 800 becomes 0 to 800.
    // Left may end up at or past right; ClipToRect then finds nothing to draw.
    m_clipLeft = std::max(left, 0);
    m_clipTop = std::max(top, 0);
    m_clipRight = std::min(right, m_width);
    m_clipBottom = std::min(bottom, m_height);
}

void PixToolkit::IntersectClip(std::int32_t left, std::int32_t top, std::int32_t right,
                               std::int32_t bottom) {
    // Can only shrink the clip, so no check against the raster is needed. Save it with GetClip
    // first and put it back with RestoreClip to undo this.
    m_clipLeft = std::max(m_clipLeft, left);
    m_clipTop = std::max(m_clipTop, top);
    m_clipRight = std::min(m_clipRight, right);
    m_clipBottom = std::min(m_clipBottom, bottom);
}

void PixToolkit::GetClip(ClipRect& out) const {
    out = {m_clipLeft, m_clipTop, m_clipRight, m_clipBottom};
}

void PixToolkit::RestoreClip(const ClipRect& clip) {
    // Both edges are clamped because the raster may have been replaced by a smaller one since the
    // clip was saved. Clamping keeps their order, so an empty clip stays empty.
    m_clipLeft = std::clamp(clip.left, 0, m_width);
    m_clipTop = std::clamp(clip.top, 0, m_height);
    m_clipRight = std::clamp(clip.right, 0, m_width);
    m_clipBottom = std::clamp(clip.bottom, 0, m_height);
}

void PixToolkit::FillGradient(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                              std::uint32_t topRgb, std::uint32_t bottomRgb) {
    if (w < 1 || h < 1) return;
    // The fraction of the way down, in 65536ths, gained per row. The last row stops one step short
    // of the bottom colour: h 4 gives step 16384 and bottom weights of 0, 64, 128 and 192 out of
    // 256.
    const std::uint32_t step = 65536u / static_cast<std::uint32_t>(h);
    PixClip area;
    if (!ClipToRect(x, y, w, h, m_clipLeft, m_clipTop, m_clipRight, m_clipBottom, area)) return;
    // Fewer rows were cut than the gradient has, so t stays below 65536.
    auto t = static_cast<std::uint32_t>(area.rowsCut * step);
    for (std::int32_t row = 0; row < area.rows; ++row, t += step) {
        // The weights add up to 256, or to 255 when t is no multiple of 256, so a sum cannot
        // outgrow its channel.
        const std::uint32_t u = (65536u - t) >> 8;
        const std::uint32_t v = t >> 8;
        // Red and blue share one multiplication: each product needs 16 bits, and the gap between
        // the channels gives blue that room. The mask then drops the fractions.
        const std::uint32_t redBlue =
            ((topRgb & 0xFF00FF) * u + (bottomRgb & 0xFF00FF) * v) >> 8 & 0xFF00FF;
        const std::uint32_t green =
            ((topRgb & 0xFF00) * u + (bottomRgb & 0xFF00) * v) >> 8 & 0xFF00;
        FillPixels(Row(area.y + row) + area.x, static_cast<std::size_t>(area.columns),
                   redBlue | green);
    }
}

void PixToolkit::DrawRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                          std::uint32_t rgb) {
    if (w < 1 || h < 1) return;
    DrawHLine(x, y, w, rgb);
    // The far edge can pass the 32-bit range; saturated, it lies outside the raster instead of
    // wrapping back into it.
    DrawHLine(x, SaturateCoordinate(std::int64_t{y} + h - 1), w, rgb);
    DrawVLine(x, y, h, rgb);
    DrawVLine(SaturateCoordinate(std::int64_t{x} + w - 1), y, h, rgb);
}

void PixToolkit::DrawRectAlpha(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                               std::uint32_t rgb, std::int32_t alpha) {
    if (w < 1 || h < 1) return;
    DrawHLineAlpha(x, y, w, rgb, alpha);
    DrawHLineAlpha(x, SaturateCoordinate(std::int64_t{y} + h - 1), w, rgb, alpha);
    // The sides skip the rows the horizontal lines took.
    if (h >= 3) {
        // A pixel blended twice would come out stronger. With y 10 and h 5 the horizontal lines
        // take rows 10 and 14, the sides 11 to 13.
        const std::int32_t sideTop = SaturateCoordinate(std::int64_t{y} + 1);
        DrawVLineAlpha(x, sideTop, h - 2, rgb, alpha);
        DrawVLineAlpha(SaturateCoordinate(std::int64_t{x} + w - 1), sideTop, h - 2, rgb, alpha);
    }
}

void PixToolkit::DrawSpriteRotatedCentred(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                          std::int32_t angle, std::int32_t scale) {
    // Sixteenths, worked in 64 bits and brought back: far off, nothing shows.
    DrawSpriteRotatedScaled(sprite, SaturateCoordinate(std::int64_t{sprite.m_fullWidth} * 8),
                            SaturateCoordinate(std::int64_t{sprite.m_fullHeight} * 8),
                            SaturateCoordinate(std::int64_t{x} * 16),
                            SaturateCoordinate(std::int64_t{y} * 16), angle, scale);
}

void PixToolkit::DrawSpanMask(std::int32_t x, std::int32_t y, std::span<const std::int32_t> starts,
                              std::span<const std::int32_t> lengths) {
    // The shorter of the two lists sets the number of rows.
    const std::size_t rows = std::min(starts.size(), lengths.size());
    for (std::size_t i = 0; i < rows; ++i) {
        const std::int64_t row = std::int64_t{y} + static_cast<std::int64_t>(i);
        if (row < 0 || row >= m_height) continue;
        // Cut to the raster: the mask may reach past its edge.
        const std::int64_t from = std::max<std::int64_t>(std::int64_t{x} + starts[i], 0);
        const std::int64_t to =
            std::min<std::int64_t>(std::int64_t{x} + starts[i] + lengths[i], m_width);
        // Also drops rows whose length is zero or negative. With x -3, start 1 and length 6 the
        // row runs from 0 to 4, four pixels.
        if (from >= to) continue;
        FillPixels(Row(static_cast<std::int32_t>(row)) + from, static_cast<std::size_t>(to - from),
                   0xFF000000u);
    }
}

namespace {

// One colour of the two by mask byte, stored, skipped or blended by its alpha.
void BlendMaskedPixels(std::uint32_t* pixels, const std::uint8_t* mask, std::size_t count,
                       std::uint32_t colour0, std::uint32_t colour1) {
    for (std::size_t i = 0; i < count; ++i) {
        // Any byte other than 0 picks colour1.
        const std::uint32_t colour = mask[i] == 0 ? colour0 : colour1;
        const std::uint32_t alpha = colour >> 24;
        if (alpha == 255) {
            pixels[i] = colour;
        } else if (alpha != 0) {
            pixels[i] = BlendOver(pixels[i], colour, alpha);
        }
    }
}

}  // namespace

void PixToolkit::FillMaskedRectClipped(std::int32_t x, std::int32_t y, std::int32_t w,
                                       std::int32_t h, std::uint32_t colour0,
                                       std::uint32_t colour1, std::span<const std::uint8_t> mask,
                                       std::int32_t maskWidth) {
    // The mask must hold at least one whole row, or maskRows below would be 0 and the remainder by
    // it undefined.
    if (maskWidth <= 0 || mask.size() < static_cast<std::size_t>(maskWidth)) return;
    PixClip area;
    if (!ClipToRect(x, y, w, h, m_clipLeft, m_clipTop, m_clipRight, m_clipBottom, area)) return;
    const auto width = static_cast<std::size_t>(maskWidth);
    // Decided once for the whole rectangle: with both colours opaque each pixel is simply stored,
    // with no look at its alpha.
    const bool opaque = (colour0 >> 24) == 255 && (colour1 >> 24) == 255;
    const auto fill = [&](std::uint32_t* pixels, const std::uint8_t* bytes, std::size_t count) {
        if (opaque) {
            SelectPixels(pixels, bytes, count, colour0, colour1);
        } else {
            BlendMaskedPixels(pixels, bytes, count, colour0, colour1);
        }
    };
    // Cut from the rectangle's corner; the mask keeps its phase there.
    const auto skipColumns = static_cast<std::size_t>(std::int64_t{area.x} - x);
    // The difference is taken in 64 bits, as a corner far to the left or above can lie more than a
    // 32-bit range away from the clip.
    const auto skipRows = static_cast<std::size_t>(std::int64_t{area.y} - y);
    const auto columns = static_cast<std::size_t>(area.columns);
    const auto rows = static_cast<std::size_t>(area.rows);
    // A rectangle no larger than the mask (a tile of its own size) takes it
    // once, row by row.
    if (skipColumns + columns <= width && (skipRows + rows) * width <= mask.size()) {
        const std::uint8_t* bytes = mask.data() + skipRows * width + skipColumns;
        for (std::size_t row = 0; row < rows; ++row, bytes += width)
            fill(Row(area.y + static_cast<std::int32_t>(row)) + area.x, bytes, columns);
        return;
    }
    // Bytes after the last whole row are ignored: 10 bytes at width 4 make two rows.
    const std::size_t maskRows = mask.size() / width;
    // The pattern repeats downward from the rectangle's own top, so with two mask rows and five
    // rows cut, drawing starts on mask row 1.
    std::size_t maskRow = skipRows % maskRows;
    const std::size_t firstColumn = skipColumns % width;
    for (std::size_t row = 0; row < rows; ++row) {
        const std::uint8_t* const bytes = mask.data() + maskRow * width;
        if (++maskRow == maskRows) maskRow = 0;
        std::uint32_t* pixels = Row(area.y + static_cast<std::int32_t>(row)) + area.x;
        // Runs of the mask row, the first from the phase, the rest whole.
        std::size_t left = columns;
        // With mask width 8, first column 5 and 14 columns to fill, the runs are 3, 8 and 3.
        for (std::size_t column = firstColumn; left > 0; column = 0) {
            const std::size_t run = std::min(left, width - column);
            fill(pixels, bytes + column, run);
            pixels += run;
            left -= run;
        }
    }
}

}  // namespace mrth::tarnwick
