#pragma once
// The CPU implementation of PixToolkit. Every operation writes the raster
// directly, a row at a time, with the clip applied once before its loop;
// nothing allocates. Fills and lines are in SoftwarePixToolkit.cpp,
// circles, rings, sectors and arcs in SoftwarePixToolkit_Shapes.cpp, the
// sprite slots in SoftwarePixToolkit_Sprites.cpp.

#include <cstddef>
#include <cstdint>
#include <span>

#include "tarnwick/morvith3/pix/PixToolkit.h"

namespace mrth::tarnwick {

class SoftwarePixToolkit final : public PixToolkit {
public:
    SoftwarePixToolkit(SharedArray<std::uint32_t> raster, std::int32_t width, std::int32_t height)
        : PixToolkit(std::move(raster), width, height) {}
    ~SoftwarePixToolkit() = default;

    void BeginFrame() override {}
    void Clear() override;
    void ClearRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
    void FillRectAlpha(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                       std::uint32_t rgb, std::int32_t alpha) override;
    void FillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  std::uint32_t rgb) override;
    void FillGradientAlpha(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                           std::uint32_t topRgb, std::uint32_t bottomRgb, std::int32_t topAlpha,
                           std::int32_t bottomAlpha) override;
    void FillRectPattern(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                         std::uint32_t argb0, std::uint32_t argb1,
                         std::span<const std::uint8_t> pattern, std::int32_t patternWidth,
                         PatternBlend blend) override;
    void DrawHLine(std::int32_t x, std::int32_t y, std::int32_t w, std::uint32_t rgb) override;
    void DrawHLineAlpha(std::int32_t x, std::int32_t y, std::int32_t w, std::uint32_t rgb,
                        std::int32_t alpha) override;
    void DrawVLine(std::int32_t x, std::int32_t y, std::int32_t h, std::uint32_t rgb) override;
    void DrawVLineAlpha(std::int32_t x, std::int32_t y, std::int32_t h, std::uint32_t rgb,
                        std::int32_t alpha) override;
    void DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::uint32_t rgb) override;
    void DrawLineAlpha(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                       std::uint32_t rgb, std::int32_t alpha) override;
    void FillCircle(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                    std::uint32_t argb) override;
    void FillCircleAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius, std::uint32_t rgb,
                         std::int32_t alpha) override;
    void FillRing(std::int32_t cx, std::int32_t cy, std::int32_t radius, std::int32_t thickness,
                  std::uint32_t argb) override;
    void FillRingAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                       std::int32_t thickness, std::uint32_t rgb, std::int32_t alpha) override;
    void FillSector(std::int32_t cx, std::int32_t cy, std::int32_t radius, std::int32_t startAngle,
                    std::int32_t endAngle, std::uint32_t argb) override;
    void FillSectorAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                         std::int32_t startAngle, std::int32_t endAngle, std::uint32_t rgb,
                         std::int32_t alpha) override;
    void FillArc(std::int32_t cx, std::int32_t cy, std::int32_t radius, std::int32_t startAngle,
                 std::int32_t endAngle, std::int32_t thickness, std::uint32_t argb) override;
    void FillArcAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                      std::int32_t startAngle, std::int32_t endAngle, std::int32_t thickness,
                      std::uint32_t rgb, std::int32_t alpha) override;
    void BlitSprite(const Sprite& sprite, std::int32_t x, std::int32_t y) override;
    void DrawIndexedSprite(const IndexedSprite& sprite, std::int32_t x, std::int32_t y) override;
    void DrawSprite(const Sprite& sprite, std::int32_t x, std::int32_t y) override;
    void DrawSpriteRegion(const Sprite& sprite, std::int32_t x, std::int32_t y,
                          std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth,
                          std::int32_t sourceHeight, std::int32_t alpha,
                          std::int32_t orientation) override;
    void DrawSpriteAdditive(const Sprite& sprite, std::int32_t x, std::int32_t y,
                            std::int32_t alpha) override;
    void DrawIndexedSpriteScaled(const IndexedSprite& sprite, std::int32_t x, std::int32_t y,
                                 std::int32_t w, std::int32_t h) override;
    void DrawSpriteScaled(const Sprite& sprite, std::int32_t x, std::int32_t y, std::int32_t w,
                          std::int32_t h) override;
    void DrawSpriteTinted(const Sprite& sprite, std::int32_t x, std::int32_t y, std::int32_t amount,
                          std::uint32_t rgb) override;
    void DrawSpriteAlpha(const Sprite& sprite, std::int32_t x, std::int32_t y,
                         std::int32_t alpha) override;
    void DrawSpriteScaledAlpha(const Sprite& sprite, std::int32_t x, std::int32_t y, std::int32_t w,
                               std::int32_t h, std::int32_t alpha) override;
    void DrawSpriteMasked(const Sprite& sprite, std::int32_t xInMask, std::int32_t yInMask,
                          std::int32_t maskX, std::int32_t maskY, std::int32_t maskWidth,
                          std::int32_t maskHeight, std::span<const std::int32_t> starts,
                          std::span<const std::int32_t> lengths) override;
    void DrawSpriteRotatedMasked(const Sprite& sprite, std::int32_t x, std::int32_t y,
                                 std::int32_t w, std::int32_t h, std::int32_t anchorX,
                                 std::int32_t anchorY, std::int32_t angle, std::int32_t zoom,
                                 std::span<const std::int32_t> starts,
                                 std::span<const std::int32_t> lengths) override;
    void DrawSpriteRotated(const Sprite& sprite, std::int32_t x, std::int32_t y, std::int32_t w,
                           std::int32_t h, std::int32_t anchorX, std::int32_t anchorY, double angle,
                           std::int32_t zoom) override;
    void DrawSpriteRecoloured(const Sprite& sprite, std::int32_t x, std::int32_t y,
                              std::uint32_t rgb) override;
    void DrawSpriteRotatedScaled(const Sprite& sprite, std::int32_t anchorX, std::int32_t anchorY,
                                 std::int32_t destinationX, std::int32_t destinationY,
                                 std::int32_t angle, std::int32_t scale) override;
    void DrawSpriteDownscaled(const Sprite& sprite, std::int32_t x, std::int32_t y, std::int32_t w,
                              std::int32_t h) override;

