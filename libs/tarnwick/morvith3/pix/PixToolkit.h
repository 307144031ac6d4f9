#pragma once
// The one 2D drawing interface of the client: everything flat (interfaces,
// texts, menus, the minimap and world map, item icons) is drawn through it
// into a raster of 0xAARRGGBB pixels, not premultiplied, 0 meaning nothing
// drawn. Pixel (x, y) is element y x width + x.
//
// The clip is half-open (left <= x < right, top <= y < bottom), and every
// pixel it admits lies within the raster (an empty clip may hold any
// bounds); every clipped operation draws only inside it.
// Colours are 0xRRGGBB with alpha arguments 0..255 (0 draws nothing, above
// 254 is the opaque operation) unless an operation says otherwise; shape
// colours below 0x1000000 are taken as opaque. Sector and arc angles are
// 65536 units a turn, 0 pointing up, clockwise.
//
// A toolkit has no lock: one thread draws into a raster at a time. Toolkits
// are members of their owners and never deleted through this interface.

#include <cstdint>
#include <span>

#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/PixelFill.h"

namespace mrth::tarnwick {

class IndexedSprite;
class Sprite;

// What GetClip hands out and RestoreClip takes back.
struct ClipRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

enum class PatternBlend : std::uint8_t { Overwrite, Blend };

class PixToolkit {
public:
    PixToolkit(SharedArray<std::uint32_t> raster, std::int32_t width, std::int32_t height);
    PixToolkit(const PixToolkit&) = delete;
    PixToolkit& operator=(const PixToolkit&) = delete;

    // Shares raster (the old one is let go), which holds at least width x
    // height pixels, and resets the clip to all of it.
    void Init(SharedArray<std::uint32_t> raster, std::int32_t width, std::int32_t height);
    void ResetClip();
    // Each bound clamped to the raster; right may end up left of left.
    void SetClip(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Narrows the clip; a disjoint rectangle leaves an empty clip.
    void IntersectClip(std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom);
    void GetClip(ClipRect& out) const;
    // Each bound clamped to the raster, so a record taken before the raster
    // shrank cannot open the clip beyond it; a record GetClip gave within
    // this raster comes back exactly.
    void RestoreClip(const ClipRect& clip);

    // Vertical gradient of red, green and blue; every pixel is stored with
    // alpha 0 (the canvas pass shows such pixels as opaque).
    void FillGradient(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                      std::uint32_t topRgb, std::uint32_t bottomRgb);
    // One-pixel outline.
    void DrawRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  std::uint32_t rgb);
    // Blended outline in which no pixel is blended twice once h >= 3.
    void DrawRectAlpha(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                       std::uint32_t rgb, std::int32_t alpha);
    // Row i from (x + starts[i], y + i), lengths[i] pixels, becomes opaque
    // black. Ignores the clip; each span is cut to the raster.
    // DrawSpriteRotatedScaled anchored at the centre of the full image and
    // drawn with that centre at (x, y).
    void DrawSpriteRotatedCentred(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                  std::int32_t angle, std::int32_t scale);
    void DrawSpanMask(std::int32_t x, std::int32_t y, std::span<const std::int32_t> starts,
                      std::span<const std::int32_t> lengths);
    // Two ARGB colours by mask byte (0 selects colour0), within the clip.
    // The mask is maskWidth bytes a row, as many rows as it holds, repeated
    // across the rectangle from its corner (x, y). Alpha 255 writes the
    // colour, 0 leaves the pixel, anything between blends over it.
    // Inline for the common case, an opaque tile of the mask's own size
    // inside the clip (a world-map square paints 4,096 of a few pixels).
    void FillMaskedRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                        std::uint32_t colour0, std::uint32_t colour1,
                        std::span<const std::uint8_t> mask, std::int32_t maskWidth) {
        if (w == maskWidth && w > 0 && h > 0 && x >= m_clipLeft && y >= m_clipTop &&
            std::int64_t{x} + w <= m_clipRight && std::int64_t{y} + h <= m_clipBottom &&
            std::uint64_t{static_cast<std::uint32_t>(w)} * static_cast<std::uint32_t>(h) <=
                mask.size() &&
            (colour0 & colour1) >> 24 == 0xFF) {
            const auto columns = static_cast<std::size_t>(w);
            const std::uint8_t* bytes = mask.data();
            std::uint32_t* pixels = Row(y) + x;
            for (std::int32_t row = 0; row < h; ++row, bytes += columns, pixels += m_width)
                SelectPixels(pixels, bytes, columns, colour0, colour1);
            return;
        }
        FillMaskedRectClipped(x, y, w, h, colour0, colour1, mask, maskWidth);
    }

