// The sprite slots. Each clips once, in 64 bits, and then runs row loops
// over element indices; the scaled and rotated ones step their source
// position in fixed point.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "tarnwick/morvith3/pix/BlendOver.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/NonZeroPixels.h"
#include "tarnwick/morvith3/pix/PixClip.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/pix/TurnedSamples.h"

namespace mrth::tarnwick {
namespace {

// Floor and ceiling of a / b for b > 0.
std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
    // Integer division rounds towards zero, so a negative dividend is rounded by hand: -7 / 2
    // becomes -((7 + 1) / 2) = -4.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
std::int64_t CeilDivide(std::int64_t a, std::int64_t b) {
    // Rounding down the negated value and negating again rounds up: 7 / 2 gives -(-4) = 4. The
    // divisor must be above 0 here too.
    return -FloorDivide(-a, b);
}

// Narrows [first, end) to the samples n with 0 <= start + n x step < limit,
// by division.
void NarrowRun(std::int64_t start, std::int64_t step, std::int64_t limit, std::int64_t& first,
               std::int64_t& end) {
    // A position that does not move is inside for the whole run or for none of it. Setting end to
    // 0 empties the run, since the callers start with first at 0 and it is never lowered.
    if (step == 0) {
        if (start < 0 || start >= limit) end = 0;
    } else if (step > 0) {
        // With start -5, step 2 and limit 10, first is 3 (position 1) and end is 8 (sample 7
        // stands at 9). The two may cross when nothing fits, so callers must test first < end.
        first = std::max(first, CeilDivide(-start, step));
        end = std::min(end, FloorDivide(limit - 1 - start, step) + 1);
    } else {
        // A falling position enters below the limit and leaves below 0. With start 12, step -3 and
        // limit 10, first is 1 (position 9) and end is 5 (sample 4 stands at 0).
        first = std::max(first, CeilDivide(start - (limit - 1), -step));
        end = std::min(end, FloorDivide(start, -step) + 1);
    }
}

std::uint32_t AddSaturated(std::uint32_t d, std::uint32_t s) {
    // Each colour channel is summed apart and held at 255, so that 200 + 100 gives 255 and does
    // not carry into the channel above.
    const std::uint32_t red = std::min<std::uint32_t>((d >> 16 & 0xFF) + (s >> 16 & 0xFF), 255);
    const std::uint32_t green = std::min<std::uint32_t>((d >> 8 & 0xFF) + (s >> 8 & 0xFF), 255);
    const std::uint32_t blue = std::min<std::uint32_t>((d & 0xFF) + (s & 0xFF), 255);
    return ((d >> 24) + (s >> 24)) << 24 | red << 16 | green << 8 | blue;
}

// The stored pixels of a scaled draw: first destination column and row,
// their counts, and the 16.16 source position and step of each axis.
struct ScaledSpriteWalk {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    // Source positions count from the first stored pixel, not from the corner of the full image,
    // so the integer part indexes the pixel array directly.
    std::int64_t fx = 0;
    std::int64_t fy = 0;
    std::int64_t xStep = 0;
    std::int64_t yStep = 0;
};

// One axis of it; false when nothing of the axis is drawn.
bool PlanScaledAxis(std::int64_t at, std::int64_t size, std::int32_t offset, std::int32_t stored,
                    std::int32_t full, std::int64_t clipLow, std::int64_t clipHigh,
                    std::int64_t& first, std::int64_t& count, std::int64_t& position,
                    std::int64_t& step) {
    // Source pixels per destination pixel in 16.16: a full width of 100 drawn 50 wide steps by
    // 131072, two pixels. The division rounds down, so size steps never pass the end of the full
    // image.
    step = std::int64_t{full} * 65536 / size;
    // A step of 0 (an empty image, or a stretch past 65536 times) would
    // divide by zero below: nothing to draw.
    if (step <= 0) return false;
    first = at;
    position = 0;
    if (offset > 0) {
        // Skips the destination pixels that fall on the margin before the stored pixels. With an
        // offset of 3 and a step of 131072, k is 2 and position is 262144 - 196608 = 65536, so the
        // first pixel drawn samples stored column 1.
        const std::int64_t k = CeilDivide(std::int64_t{offset} * 65536, step);
        first = at + k;
        position = k * step - std::int64_t{offset} * 65536;
    }
    // Counts the samples before the stored pixels run out: 10 stored of 20, from position 0 with a
    // step of 131072, give 5.
    count = stored < full ? CeilDivide(std::int64_t{stored} * 65536 - position, step) : size;
    // A cut at the low side must move the source position by as many steps as it drops pixels;
    // otherwise the visible part would shift with the clip. The cut at the high side only shortens
    // the count.
    if (first < clipLow) {
        const std::int64_t cut = clipLow - first;
        count -= cut;
        if (count <= 0) return false;
        position += cut * step;
        first = clipLow;
    }
    count = std::min(count, clipHigh - first);
    return count > 0;
}

}  // namespace

// x and y place the full image; the stored pixels are a rectangle within it, at the sprite's
// offset.
bool SoftwarePixToolkit::clipStored(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                    StoredArea& area) const {
    return clipStored(std::int64_t{x} + sprite.m_xOffset, std::int64_t{y} + sprite.m_yOffset,
                      sprite.m_width, sprite.m_height, area);
}

// Returns false when no stored pixel lies in the clip, and area is then left untouched. The sums
// arrive in 64 bits, and are narrowed only after the clip has brought them into its own range.
bool SoftwarePixToolkit::clipStored(std::int64_t left, std::int64_t top, std::int32_t width,
                                    std::int32_t height, StoredArea& area) const {
    std::int64_t columns = width;
    std::int64_t rows = height;
    // The position before clipping is kept, because its distance from the clipped one tells how
    // many source columns and rows to skip.
    const std::int64_t x = left;
    const std::int64_t y = top;
    if (!ClipRun(left, columns, m_clipLeft, m_clipRight) ||
        !ClipRun(top, rows, m_clipTop, m_clipBottom)) {
        return false;
    }
    area.x = static_cast<std::int32_t>(left);
    area.y = static_cast<std::int32_t>(top);
    area.columns = static_cast<std::size_t>(columns);
    area.rows = static_cast<std::int32_t>(rows);
    // With a width of 20, a position of (-3, -2) and a clip starting at (0, 0), the first element
    // is 2 x 20 + 3 = 43.
    area.source = static_cast<std::size_t>(top - y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(left - x);
    // The step between source rows is the whole stored width, even when fewer columns are drawn.
    area.sourceStride = static_cast<std::size_t>(width);
    return true;
}

// Calls the paint once per clipped row with the index of the first source element, the first
// destination pixel and the count. It passes an index and not a pointer, so the same loop serves
// 32-bit pixels and 8-bit palette indices.
template <typename Paint>
void SoftwarePixToolkit::paintStored(const StoredArea& area, const Paint& paint) {
    std::size_t source = area.source;
    for (std::int32_t row = 0; row < area.rows; ++row) {
        paint(source, Row(area.y + row) + area.x, area.columns);
        source += area.sourceStride;
    }
}

// Copies the stored rectangle as it is, zero pixels included, so they overwrite what was there.
// The other sprite methods that use paintStored treat zero as a hole.
void SoftwarePixToolkit::BlitSprite(const Sprite& sprite, std::int32_t x, std::int32_t y) {
    StoredArea area;
    if (!clipStored(sprite, x, y, area)) return;
    const std::uint32_t* pixels = sprite.m_pixels.data();
    paintStored(area, [pixels](std::size_t from, std::uint32_t* to, std::size_t count) {
        std::memcpy(to, pixels + from, count * sizeof(std::uint32_t));
    });
}

// This is also the path that DrawSpriteTinted and DrawSpriteAlpha take when their amount or alpha
// is above 254.
void SoftwarePixToolkit::DrawSprite(const Sprite& sprite, std::int32_t x, std::int32_t y) {
    StoredArea area;
    if (!clipStored(sprite, x, y, area)) return;
    const std::uint32_t* pixels = sprite.m_pixels.data();
    paintStored(area, [pixels](std::size_t from, std::uint32_t* to, std::size_t count) {
        CopyNonZeroPixels(pixels + from, to, count);
    });
}

void SoftwarePixToolkit::DrawIndexedSprite(const IndexedSprite& sprite, std::int32_t x,
                                           std::int32_t y) {
    StoredArea area;
    if (!clipStored(std::int64_t{x} + sprite.m_xOffset, std::int64_t{y} + sprite.m_yOffset,
                    sprite.m_width, sprite.m_height, area)) {
        return;
    }
    const std::uint8_t* indices = sprite.m_indices.data();
    const std::uint32_t* palette = sprite.m_palette.data();
    paintStored(area, [indices, palette](std::size_t from, std::uint32_t* to, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t index = indices[from + i];
            // Index 0 is the transparent one, whatever colour the palette holds there. Other
            // entries are written unblended, with their alpha bits as stored.
            if (index != 0) to[i] = palette[index];
        }
    });
}

// Adds the sprite's channels only at an alpha of 255 or more. Below that the pixels go through
// BlendOverFilled, so 254 and 255 take different formulas and not merely different strengths.
void SoftwarePixToolkit::DrawSpriteAdditive(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                            std::int32_t alpha) {
    StoredArea area;
    if (!clipStored(sprite, x, y, area)) return;
    const std::uint32_t* pixels = sprite.m_pixels.data();
    if (alpha >= 255) {
        paintStored(area, [pixels](std::size_t from, std::uint32_t* to, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint32_t s = pixels[from + i];
                // The whole 32-bit value is tested, so an opaque black pixel is not a hole.
                if (s != 0) to[i] = AddSaturated(to[i], s);
            }
        });
        return;
    }
    // Alpha 0 still blends (the destination's alpha changes).
    const auto a = static_cast<std::uint32_t>(std::max(alpha, 0));
    paintStored(area, [pixels, a](std::size_t from, std::uint32_t* to, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t s = pixels[from + i];
            if (s != 0) to[i] = BlendOverFilled(to[i], s, a);
        }
    });
}

