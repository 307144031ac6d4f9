#pragma once
// A PixToolkit that records each primitive it is asked to draw and also
// draws it into its own software raster, so drawing tests check the calls
// (which primitive, where, in what colour, under which clip) and the
// pixels. Glyph blits write the raster directly and so show only in the
// pixels. Init is not supported: the raster is the recorder's own.
//
// Geometry is kept as given, in `values`:
//   rectangles and fills   x y w h          (HLine: x y w; VLine: x y h)
//   lines                  x0 y0 x1 y1
//   circles and rings      cx cy radius [thickness]
//   sectors and arcs       cx cy radius start end [thickness]
//   sprites                x y [w h | further arguments in call order]
// `colours` holds the colour arguments in order, `alphas` the alphas.

#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"

namespace mrth::test {

enum class ToolkitOp : std::uint8_t {
    BeginFrame,
    Clear,
    ClearRect,
    FillRectAlpha,
    FillRect,
    FillGradientAlpha,
    FillRectPattern,
    DrawHLine,
    DrawHLineAlpha,
    DrawVLine,
    DrawVLineAlpha,
    DrawLine,
    DrawLineAlpha,
    FillCircle,
    FillCircleAlpha,
    FillRing,
    FillRingAlpha,
    FillSector,
    FillSectorAlpha,
    FillArc,
    FillArcAlpha,
    BlitSprite,
    DrawIndexedSprite,
    DrawSprite,
    DrawSpriteRegion,
    DrawSpriteAdditive,
    DrawIndexedSpriteScaled,
    DrawSpriteScaled,
    DrawSpriteTinted,
    DrawSpriteAlpha,
    DrawSpriteScaledAlpha,
    DrawSpriteMasked,
    DrawSpriteRotatedMasked,
    DrawSpriteRotated,
    DrawSpriteRecoloured,
    DrawSpriteRotatedScaled,
    DrawSpriteDownscaled,
};

[[nodiscard]] const char* ToolkitOpName(ToolkitOp op);

struct ToolkitCall {
    ToolkitOp op = ToolkitOp::BeginFrame;
    std::vector<std::int32_t> values;
    std::vector<std::uint32_t> colours;
    std::vector<std::int32_t> alphas;
    tarnwick::ClipRect clip;
    const void* sprite = nullptr;  // the sprite drawn, for the sprite slots

    // "FillRect 1 2 3 4 #00ff00 clip 0 0 10 10", for failure messages.
    [[nodiscard]] std::string toString() const;
};

class RecordingPixToolkit final : public tarnwick::PixToolkit {
public:
    // A cleared raster of width x height.
    RecordingPixToolkit(std::int32_t width, std::int32_t height);

    [[nodiscard]] const std::vector<ToolkitCall>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    // The recorded calls of one kind, in order.
    [[nodiscard]] std::vector<ToolkitCall> callsOf(ToolkitOp op) const;
    // One line per call.
    [[nodiscard]] std::string log() const;
    [[nodiscard]] std::uint32_t pixel(std::int32_t x, std::int32_t y) const;

    void BeginFrame() override;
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
                         tarnwick::PatternBlend blend) override;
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
    void BlitSprite(const tarnwick::Sprite& sprite, std::int32_t x, std::int32_t y) override;
    void DrawIndexedSprite(const tarnwick::IndexedSprite& sprite, std::int32_t x,
                           std::int32_t y) override;
    void DrawSprite(const tarnwick::Sprite& sprite, std::int32_t x, std::int32_t y) override;
    void DrawSpriteRegion(const tarnwick::Sprite& sprite, std::int32_t x, std::int32_t y,
                          std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth,
                          std::int32_t sourceHeight, std::int32_t alpha,
                          std::int32_t orientation) override;
    void DrawSpriteAdditive(const tarnwick::Sprite& sprite, std::int32_t x, std::int32_t y,
                            std::int32_t alpha) override;
    void DrawIndexedSpriteScaled(const tarnwick::IndexedSprite& sprite, std::int32_t x,
                                 std::int32_t y, std::int32_t w, std::int32_t h) override;
    void DrawSpriteScaled(const tarnwick::Sprite& sprite, std::int32_t x, std::int32_t y,
                          std::int32_t w, std::int32_t h) override;
    void DrawSpriteTinted(const tarnwick::Sprite& sprite, std::int32_t x, std::int32_t y,
                          std::int32_t amount, std::uint32_t rgb) override;
    void DrawSpriteAlpha(const tarnwick::Sprite& sprite, std::int32_t x, std::int32_t y,
                         std::int32_t alpha) override;
    void DrawSpriteScaledAlpha(const tarnwick::Sprite& sprite, std::int32_t x, std::int32_t y,
                               std::int32_t w, std::int32_t h, std::int32_t alpha) override;
    void DrawSpriteMasked(const tarnwick::Sprite& sprite, std::int32_t xInMask,
                          std::int32_t yInMask, std::int32_t maskX, std::int32_t maskY,
                          std::int32_t maskWidth, std::int32_t maskHeight,
                          std::span<const std::int32_t> starts,
                          std::span<const std::int32_t> lengths) override;
    void DrawSpriteRotatedMasked(const tarnwick::Sprite& sprite, std::int32_t x, std::int32_t y,
                                 std::int32_t w, std::int32_t h, std::int32_t anchorX,
                                 std::int32_t anchorY, std::int32_t angle, std::int32_t zoom,
                                 std::span<const std::int32_t> starts,
                                 std::span<const std::int32_t> lengths) override;
    void DrawSpriteRotated(const tarnwick::Sprite& sprite, std::int32_t x, std::int32_t y,
                           std::int32_t w, std::int32_t h, std::int32_t anchorX,
                           std::int32_t anchorY, double angle, std::int32_t zoom) override;
    void DrawSpriteRecoloured(const tarnwick::Sprite& sprite, std::int32_t x, std::int32_t y,
                              std::uint32_t rgb) override;
    void DrawSpriteRotatedScaled(const tarnwick::Sprite& sprite, std::int32_t anchorX,
                                 std::int32_t anchorY, std::int32_t destinationX,
                                 std::int32_t destinationY, std::int32_t angle,
                                 std::int32_t scale) override;
    void DrawSpriteDownscaled(const tarnwick::Sprite& sprite, std::int32_t x, std::int32_t y,
                              std::int32_t w, std::int32_t h) override;

private:
    // Records the call under the current clip and hands the clip to the
    // drawing toolkit; returns it for the caller to draw with.
    tarnwick::SoftwarePixToolkit& record(ToolkitOp op, std::vector<std::int32_t> values,
                                         std::vector<std::uint32_t> colours = {},
                                         std::vector<std::int32_t> alphas = {},
                                         const void* sprite = nullptr);

    tarnwick::SoftwarePixToolkit m_drawing;
    std::vector<ToolkitCall> m_calls;
};

}  // namespace mrth::test