    // The virtual operations, in their slot order.
    virtual void BeginFrame() = 0;  // once per interface frame, before Clear
    // Every element of the raster becomes 0, whatever the clip.
    virtual void Clear() = 0;
    virtual void ClearRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) = 0;
    virtual void FillRectAlpha(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                               std::uint32_t rgb, std::int32_t alpha) = 0;
    virtual void FillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                          std::uint32_t rgb) = 0;
    virtual void FillGradientAlpha(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                   std::uint32_t topRgb, std::uint32_t bottomRgb,
                                   std::int32_t topAlpha, std::int32_t bottomAlpha) = 0;
    // Two ARGB colours by pattern byte (0 selects the first), the pattern
    // patternWidth bytes a row and anchored at (x, y). Clipped to the
    // raster, not to the clip.
    virtual void FillRectPattern(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                 std::uint32_t argb0, std::uint32_t argb1,
                                 std::span<const std::uint8_t> pattern, std::int32_t patternWidth,
                                 PatternBlend blend) = 0;
    virtual void DrawHLine(std::int32_t x, std::int32_t y, std::int32_t w, std::uint32_t rgb) = 0;
    virtual void DrawHLineAlpha(std::int32_t x, std::int32_t y, std::int32_t w, std::uint32_t rgb,
                                std::int32_t alpha) = 0;
    virtual void DrawVLine(std::int32_t x, std::int32_t y, std::int32_t h, std::uint32_t rgb) = 0;
    virtual void DrawVLineAlpha(std::int32_t x, std::int32_t y, std::int32_t h, std::uint32_t rgb,
                                std::int32_t alpha) = 0;
    // Both end points included.
    virtual void DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          std::uint32_t rgb) = 0;
    virtual void DrawLineAlpha(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                               std::uint32_t rgb, std::int32_t alpha) = 0;
    virtual void FillCircle(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                            std::uint32_t argb) = 0;
    virtual void FillCircleAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                 std::uint32_t rgb, std::int32_t alpha) = 0;
    // The disc less the disc of radius - thickness.
    virtual void FillRing(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                          std::int32_t thickness, std::uint32_t argb) = 0;
    virtual void FillRingAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                               std::int32_t thickness, std::uint32_t rgb, std::int32_t alpha) = 0;
    // From the start angle clockwise to the end angle; equal angles fill
    // the whole disc.
    virtual void FillSector(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                            std::int32_t startAngle, std::int32_t endAngle, std::uint32_t argb) = 0;
    virtual void FillSectorAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                 std::int32_t startAngle, std::int32_t endAngle, std::uint32_t rgb,
                                 std::int32_t alpha) = 0;
    // The sector of a ring.
    virtual void FillArc(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                         std::int32_t startAngle, std::int32_t endAngle, std::int32_t thickness,
                         std::uint32_t argb) = 0;
    virtual void FillArcAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                              std::int32_t startAngle, std::int32_t endAngle,
                              std::int32_t thickness, std::uint32_t rgb, std::int32_t alpha) = 0;
    virtual void BlitSprite(const Sprite& sprite, std::int32_t x, std::int32_t y) = 0;
    virtual void DrawIndexedSprite(const IndexedSprite& sprite, std::int32_t x, std::int32_t y) = 0;
    virtual void DrawSprite(const Sprite& sprite, std::int32_t x, std::int32_t y) = 0;
    virtual void DrawSpriteRegion(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                  std::int32_t sourceX, std::int32_t sourceY,
                                  std::int32_t sourceWidth, std::int32_t sourceHeight,
                                  std::int32_t alpha, std::int32_t orientation) = 0;
    virtual void DrawSpriteAdditive(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                    std::int32_t alpha) = 0;
    virtual void DrawIndexedSpriteScaled(const IndexedSprite& sprite, std::int32_t x,
                                         std::int32_t y, std::int32_t w, std::int32_t h) = 0;
    virtual void DrawSpriteScaled(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                  std::int32_t w, std::int32_t h) = 0;
    virtual void DrawSpriteTinted(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                  std::int32_t amount, std::uint32_t rgb) = 0;
    virtual void DrawSpriteAlpha(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                 std::int32_t alpha) = 0;
    virtual void DrawSpriteScaledAlpha(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                       std::int32_t w, std::int32_t h, std::int32_t alpha) = 0;
    virtual void DrawSpriteMasked(const Sprite& sprite, std::int32_t xInMask, std::int32_t yInMask,
                                  std::int32_t maskX, std::int32_t maskY, std::int32_t maskWidth,
                                  std::int32_t maskHeight, std::span<const std::int32_t> starts,
                                  std::span<const std::int32_t> lengths) = 0;
    // angle in 2048ths of a turn, zoom 256 = 1.
    virtual void DrawSpriteRotatedMasked(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                         std::int32_t w, std::int32_t h, std::int32_t anchorX,
                                         std::int32_t anchorY, std::int32_t angle,
                                         std::int32_t zoom, std::span<const std::int32_t> starts,
                                         std::span<const std::int32_t> lengths) = 0;
    // angle in radians, zoom 256 = 1.
    virtual void DrawSpriteRotated(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                   std::int32_t w, std::int32_t h, std::int32_t anchorX,
                                   std::int32_t anchorY, double angle, std::int32_t zoom) = 0;
    virtual void DrawSpriteRecoloured(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                      std::uint32_t rgb) = 0;
    // Anchor and destination in sixteenths of a pixel, angle 65536 a turn,
    // scale 4096 = 1.
    virtual void DrawSpriteRotatedScaled(const Sprite& sprite, std::int32_t anchorX,
                                         std::int32_t anchorY, std::int32_t destinationX,
                                         std::int32_t destinationY, std::int32_t angle,
                                         std::int32_t scale) = 0;
    virtual void DrawSpriteDownscaled(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                      std::int32_t w, std::int32_t h) = 0;

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    std::int32_t ClipLeft() const { return m_clipLeft; }
    std::int32_t ClipTop() const { return m_clipTop; }
    std::int32_t ClipRight() const { return m_clipRight; }
    std::int32_t ClipBottom() const { return m_clipBottom; }
    const SharedArray<std::uint32_t>& Raster() const { return m_raster; }
    // For drawing that writes pixels itself (the font's glyph blits).
    std::uint32_t* RasterPixels() { return m_raster.data(); }

protected:
    ~PixToolkit() = default;

    void FillMaskedRectClipped(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                               std::uint32_t colour0, std::uint32_t colour1,
                               std::span<const std::uint8_t> mask, std::int32_t maskWidth);

    std::uint32_t* Row(std::int32_t y) {
        return m_raster.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_clipTop = 0;
    std::int32_t m_clipBottom = 0;
    std::int32_t m_clipLeft = 0;
    std::int32_t m_clipRight = 0;
    SharedArray<std::uint32_t> m_raster;
};

}  // namespace mrth::tarnwick