// amount is the share of the sprite's own colour and the rest comes from rgb. At 0 or below, the
// sprite becomes a flat silhouette in rgb; above 254 it is drawn unchanged.
void SoftwarePixToolkit::DrawSpriteTinted(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                          std::int32_t amount, std::uint32_t rgb) {
    if (amount > 254) {
        DrawSprite(sprite, x, y);
        return;
    }
    StoredArea area;
    if (!clipStored(sprite, x, y, area)) return;
    const std::uint32_t* pixels = sprite.m_pixels.data();
    // Each channel s x a / 256 + c x (255 - a) / 256, the colour's share
    // worked once.
    const auto a = static_cast<std::uint32_t>(std::max(amount, 0));
    // With an amount of 100, a colour channel of 200 contributes 200 x 155 >> 8 = 121. This part
    // does not depend on the pixel.
    const std::uint32_t share = ((rgb >> 16 & 0xFF) * (255 - a) >> 8) << 16 |
                                ((rgb >> 8 & 0xFF) * (255 - a) >> 8) << 8 |
                                ((rgb & 0xFF) * (255 - a) >> 8);
    paintStored(area, [pixels, a, share](std::size_t from, std::uint32_t* to, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t s = pixels[from + i];
            if (s == 0) continue;
            // A pixel channel of 80 at an amount of 100 contributes 80 x 100 >> 8 = 31, which with
            // a share of 121 makes 152.
            const std::uint32_t own = ((s >> 16 & 0xFF) * a >> 8) << 16 |
                                      ((s >> 8 & 0xFF) * a >> 8) << 8 | ((s & 0xFF) * a >> 8);
            // The plain sum cannot carry between channels: the two parts together are at most 255
            // x 255 / 256, which is below 255. The result is opaque whatever alpha the pixel had.
            to[i] = 0xFF000000u | (own + share);
        }
    });
}