private:
    // The visible part of a sprite's stored pixels: the first raster column
    // and row, the counts, and the element of the first visible pixel and
    // the stored row length.
    struct StoredArea {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::size_t columns = 0;
        std::int32_t rows = 0;
        std::size_t source = 0;
        std::size_t sourceStride = 0;
    };
    // The stored pixels of a width x height image at (left, top) cut to the
    // clip; false when nothing is left.
    bool clipStored(std::int64_t left, std::int64_t top, std::int32_t width, std::int32_t height,
                    StoredArea& area) const;
    bool clipStored(const Sprite& sprite, std::int32_t x, std::int32_t y, StoredArea& area) const;
    // Calls paint(source element, destination pixels, count) for each row.
    template <typename Paint>
    void paintStored(const StoredArea& area, const Paint& paint);
    // The full image stretched to w x h at (x, y): paint(source element,
    // destination pixel) for each destination pixel over a stored one.
    template <typename Paint>
    void paintScaled(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                     std::int32_t xOffset, std::int32_t yOffset, std::int32_t width,
                     std::int32_t height, std::int32_t fullWidth, std::int32_t fullHeight,
                     const Paint& paint);
    // The two zoomed rotations; the masked one walks the spans only and
    // copies every sample.
    template <bool Masked>
    void rotate(const Sprite& sprite, std::int32_t x, std::int32_t y, std::int32_t w,
                std::int32_t h, std::int32_t anchorX, std::int32_t anchorY, double angle,
                std::int32_t zoom, std::span<const std::int32_t> starts,
                std::span<const std::int32_t> lengths);

    // The samples [first, end) of a turned row of count samples from
    // (sx, sy), stepping (dx, -dy), that lie inside the sprite; empty where
    // the row's steps could wrap.
    struct InsideRun {
        std::int64_t first = 0;
        std::int64_t end = 0;
    };
    static InsideRun insideRun(std::uint64_t sx, std::uint64_t sy, std::uint64_t dx,
                               std::uint64_t dy, std::int64_t count, const Sprite& sprite);

    // Lines worked in 64 bits: a line's length may exceed 32 bits.
    void hLine(std::int64_t x, std::int64_t y, std::int64_t w, std::uint32_t argb);
    void hLineBlend(std::int64_t x, std::int64_t y, std::int64_t w, std::uint32_t rgb,
                    std::uint32_t alpha);
    void vLine(std::int64_t x, std::int64_t y, std::int64_t h, std::uint32_t argb);
    void vLineBlend(std::int64_t x, std::int64_t y, std::int64_t h, std::uint32_t rgb,
                    std::uint32_t alpha);
    // Calls plot(x, y) for each pixel of a sloped line within the clip.
    template <typename Plot>
    void walkLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Plot plot);
    // Hands paint each clipped span of the disc of radius at (cx, cy) less
    // the disc of innerRadius (none when negative; at most radius).
    template <typename Paint>
    void fillDisc(std::int32_t cx, std::int32_t cy, std::int32_t radius, std::int64_t innerRadius,
                  const Paint& paint);
    template <bool Clipped, typename Paint>
    void walkDisc(std::int64_t cx, std::int64_t cy, std::int32_t radius, std::int64_t innerRadius,
                  const Paint& paint);
    // True when no pixel of the disc can fall inside the clip.
    bool outsideClip(std::int32_t cx, std::int32_t cy, std::int32_t radius) const;
};

}  // namespace mrth::tarnwick