// alpha applies to the sprite as a whole. Nothing is drawn at 0 or below, and from 255 on the
// pixels are copied without blending.
void SoftwarePixToolkit::DrawSpriteAlpha(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                         std::int32_t alpha) {
    if (alpha <= 0) return;
    if (alpha > 254) {
        DrawSprite(sprite, x, y);
        return;
    }
    StoredArea area;
    if (!clipStored(sprite, x, y, area)) return;
    const std::uint32_t* pixels = sprite.m_pixels.data();
    const auto a = static_cast<std::uint32_t>(alpha);
    paintStored(area, [pixels, a](std::size_t from, std::uint32_t* to, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t s = pixels[from + i];
            if (s != 0) to[i] = BlendOver(to[i], s, a);
        }
    });
}

// Only grey pixels, those with three equal channels, take the new colour, scaled by their
// brightness; coloured ones are copied unchanged. One image can thus hold parts that are
// recoloured and parts that are not.
void SoftwarePixToolkit::DrawSpriteRecoloured(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                              std::uint32_t rgb) {
    StoredArea area;
    if (!clipStored(sprite, x, y, area)) return;
    const std::uint32_t* pixels = sprite.m_pixels.data();
    const std::uint32_t red = rgb >> 16 & 0xFF;
    const std::uint32_t green = rgb >> 8 & 0xFF;
    const std::uint32_t blue = rgb & 0xFF;
    paintStored(area, [=](std::size_t from, std::uint32_t* to, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t s = pixels[from + i];
            if (s == 0) continue;
            const std::uint32_t g = s & 0xFF;
            // g is the blue channel, so equality of the other two with it means grey. Black also
            // counts as grey and stays black.
            if ((s >> 16 & 0xFF) != g || (s >> 8 & 0xFF) != g) {
                to[i] = s;
                continue;
            }
            // A grey of 128 with a red of 200 gives 200 x 128 >> 8 = 100. The pixel keeps its own
            // alpha bits.
            to[i] =
                (s & 0xFF000000u) | (red * g >> 8) << 16 | (green * g >> 8) << 8 | (blue * g >> 8);
        }
    });
}

// The source rectangle is given in coordinates of the full image, while the pixels cover only its
// stored part. The method cuts the region at the clip, then at the stored pixels, and last walks
// what remains in the order the orientation asks for.
void SoftwarePixToolkit::DrawSpriteRegion(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                          std::int32_t sourceX, std::int32_t sourceY,
                                          std::int32_t sourceWidth, std::int32_t sourceHeight,
                                          std::int32_t alpha, std::int32_t orientation) {
    if (alpha <= 0 || sourceX >= sprite.m_fullWidth || sourceY >= sprite.m_fullHeight) return;
    std::int64_t sx = sourceX;
    std::int64_t sy = sourceY;
    // A negative or too large size means the full size, also when sourceX is above 0; the cut at
    // the stored pixels below takes off the excess.
    std::int64_t sw =
        sourceWidth < 0 || sourceWidth > sprite.m_fullWidth ? sprite.m_fullWidth : sourceWidth;
    std::int64_t sh =
        sourceHeight < 0 || sourceHeight > sprite.m_fullHeight ? sprite.m_fullHeight : sourceHeight;
    std::int64_t dx = x;
    std::int64_t dy = y;
    // With dx -4, a clip starting at 0 and a width of 10, the source moves on by 4, the width
    // drops to 6 and dx becomes 0. All three must change together to keep source and destination
    // aligned.
    if (dx < m_clipLeft) {
        sx += m_clipLeft - dx;
        sw -= m_clipLeft - dx;
        dx = m_clipLeft;
    }
    if (dy < m_clipTop) {
        sy += m_clipTop - dy;
        sh -= m_clipTop - dy;
        dy = m_clipTop;
    }
    if (sw < 1 || sh < 1) return;
    sw = std::min(sw, m_clipRight - dx);
    sh = std::min(sh, m_clipBottom - dy);
    if (sw < 1 || sh < 1) return;
    // From here on columns and rows count from the first stored pixel, so they may be negative
    // where the region begins in the margin.
    std::int64_t firstColumn = sx - sprite.m_xOffset;
    std::int64_t firstRow = sy - sprite.m_yOffset;
    // The last column is worked out before firstColumn is raised to 0 below. Taken afterwards,
    // firstColumn + sw would reach past the end of the region.
    const std::int64_t lastColumn = std::min<std::int64_t>(firstColumn + sw, sprite.m_width) - 1;
    const std::int64_t lastRow = std::min<std::int64_t>(firstRow + sh, sprite.m_height) - 1;
    // A region that starts before the stored pixels starts at them, the
    // destination moved to match.
    if (firstColumn < 0) {
        dx -= firstColumn;
        firstColumn = 0;
    }
    if (firstRow < 0) {
        dy -= firstRow;
        firstRow = 0;
    }
    if (lastColumn < firstColumn || lastRow < firstRow) return;
    // Orientation 1 turns the rows over, 2 the columns and 3 both; other values draw the region as
    // stored. The turn applies to the columns and rows left after the cuts.
    const bool upsideDown = orientation == 1 || orientation == 3;
    const bool mirrored = orientation == 2 || orientation == 3;
    const std::int64_t columns = lastColumn - firstColumn + 1;
    const std::int64_t rows = lastRow - firstRow + 1;
    const std::uint32_t* pixels = sprite.m_pixels.data();
    const auto stride = static_cast<std::int64_t>(sprite.m_width);
    const std::int64_t columnStep = mirrored ? -1 : 1;
    // A mirrored row starts at its last column and steps back, while the target still moves from
    // left to right.
    const std::int64_t startColumn = mirrored ? lastColumn : firstColumn;
    const auto a = static_cast<std::uint32_t>(std::min(alpha, 255));
    for (std::int64_t row = 0; row < rows; ++row) {
        const std::int64_t sourceRow = upsideDown ? lastRow - row : firstRow + row;
        const std::uint32_t* source = pixels + sourceRow * stride + startColumn;
        std::uint32_t* target = Row(static_cast<std::int32_t>(dy + row)) + dx;
        for (std::int64_t column = 0; column < columns; ++column, source += columnStep) {
            const std::uint32_t s = *source;
            std::uint32_t sa = s >> 24;
            // The scaling is skipped at 255, because 255 x 255 >> 8 would give 254 and an opaque
            // pixel would then be blended instead of copied. At an alpha of 128 an opaque pixel
            // gets 127.
            if (a < 255) sa = sa * a >> 8;
            // Pixels are dropped here by their alpha, not by the whole value being zero as in the
            // other sprite methods that take an alpha.
            if (sa == 0) continue;
            target[column] = sa == 255 ? s : BlendOverFilled(target[column], s, sa);
        }
    }
}

// Stretches the full image to w x h, taking the nearest source pixel at or before each position.
// The paint receives a source index and one destination pixel, and decides itself what counts as a
// hole.
template <typename Paint>
void SoftwarePixToolkit::paintScaled(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                     std::int32_t xOffset, std::int32_t yOffset, std::int32_t width,
                                     std::int32_t height, std::int32_t fullWidth,
                                     std::int32_t fullHeight, const Paint& paint) {
    // PlanScaledAxis divides by the size, so zero and negative sizes must be turned away first.
    if (w <= 0 || h <= 0) return;
    ScaledSpriteWalk walk;
    if (!PlanScaledAxis(x, w, xOffset, width, fullWidth, m_clipLeft, m_clipRight, walk.x,
                        walk.columns, walk.fx, walk.xStep) ||
        !PlanScaledAxis(y, h, yOffset, height, fullHeight, m_clipTop, m_clipBottom, walk.y,
                        walk.rows, walk.fy, walk.yStep)) {
        return;
    }
    std::int64_t fy = walk.fy;
    for (std::int64_t row = 0; row < walk.rows; ++row, fy += walk.yStep) {
        // The shift drops the 16 fraction bits: an fy of 163840 is 2.5 and picks stored row 2.
        const std::size_t source =
            static_cast<std::size_t>(fy >> 16) * static_cast<std::size_t>(width);
        std::uint32_t* target = Row(static_cast<std::int32_t>(walk.y + row)) + walk.x;
        // Each row starts again from the same source column; carrying fx over would shear the
        // picture.
        std::int64_t fx = walk.fx;
        for (std::int64_t column = 0; column < walk.columns; ++column, fx += walk.xStep) {
            paint(source + static_cast<std::size_t>(fx >> 16), target[column]);
        }
    }
}

void SoftwarePixToolkit::DrawSpriteScaled(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                          std::int32_t w, std::int32_t h) {
    const std::uint32_t* pixels = sprite.m_pixels.data();
    paintScaled(x, y, w, h, sprite.m_xOffset, sprite.m_yOffset, sprite.m_width, sprite.m_height,
                sprite.m_fullWidth, sprite.m_fullHeight,
                [pixels](std::size_t from, std::uint32_t& to) {
                    if (pixels[from] != 0) to = pixels[from];
                });
}

void SoftwarePixToolkit::DrawIndexedSpriteScaled(const IndexedSprite& sprite, std::int32_t x,
                                                 std::int32_t y, std::int32_t w, std::int32_t h) {
    const std::uint8_t* indices = sprite.m_indices.data();
    const std::uint32_t* palette = sprite.m_palette.data();
    paintScaled(x, y, w, h, sprite.m_xOffset, sprite.m_yOffset, sprite.m_width, sprite.m_height,
                sprite.m_fullWidth, sprite.m_fullHeight,
                [indices, palette](std::size_t from, std::uint32_t& to) {
                    if (indices[from] != 0) to = palette[indices[from]];
                });
}

void SoftwarePixToolkit::DrawSpriteScaledAlpha(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                               std::int32_t w, std::int32_t h, std::int32_t alpha) {
    if (alpha <= 0) return;
    // The solid case uses the plain copy, as DrawSpriteAlpha does without scaling.
    if (alpha > 254) {
        DrawSpriteScaled(sprite, x, y, w, h);
        return;
    }
    const std::uint32_t* pixels = sprite.m_pixels.data();
    const auto a = static_cast<std::uint32_t>(alpha);
    paintScaled(x, y, w, h, sprite.m_xOffset, sprite.m_yOffset, sprite.m_width, sprite.m_height,
                sprite.m_fullWidth, sprite.m_fullHeight,
                [pixels, a](std::size_t from, std::uint32_t& to) {
                    if (pixels[from] != 0) to = BlendOver(to, pixels[from], a);
                });
}

// Draws the sprite through a mask made of one horizontal span per row. The mask's corner is at
// (maskX, maskY) on the raster and the sprite's at (xInMask, yInMask) within the mask. Spans are
// given in mask columns and turned into sprite columns by subtracting xInMask.
void SoftwarePixToolkit::DrawSpriteMasked(const Sprite& sprite, std::int32_t xInMask,
                                          std::int32_t yInMask, std::int32_t maskX,
                                          std::int32_t maskY, std::int32_t, std::int32_t maskHeight,
                                          std::span<const std::int32_t> starts,
                                          std::span<const std::int32_t> lengths) {
    const std::int64_t mx = xInMask;
    const std::int64_t my = yInMask;
    // Raster position of sprite pixel (0, 0).
    const std::int64_t left = std::int64_t{maskX} + mx;
    const std::int64_t top = std::int64_t{maskY} + my;
    // The shorter of the two lists decides how many mask rows have a span.
    const std::int64_t spanRows = std::min(starts.size(), lengths.size());
    // Every write is kept inside the raster; the clip is not consulted.
    const std::int64_t firstRow = std::max({std::int64_t{0}, -my, -top});
    // Ends at whichever comes first: the sprite, the mask, the span lists or the raster. Together
    // with firstRow this keeps k, the sprite row and the raster row in range.
    const std::int64_t endRow = std::min({std::int64_t{sprite.m_height}, maskHeight - my,
                                          spanRows - my, std::int64_t{m_height} - top});
    const std::uint32_t* pixels = sprite.m_pixels.data();
    for (std::int64_t row = firstRow; row < endRow; ++row) {
        const auto k = static_cast<std::size_t>(my + row);
        // The four lower limits are the span's start, the sprite's first column, the mask's first
        // column and the raster's first column. With xInMask 5, a start of 8 and a length of 10,
        // the span covers sprite columns 3 to 12, as far as the sprite reaches.
        const std::int64_t first =
            std::max({std::int64_t{starts[k]} - mx, std::int64_t{0}, -mx, -left});
        const std::int64_t end =
            std::min({std::int64_t{starts[k]} + lengths[k] - mx, std::int64_t{sprite.m_width},
                      std::int64_t{m_width} - left});
        if (first >= end) continue;
        CopyNonZeroPixels(pixels + row * sprite.m_width + first,
                          Row(static_cast<std::int32_t>(top + row)) + (left + first),
                          static_cast<std::size_t>(end - first));
    }
}

// Walks the destination box and maps each pixel back into the sprite, so the turned picture gets
// no gaps. The box's centre (w / 2, h / 2) shows the anchor. With Masked, each row draws its own
// span and copies zero pixels too; without it, zero pixels are holes.
template <bool Masked>
void SoftwarePixToolkit::rotate(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                std::int32_t w, std::int32_t h, std::int32_t anchorX,
                                std::int32_t anchorY, double angle, std::int32_t zoom,
                                std::span<const std::int32_t> starts,
                                std::span<const std::int32_t> lengths) {
    if (w <= 0 || h <= 0 || m_width <= 0) return;
    const auto c = static_cast<std::int64_t>(std::cos(angle) * 65536.0);
    const auto s = static_cast<std::int64_t>(std::sin(angle) * 65536.0);
    // cz and sz are the source step per destination pixel in 16.16, and a zoom of 256 is life
    // size. At angle 0 a zoom of 128 gives 32768, half a source pixel per step, so a larger zoom
    // makes a smaller picture. They are unsigned so that later sums wrap instead of overflowing.
    const auto cz = static_cast<std::uint64_t>((c * zoom) >> 8);
    const auto sz = static_cast<std::uint64_t>((s * zoom) >> 8);
    const std::int64_t stored = std::int64_t{sprite.m_width} * sprite.m_height;
    const std::int64_t raster = std::int64_t{m_width} * m_height;
    const std::uint32_t* pixels = sprite.m_pixels.data();
    std::uint32_t* out = m_raster.data();
    // Destinations go by element index, so only rows that reach into the
    // raster's elements are walked.
    const std::int64_t firstRow =
        std::max<std::int64_t>(0, FloorDivide(-(std::int64_t{x} + w), m_width) + 1 - y);
    // firstRow is the smallest j for which (y + j) x m_width + x + w is above 0. With a raster
    // width of 100, x -30 and w 50, the quotient rounds down to -1 and the walk starts at j = -y,
    // or at 0 if that is larger.
    for (std::int64_t j = firstRow; j < h; ++j) {
        const std::int64_t rowStart = (y + j) * m_width + x;
        // rowStart grows with j, so once it is past the last element no later row can be reached.
        if (rowStart >= raster) break;
        std::int64_t first = 0;
        std::int64_t end = w;
        if constexpr (Masked) {
            if (static_cast<std::size_t>(j) >= starts.size() ||
                static_cast<std::size_t>(j) >= lengths.size()) {
                break;
            }
            // The span takes the place of the range from 0 to w; w / 2 still fixes the centre.
            first = starts[static_cast<std::size_t>(j)];
            end = first + lengths[static_cast<std::size_t>(j)];
        }
        // Samples before the raster's first element still advance.
        const std::int64_t skipped = std::max(first, -rowStart);
        // Together with skipped this keeps rowStart + i within the raster's elements.
        end = std::min(end, raster - rowStart);
        // Far-off samples of a huge zoom wrap rather than overflow; they
        // are refused by their element index like any other.
        const auto u = static_cast<std::uint64_t>(skipped - w / 2);
        const auto v = static_cast<std::uint64_t>(j - h / 2);
        // The inverse of the turn, applied to the row's first sample. With u and v both 0 it gives
        // the anchor itself; at angle 0 and zoom 256, u = 3 gives the column three to the right of
        // it.
        std::uint64_t sx = static_cast<std::uint64_t>(anchorX) * 65536 + u * cz + v * sz;
        std::uint64_t sy = static_cast<std::uint64_t>(anchorY) * 65536 - u * sz + v * cz;
        // The checked path for one sample. It advances sx and sy before the test, so a refused
        // sample still moves the position on and the next one stays in line. The element is formed
        // in 128 bits, so a far-off row cannot overflow it.
        const auto sample = [&](std::int64_t i) {
            const __int128 element =
                static_cast<__int128>(static_cast<std::int64_t>(sy) >> 16) * sprite.m_width +
                (static_cast<std::int64_t>(sx) >> 16);
            sx += cz;
            sy -= sz;
            if (element < 0 || element >= stored) return;
            const std::uint32_t value = pixels[static_cast<std::size_t>(element)];
            if (!Masked && value == 0) return;
            out[rowStart + i] = value;
        };
        // The run whose samples all lie inside the sprite needs no check;
        // the samples before and after it are taken one by one.
        const InsideRun run = insideRun(sx, sy, cz, sz, end - skipped, sprite);
        std::int64_t i = skipped;
        // These samples also bring sx and sy up to the start of the run, which the fast loop takes
        // over from.
        for (; i < skipped + run.first; ++i) sample(i);
        if (run.first < run.end) {
            // Signed sums will do here, because insideRun gives a run only where the positions
            // stay far from the 64-bit ends.
            auto x = static_cast<std::int64_t>(sx);
            auto y = static_cast<std::int64_t>(sy);
            const auto dx = static_cast<std::int64_t>(cz);
            const auto dy = static_cast<std::int64_t>(sz);
            std::uint32_t* const target = out + rowStart;
            const std::int64_t width = sprite.m_width;
            const std::int64_t stop = skipped + run.end;
            if constexpr (Masked) {
                // Every sample is copied: several at a time.
                const std::int64_t copied = CopyTurnedSamples(
                    {pixels, sprite.m_width, sprite.m_height, target + i, stop - i, x, y, dx, dy});
                // CopyTurnedSamples may stop short of the full count, so i, x and y move on by
                // what it reports and the loop below finishes the run.
                i += copied;
                x += copied * dx;
                y -= copied * dy;
            }
            for (; i < stop; ++i, x += dx, y -= dy) {
                const std::uint32_t value = pixels[(y >> 16) * width + (x >> 16)];
                if (Masked || value != 0) target[i] = value;
            }
            // Handed back so that the samples after the run continue from the right position.
            sx = static_cast<std::uint64_t>(x);
            sy = static_cast<std::uint64_t>(y);
        }
        for (; i < end; ++i) sample(i);
    }
}

// Finds which of count samples have both column and row inside the sprite, so that rotate can read
// them unchecked. An empty result is always acceptable to rotate, which then checks each sample
// itself.
SoftwarePixToolkit::InsideRun SoftwarePixToolkit::insideRun(std::uint64_t sx, std::uint64_t sy,
                                                            std::uint64_t dx, std::uint64_t dy,
                                                            std::int64_t count,
                                                            const Sprite& sprite) {
    InsideRun run;
    if (count <= 0) return run;
    // Only where no step of the row wraps: both ends and with them every
    // sample between lie well inside 64 bits.
    constexpr __int128 Bound = __int128{1} << 62;
    const __int128 x0 = static_cast<std::int64_t>(sx);
    const __int128 y0 = static_cast<std::int64_t>(sy);
    const __int128 stepX = static_cast<std::int64_t>(dx);
    const __int128 stepY = static_cast<std::int64_t>(dy);
    // Position of the last sample. y falls by dy per sample, in step with the sy -= sz in rotate.
    const __int128 x1 = x0 + stepX * (count - 1);
    const __int128 y1 = y0 - stepY * (count - 1);
    const auto bounded = [](__int128 value) { return value > -Bound && value < Bound; };
    // A row whose ends are too far out is left wholly to the checked path, where wrapping is
    // allowed for.
    if (!bounded(x0) || !bounded(y0) || !bounded(x1) || !bounded(y1)) return run;
    const __int128 limitX = std::int64_t{sprite.m_width} << 16;
    const __int128 limitY = std::int64_t{sprite.m_height} << 16;
    // A straight row lies inside wherever both its ends do (the common
    // case: no division).
    if (x0 >= 0 && x1 >= 0 && x0 < limitX && x1 < limitX && y0 >= 0 && y1 >= 0 && y0 < limitY &&
        y1 < limitY) {
        run.end = count;
        return run;
    }
    std::int64_t first = 0;
    std::int64_t end = count;
    // With a width of 8, a start two pixels before the sprite and a step of one pixel, a count of
    // 20 narrows to samples 2 to 9. The second call narrows the same run by the rows, with the
    // step negated because y falls.
    NarrowRun(static_cast<std::int64_t>(x0), static_cast<std::int64_t>(stepX),
              std::int64_t{sprite.m_width} << 16, first, end);
    NarrowRun(static_cast<std::int64_t>(y0), -static_cast<std::int64_t>(stepY),
              std::int64_t{sprite.m_height} << 16, first, end);
    if (first < end) {
        run.first = first;
        run.end = end;
    }
    return run;
}

void SoftwarePixToolkit::DrawSpriteRotatedMasked(const Sprite& sprite, std::int32_t x,
                                                 std::int32_t y, std::int32_t w, std::int32_t h,
                                                 std::int32_t anchorX, std::int32_t anchorY,
                                                 std::int32_t angle, std::int32_t zoom,
                                                 std::span<const std::int32_t> starts,
                                                 std::span<const std::int32_t> lengths) {
    // rotate passes its angle to cos and sin, so the integer angle is turned into radians here.
    rotate<true>(sprite, x, y, w, h, anchorX, anchorY, angle * 0.003066449970868725, zoom, starts,
                 lengths);
}

void SoftwarePixToolkit::DrawSpriteRotated(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                           std::int32_t w, std::int32_t h, std::int32_t anchorX,
                                           std::int32_t anchorY, double angle, std::int32_t zoom) {
    // The span lists are empty because the unmasked variant never reads them.
    rotate<false>(sprite, x, y, w, h, anchorX, anchorY, angle, zoom, {}, {});
}

// Anchor and destination are in sixteenths of a pixel, angle has 65536 units to the turn, and a
// scale of 4096 is life size. The corners are mapped forward to find the box to draw; then each
// pixel of the box is mapped back to its source. Unlike rotate, this one keeps to the clip.
void SoftwarePixToolkit::DrawSpriteRotatedScaled(const Sprite& sprite, std::int32_t anchorX,
                                                 std::int32_t anchorY, std::int32_t destinationX,
                                                 std::int32_t destinationY, std::int32_t angle,
                                                 std::int32_t scale) {
    // The steps back into the sprite are divided by scale, so 0 must be refused. Negative scales
    // pass, and turn the picture by a further half turn.
    if (scale == 0 || sprite.m_width <= 0 || sprite.m_height <= 0) return;
    // The anchor is given in the full image; taking off the offset, in sixteenths, makes it
    // relative to the stored pixels.
    const std::int64_t ax = std::int64_t{anchorX} - std::int64_t{sprite.m_xOffset} * 16;
    const std::int64_t ay = std::int64_t{anchorY} - std::int64_t{sprite.m_yOffset} * 16;
    const std::int64_t dx = destinationX;
    const std::int64_t dy = destinationY;
    // The mask wraps the angle into one turn, negative values included: 16384 is a quarter turn,
    // and -16384 becomes 49152, three quarters.
    const double theta =
        (static_cast<std::uint32_t>(angle) & 0xFFFF) * (2 * std::numbers::pi / 65536);
    const double sine = std::sin(theta);
    const double cosine = std::cos(theta);
    const auto sS = static_cast<std::int64_t>(std::floor(sine * scale + 0.5));
    const auto cS = static_cast<std::int64_t>(std::floor(cosine * scale + 0.5));

    // The stored rectangle's corners, mapped forward, bound the box drawn
    // (in 128 bits: anchor and scale may both be near the 32-bit ends).
    using Wide = __int128;
    Wide minX = 0;
    Wide maxX = 0;
    Wide minY = 0;
    Wide maxY = 0;
    // The first corner sets the limits outright. Starting from 0 would stretch the box to the
    // destination point even when the sprite lies to one side of it.
    bool firstCorner = true;
    for (const std::int64_t px : {-ax, std::int64_t{sprite.m_width} * 16 - ax}) {
        for (const std::int64_t py : {-ay, std::int64_t{sprite.m_height} * 16 - ay}) {
            const Wide X = Wide{px} * cS + Wide{py} * sS;
            const Wide Y = -Wide{px} * sS + Wide{py} * cS;
            minX = firstCorner ? X : std::min(minX, X);
            maxX = firstCorner ? X : std::max(maxX, X);
            minY = firstCorner ? Y : std::min(minY, Y);
            maxY = firstCorner ? Y : std::max(maxY, Y);
            firstCorner = false;
        }
    }
    // The value is clamped while still 128 bits wide, so that narrowing it cannot cut off high
    // bits.
    const auto bound = [](Wide value, std::int64_t low, std::int64_t high) {
        return static_cast<std::int64_t>(std::clamp<Wide>(value, low, high));
    };
    // The shift by 12 takes off the scale's fraction and leaves sixteenths; the shift by 4 gives
    // pixels. Both round down, so the low edge does not lose a partly covered column.
    const std::int64_t left = bound(((minX >> 12) + dx) >> 4, m_clipLeft, m_clipRight);
    // Rounded up at both stages, as an exclusive end. With dx 0 and a maximum of 33 sixteenths,
    // (15 + 33) >> 4 = 3, so columns up to 2 are drawn.
    const std::int64_t right =
        bound((dx + 15 + ((maxX + 4095) >> 12)) >> 4, m_clipLeft, m_clipRight);
    const std::int64_t top = bound(((minY >> 12) + dy) >> 4, m_clipTop, m_clipBottom);
    const std::int64_t bottom =
        bound((dy + 15 + ((maxY + 4095) >> 12)) >> 4, m_clipTop, m_clipBottom);
    if (left >= right || top >= bottom) return;

    // Source step per destination pixel with 12 fraction bits; 16777216 is 4096 x 4096. At angle 0
    // a scale of 2048 gives 8192, two source pixels per step, which halves the picture.
    const auto sI = static_cast<std::int64_t>(std::floor(sine * 16777216.0 / scale + 0.5));
    const auto cI = static_cast<std::int64_t>(std::floor(cosine * 16777216.0 / scale + 0.5));
    const std::int64_t limitX = std::int64_t{sprite.m_width} * 4096;
    const std::int64_t limitY = std::int64_t{sprite.m_height} * 4096;
    const std::uint32_t* pixels = sprite.m_pixels.data();
    const std::int64_t count = right - left;
    for (std::int64_t j = top; j < bottom; ++j) {
        // The added 8 is half a pixel in sixteenths, so samples are taken at pixel centres.
        const std::int64_t X16 = left * 16 + 8 - dx;
        const std::int64_t Y16 = j * 16 + 8 - dy;
        // ax x 256 turns sixteenths into 4096ths. The products have 16 fraction bits, and the
        // shift by 4 brings them to the same 12.
        const std::int64_t sx0 = ax * 256 + ((X16 * cI) >> 4) - ((Y16 * sI) >> 4);
        const std::int64_t sy0 = ay * 256 + ((X16 * sI) >> 4) + ((Y16 * cI) >> 4);
        // The run of columns inside the stored pixels on both axes.
        std::int64_t first = 0;
        std::int64_t end = count;
        // Narrowing by both axes in turn leaves the columns whose source lies inside the sprite,
        // so the inner loop reads without a test.
        NarrowRun(sx0, cI, limitX, first, end);
        NarrowRun(sy0, sI, limitY, first, end);
        if (first >= end) continue;
        std::uint32_t* target = Row(static_cast<std::int32_t>(j)) + left;
        // Jumps straight to the first column inside; the columns before it need no stepping.
        std::int64_t sx = sx0 + first * cI;
        std::int64_t sy = sy0 + first * sI;
        for (std::int64_t n = first; n < end; ++n, sx += cI, sy += sI) {
            const std::uint32_t sample = pixels[(sy >> 12) * sprite.m_width + (sx >> 12)];
            const std::uint32_t a = sample >> 24;
            if (a == 0) continue;
            // Opaque pixels are copied, partly transparent ones blended by their own alpha, and
            // those of alpha 0 were skipped above.
            target[n] = a == 255 ? sample : BlendOverFilled(target[n], sample, a);
        }
    }
}

// Shrinks by averaging: each destination pixel covers a box of the full image, and the stored
// pixels in it are weighted by how much of each the box covers. Distances in the source are in
// sixteenths of a pixel. Sizes larger than the full image draw nothing.
void SoftwarePixToolkit::DrawSpriteDownscaled(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                              std::int32_t w, std::int32_t h) {
    const std::int64_t fullWidth = sprite.m_fullWidth;
    const std::int64_t fullHeight = sprite.m_fullHeight;
    // A size of 0 would divide by zero: nothing to draw.
    if (w <= 0 || h <= 0 || fullWidth < w || fullHeight < h) return;
    const std::int64_t xOffset = sprite.m_xOffset;
    const std::int64_t yOffset = sprite.m_yOffset;
    // The left edge rounds down and the right edge up, so partly covered columns are tried too.
    // With a full width of 100, w 25, an offset of 10 and 50 stored columns, the range is x + 2 up
    // to, but not including, x + 15.
    const std::int64_t left = std::max<std::int64_t>(x + w * xOffset / fullWidth, m_clipLeft);
    const std::int64_t right = std::min<std::int64_t>(
        x + CeilDivide(w * (xOffset + sprite.m_width), fullWidth), m_clipRight);
    const std::int64_t top = std::max<std::int64_t>(y + h * yOffset / fullHeight, m_clipTop);
    const std::int64_t bottom = std::min<std::int64_t>(
        y + CeilDivide(h * (yOffset + sprite.m_height), fullHeight), m_clipBottom);
    if (left >= right || top >= bottom) return;
    const std::int64_t storedRight = std::int64_t{sprite.m_width} * 16;
    const std::int64_t storedBottom = std::int64_t{sprite.m_height} * 16;
    const std::uint32_t* pixels = sprite.m_pixels.data();
    for (std::int64_t j = top; j < bottom; ++j) {
        // The strip of source rows under this destination row, relative to the stored pixels. With
        // a full height of 100, h 40 and no offset, row 1 runs from 40 to 80 sixteenths, that is
        // from row 2.5 to row 5.
        const std::int64_t y0 = (16 * (j - y)) * fullHeight / h - 16 * yOffset;
        const std::int64_t y1 = (16 * (j - y) + 16) * fullHeight / h - 16 * yOffset;
        const std::int64_t rowFrom = std::max<std::int64_t>(y0, 0);
        // The end is made inclusive, so that a strip ending exactly on a row boundary does not
        // take in the next row. For the strip from 40 to 80 it is 79, and the last row is 4.
        const std::int64_t rowTo = std::min(y1, storedBottom) - 1;
        const std::int64_t firstRow = rowFrom >> 4;
        const std::int64_t lastRow = rowTo >> 4;
        // How many sixteenths of the first row lie in the strip: starting at 40, halfway into row
        // 2, gives 16 - 8 = 8. Rows 3 and 4 count in full, which makes 40 in all, the strip's
        // height.
        const std::int64_t firstRowCover = 16 - (rowFrom & 15);
        const std::int64_t lastRowCover = (rowTo & 15) + 1;
        std::uint32_t* target = Row(static_cast<std::int32_t>(j));
        for (std::int64_t i = left; i < right; ++i) {
            const std::int64_t x0 = (16 * (i - x)) * fullWidth / w - 16 * xOffset;
            const std::int64_t x1 = (16 * (i - x) + 16) * fullWidth / w - 16 * xOffset;
            // The area of the whole box, including what falls outside the stored pixels. It is
            // compared with the covered weight below, so the missing part counts as transparent.
            const std::int64_t area = (x1 - x0) * (y1 - y0);
            const std::int64_t columnFrom = std::max<std::int64_t>(x0, 0);
            const std::int64_t columnTo = std::min(x1, storedRight) - 1;
            const std::int64_t firstColumn = columnFrom >> 4;
            const std::int64_t lastColumn = columnTo >> 4;
            const std::int64_t firstColumnCover = 16 - (columnFrom & 15);
            const std::int64_t lastColumnCover = (columnTo & 15) + 1;
            std::int64_t weight = 0;
            std::int64_t red = 0;
            std::int64_t green = 0;
            std::int64_t blue = 0;
            // A box that lies wholly in the margin has its end before its start once both are cut
            // to the stored pixels. It then gathers no weight and is skipped.
            if (columnTo >= columnFrom && rowTo >= rowFrom) {
                for (std::int64_t r = firstRow; r <= lastRow; ++r) {
                    const std::int64_t rowCover = r == lastRow    ? lastRowCover
                                                  : r == firstRow ? firstRowCover
                                                                  : 16;
                    const std::uint32_t* source = pixels + r * sprite.m_width;
                    for (std::int64_t c = firstColumn; c <= lastColumn; ++c) {
                        const std::uint32_t s = source[c];
                        // Zero pixels add neither colour nor weight, so they do not darken the
                        // average at the sprite's edge.
                        if (s == 0) continue;
                        const std::int64_t columnCover = c == firstColumn  ? firstColumnCover
                                                         : c == lastColumn ? lastColumnCover
                                                                           : 16;
                        const std::int64_t share = rowCover * columnCover;
                        weight += share;
                        red += share * (s >> 16 & 0xFF);
                        green += share * (s >> 8 & 0xFF);
                        blue += share * (s & 0xFF);
                    }
                }
            }
            // The pixel is drawn only if non-zero source pixels cover at least half of its box.
            // For a box of 40 by 40 sixteenths that means a weight of 800 out of 1600.
            if (weight == 0 || weight < area / 2) continue;
            // Dividing by the gathered weight and not by the area keeps the colour of an edge
            // pixel at full strength. The result is written opaque, with no blending.
            target[i] = 0xFF000000u | static_cast<std::uint32_t>(red / weight) << 16 |
                        static_cast<std::uint32_t>(green / weight) << 8 |
                        static_cast<std::uint32_t>(blue / weight);
        }
    }
}

}  // namespace mrth::tarnwick
