/*
 * Records drawing calls and also carries them out, so a test can check both what was asked for and
 * the pixels that came of it. Each drawing override passes its arguments to record(), which stores
 * them with the current clip, gives that clip to an inner software toolkit and returns that
 * toolkit; the override then repeats the call on it. Both toolkits use one raster, so the inner
 * one's pixels show up in Raster() and pixel(). The recorded list is read back through callsOf()
 * and log().
 */
#include "toolkitrecorder/RecordingPixToolkit.h"

#include <cstdio>

namespace mrth::test {

namespace {

// Indexed by the number of the ToolkitOp, so the names must stand in the order of the enum.
constexpr const char* OpNames[] = {
    "BeginFrame",
    "Clear",
    "ClearRect",
    "FillRectAlpha",
    "FillRect",
    "FillGradientAlpha",
    "FillRectPattern",
    "DrawHLine",
    "DrawHLineAlpha",
    "DrawVLine",
    "DrawVLineAlpha",
    "DrawLine",
    "DrawLineAlpha",
    "FillCircle",
    "FillCircleAlpha",
    "FillRing",
    "FillRingAlpha",
    "FillSector",
    "FillSectorAlpha",
    "FillArc",
    "FillArcAlpha",
    "BlitSprite",
    "DrawIndexedSprite",
    "DrawSprite",
    "DrawSpriteRegion",
    "DrawSpriteAdditive",
    "DrawIndexedSpriteScaled",
    "DrawSpriteScaled",
    "DrawSpriteTinted",
    "DrawSpriteAlpha",
    "DrawSpriteScaledAlpha",
    "DrawSpriteMasked",
    "DrawSpriteRotatedMasked",
    "DrawSpriteRotated",
    "DrawSpriteRecoloured",
    "DrawSpriteRotatedScaled",
    "DrawSpriteDownscaled",
};
// Stops the build when a name is missing or extra, as long as DrawSpriteDownscaled is the last
// enumerator. It compares the count only; the order has to be kept by hand.
static_assert(std::size(OpNames) == static_cast<std::size_t>(ToolkitOp::DrawSpriteDownscaled) + 1);

// Makes a raster filled with 0. A negative side counts as 0, so -5 by 10 gives an empty array
// instead of the huge size that a negative number becomes as size_t.
SharedArray<std::uint32_t> MakeRecorderRaster(std::int32_t width, std::int32_t height) {
    const auto pixels = static_cast<std::size_t>(width > 0 ? width : 0) *
                        static_cast<std::size_t>(height > 0 ? height : 0);
    return SharedArray<std::uint32_t>::Make(pixels, 0u);
}

}  // namespace

// The op indexes the table directly, so it must be a declared enumerator.
const char* ToolkitOpName(ToolkitOp op) {
    return OpNames[static_cast<std::size_t>(op)];
}

// Writes the name, values, colours, alphas and clip in that order. A FillRect of 3 by 4 at 1, 2 in
// 0x0000ff under a clip of 0 0 96 64 reads "FillRect 1 2 3 4 #0000ff clip 0 0 96 64". The sprite
// is left out, as an address can differ from run to run and would spoil a comparison of logs.
std::string ToolkitCall::toString() const {
    std::string text = ToolkitOpName(op);
    for (const std::int32_t value : values) text += " " + std::to_string(value);
    char hex[16];
    for (const std::uint32_t colour : colours) {
        // Six digits is the least width, not a limit: 0xff203040 prints all eight, and with the
        // space, the # and the terminator still fits the 16 bytes.
        std::snprintf(hex, sizeof hex, " #%06x", colour);
        text += hex;
    }
    for (const std::int32_t alpha : alphas) text += " a" + std::to_string(alpha);
    text += " clip " + std::to_string(clip.left) + " " + std::to_string(clip.top) + " " +
            std::to_string(clip.right) + " " + std::to_string(clip.bottom);
    return text;
}

// The base is constructed before m_drawing, so Raster() already returns the new array when the
// inner toolkit takes it.
RecordingPixToolkit::RecordingPixToolkit(std::int32_t width, std::int32_t height)
    : PixToolkit(MakeRecorderRaster(width, height), width, height),
      m_drawing(Raster(), width, height) {}

// Returns copies in the order the calls were made, so the result stays as it is when more is
// drawn; it is empty when the op never occurred.
std::vector<ToolkitCall> RecordingPixToolkit::callsOf(ToolkitOp op) const {
    std::vector<ToolkitCall> out;
    for (const ToolkitCall& call : m_calls)
        if (call.op == op) out.push_back(call);
    return out;
}

// Each call ends with a line break, the last one too, and no calls give an empty string.
std::string RecordingPixToolkit::log() const {
    std::string text;
    for (const ToolkitCall& call : m_calls) text += call.toString() + "\n";
    return text;
}

// Reads row by row: in a raster 96 wide, 2, 1 is index 98. A point outside gives 0, the same value
// as a pixel nothing has drawn on, so a test cannot tell the two apart by the result.
std::uint32_t RecordingPixToolkit::pixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return Raster()[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                    static_cast<std::size_t>(x)];
}

// Draws nothing itself: the caller must make the matching call on the toolkit returned, or the
// list would name a drawing that the pixels lack. The sprite is kept as a bare address, which
// tells sprites apart but does not keep them alive.
tarnwick::SoftwarePixToolkit& RecordingPixToolkit::record(ToolkitOp op,
                                                          std::vector<std::int32_t> values,
                                                          std::vector<std::uint32_t> colours,
                                                          std::vector<std::int32_t> alphas,
                                                          const void* sprite) {
    ToolkitCall call;
    call.op = op;
    call.values = std::move(values);
    call.colours = std::move(colours);
    call.alphas = std::move(alphas);
    // The clip is read from this toolkit, where callers set it, and not from the inner one.
    GetClip(call.clip);
    call.sprite = sprite;
    // Without this the inner toolkit would draw under the clip of an earlier call. It comes before
    // the push, which moves call away.
    m_drawing.RestoreClip(call.clip);
    m_calls.push_back(std::move(call));
    return m_drawing;
}

// With no values, the log line is just the name and the clip.
void RecordingPixToolkit::BeginFrame() {
    record(ToolkitOp::BeginFrame, {}).BeginFrame();
}

void RecordingPixToolkit::Clear() {
    record(ToolkitOp::Clear, {}).Clear();
}

// No colour is recorded, so the log line has no # part, unlike that of FillRect.
void RecordingPixToolkit::ClearRect(std::int32_t x, std::int32_t y, std::int32_t w,
                                    std::int32_t h) {
    record(ToolkitOp::ClearRect, {x, y, w, h}).ClearRect(x, y, w, h);
}

// Colour and alpha go to lists of their own: 0x0000ff at 128 logs as "#0000ff a128" after the four
// values.
void RecordingPixToolkit::FillRectAlpha(std::int32_t x, std::int32_t y, std::int32_t w,
                                        std::int32_t h, std::uint32_t rgb, std::int32_t alpha) {
    record(ToolkitOp::FillRectAlpha, {x, y, w, h}, {rgb}, {alpha})
        .FillRectAlpha(x, y, w, h, rgb, alpha);
}

void RecordingPixToolkit::FillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                   std::uint32_t rgb) {
    record(ToolkitOp::FillRect, {x, y, w, h}, {rgb}).FillRect(x, y, w, h, rgb);
}

// Top comes before bottom in both lists, so colours[0] belongs with alphas[0] and colours[1] with
// alphas[1].
void RecordingPixToolkit::FillGradientAlpha(std::int32_t x, std::int32_t y, std::int32_t w,
                                            std::int32_t h, std::uint32_t topRgb,
                                            std::uint32_t bottomRgb, std::int32_t topAlpha,
                                            std::int32_t bottomAlpha) {
    record(ToolkitOp::FillGradientAlpha, {x, y, w, h}, {topRgb, bottomRgb}, {topAlpha, bottomAlpha})
        .FillGradientAlpha(x, y, w, h, topRgb, bottomRgb, topAlpha, bottomAlpha);
}

// The blend is stored as its enum number, after the pattern width. The pattern bytes reach the
// drawing but not the record, so calls that differ only in them log alike and must be told apart
// by their pixels.
void RecordingPixToolkit::FillRectPattern(std::int32_t x, std::int32_t y, std::int32_t w,
                                          std::int32_t h, std::uint32_t argb0, std::uint32_t argb1,
                                          std::span<const std::uint8_t> pattern,
                                          std::int32_t patternWidth, tarnwick::PatternBlend blend) {
    record(ToolkitOp::FillRectPattern, {x, y, w, h, patternWidth, static_cast<std::int32_t>(blend)},
           {argb0, argb1})
        .FillRectPattern(x, y, w, h, argb0, argb1, pattern, patternWidth, blend);
}

// The third value is a length, not an end point.
void RecordingPixToolkit::DrawHLine(std::int32_t x, std::int32_t y, std::int32_t w,
                                    std::uint32_t rgb) {
    record(ToolkitOp::DrawHLine, {x, y, w}, {rgb}).DrawHLine(x, y, w, rgb);
}

void RecordingPixToolkit::DrawHLineAlpha(std::int32_t x, std::int32_t y, std::int32_t w,
                                         std::uint32_t rgb, std::int32_t alpha) {
    record(ToolkitOp::DrawHLineAlpha, {x, y, w}, {rgb}, {alpha})
        .DrawHLineAlpha(x, y, w, rgb, alpha);
}

// The height takes the place that the width has in DrawHLine, so only the op tells which way the
// length runs.
void RecordingPixToolkit::DrawVLine(std::int32_t x, std::int32_t y, std::int32_t h,
                                    std::uint32_t rgb) {
    record(ToolkitOp::DrawVLine, {x, y, h}, {rgb}).DrawVLine(x, y, h, rgb);
}

void RecordingPixToolkit::DrawVLineAlpha(std::int32_t x, std::int32_t y, std::int32_t h,
                                         std::uint32_t rgb, std::int32_t alpha) {
    record(ToolkitOp::DrawVLineAlpha, {x, y, h}, {rgb}, {alpha})
        .DrawVLineAlpha(x, y, h, rgb, alpha);
}

// Both end points are recorded, in the order given, so the same line drawn from its other end
// makes a different entry.
void RecordingPixToolkit::DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                   std::int32_t y1, std::uint32_t rgb) {
    record(ToolkitOp::DrawLine, {x0, y0, x1, y1}, {rgb}).DrawLine(x0, y0, x1, y1, rgb);
}

// This is an op of its own: callsOf(ToolkitOp::DrawLine) does not return these calls.
void RecordingPixToolkit::DrawLineAlpha(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                        std::int32_t y1, std::uint32_t rgb, std::int32_t alpha) {
    record(ToolkitOp::DrawLineAlpha, {x0, y0, x1, y1}, {rgb}, {alpha})
        .DrawLineAlpha(x0, y0, x1, y1, rgb, alpha);
}

// The colour is recorded whole, including the top byte, so a value such as 0xff203040 logs with
// eight digits.
void RecordingPixToolkit::FillCircle(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                     std::uint32_t argb) {
    record(ToolkitOp::FillCircle, {cx, cy, radius}, {argb}).FillCircle(cx, cy, radius, argb);
}

// The opacity is an argument of its own here and goes to alphas, which FillCircle leaves empty.
void RecordingPixToolkit::FillCircleAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                          std::uint32_t rgb, std::int32_t alpha) {
    record(ToolkitOp::FillCircleAlpha, {cx, cy, radius}, {rgb}, {alpha})
        .FillCircleAlpha(cx, cy, radius, rgb, alpha);
}

// The thickness is the fourth value, right after the radius.
void RecordingPixToolkit::FillRing(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                   std::int32_t thickness, std::uint32_t argb) {
    record(ToolkitOp::FillRing, {cx, cy, radius, thickness}, {argb})
        .FillRing(cx, cy, radius, thickness, argb);
}

void RecordingPixToolkit::FillRingAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                        std::int32_t thickness, std::uint32_t rgb,
                                        std::int32_t alpha) {
    record(ToolkitOp::FillRingAlpha, {cx, cy, radius, thickness}, {rgb}, {alpha})
        .FillRingAlpha(cx, cy, radius, thickness, rgb, alpha);
}

// The angles are recorded as given, without bringing them into one turn, so two ways to write the
// same direction make different entries.
void RecordingPixToolkit::FillSector(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                     std::int32_t startAngle, std::int32_t endAngle,
                                     std::uint32_t argb) {
    record(ToolkitOp::FillSector, {cx, cy, radius, startAngle, endAngle}, {argb})
        .FillSector(cx, cy, radius, startAngle, endAngle, argb);
}

void RecordingPixToolkit::FillSectorAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                          std::int32_t startAngle, std::int32_t endAngle,
                                          std::uint32_t rgb, std::int32_t alpha) {
    record(ToolkitOp::FillSectorAlpha, {cx, cy, radius, startAngle, endAngle}, {rgb}, {alpha})
        .FillSectorAlpha(cx, cy, radius, startAngle, endAngle, rgb, alpha);
}

// The thickness comes after the two angles, as the sixth value, and not after the radius as in
// FillRing.
void RecordingPixToolkit::FillArc(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                  std::int32_t startAngle, std::int32_t endAngle,
                                  std::int32_t thickness, std::uint32_t argb) {
    record(ToolkitOp::FillArc, {cx, cy, radius, startAngle, endAngle, thickness}, {argb})
        .FillArc(cx, cy, radius, startAngle, endAngle, thickness, argb);
}

void RecordingPixToolkit::FillArcAlpha(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                       std::int32_t startAngle, std::int32_t endAngle,
                                       std::int32_t thickness, std::uint32_t rgb,
                                       std::int32_t alpha) {
    record(ToolkitOp::FillArcAlpha, {cx, cy, radius, startAngle, endAngle, thickness}, {rgb},
           {alpha})
        .FillArcAlpha(cx, cy, radius, startAngle, endAngle, thickness, rgb, alpha);
}

// The two empty lists stand for colours and alphas, so that the address lands in the sprite
// parameter. A test can compare it with the address of its own sprite.
void RecordingPixToolkit::BlitSprite(const tarnwick::Sprite& sprite, std::int32_t x,
                                     std::int32_t y) {
    record(ToolkitOp::BlitSprite, {x, y}, {}, {}, &sprite).BlitSprite(sprite, x, y);
}

// An IndexedSprite is another type than Sprite; record() takes a const void pointer so one field
// can hold either, and the op tells which it was.
void RecordingPixToolkit::DrawIndexedSprite(const tarnwick::IndexedSprite& sprite, std::int32_t x,
                                            std::int32_t y) {
    record(ToolkitOp::DrawIndexedSprite, {x, y}, {}, {}, &sprite).DrawIndexedSprite(sprite, x, y);
}

// The entry differs from that of BlitSprite in the op alone, so a test that cares which of the two
// was used must look at op.
void RecordingPixToolkit::DrawSprite(const tarnwick::Sprite& sprite, std::int32_t x,
                                     std::int32_t y) {
    record(ToolkitOp::DrawSprite, {x, y}, {}, {}, &sprite).DrawSprite(sprite, x, y);
}

// The recorded order is not that of the arguments: orientation follows the source box as the
// seventh value, while alpha, which stands before it in the call, goes to alphas.
void RecordingPixToolkit::DrawSpriteRegion(const tarnwick::Sprite& sprite, std::int32_t x,
                                           std::int32_t y, std::int32_t sourceX,
                                           std::int32_t sourceY, std::int32_t sourceWidth,
                                           std::int32_t sourceHeight, std::int32_t alpha,
                                           std::int32_t orientation) {
    record(ToolkitOp::DrawSpriteRegion,
           {x, y, sourceX, sourceY, sourceWidth, sourceHeight, orientation}, {}, {alpha}, &sprite)
        .DrawSpriteRegion(sprite, x, y, sourceX, sourceY, sourceWidth, sourceHeight, alpha,
                          orientation);
}

void RecordingPixToolkit::DrawSpriteAdditive(const tarnwick::Sprite& sprite, std::int32_t x,
                                             std::int32_t y, std::int32_t alpha) {
    record(ToolkitOp::DrawSpriteAdditive, {x, y}, {}, {alpha}, &sprite)
        .DrawSpriteAdditive(sprite, x, y, alpha);
}

// The width and height recorded are those asked for in the call; the sprite's own size is not in
// the entry.
void RecordingPixToolkit::DrawIndexedSpriteScaled(const tarnwick::IndexedSprite& sprite,
                                                  std::int32_t x, std::int32_t y, std::int32_t w,
                                                  std::int32_t h) {
    record(ToolkitOp::DrawIndexedSpriteScaled, {x, y, w, h}, {}, {}, &sprite)
        .DrawIndexedSpriteScaled(sprite, x, y, w, h);
}

void RecordingPixToolkit::DrawSpriteScaled(const tarnwick::Sprite& sprite, std::int32_t x,
                                           std::int32_t y, std::int32_t w, std::int32_t h) {
    record(ToolkitOp::DrawSpriteScaled, {x, y, w, h}, {}, {}, &sprite)
        .DrawSpriteScaled(sprite, x, y, w, h);
}

// The amount is kept among the values and not in alphas, so it logs without the "a": at 5, 6 with
// amount 128 and 0xff0000 the line begins "DrawSpriteTinted 5 6 128 #ff0000".
void RecordingPixToolkit::DrawSpriteTinted(const tarnwick::Sprite& sprite, std::int32_t x,
                                           std::int32_t y, std::int32_t amount, std::uint32_t rgb) {
    record(ToolkitOp::DrawSpriteTinted, {x, y, amount}, {rgb}, {}, &sprite)
        .DrawSpriteTinted(sprite, x, y, amount, rgb);
}

void RecordingPixToolkit::DrawSpriteAlpha(const tarnwick::Sprite& sprite, std::int32_t x,
                                          std::int32_t y, std::int32_t alpha) {
    record(ToolkitOp::DrawSpriteAlpha, {x, y}, {}, {alpha}, &sprite)
        .DrawSpriteAlpha(sprite, x, y, alpha);
}

void RecordingPixToolkit::DrawSpriteScaledAlpha(const tarnwick::Sprite& sprite, std::int32_t x,
                                                std::int32_t y, std::int32_t w, std::int32_t h,
                                                std::int32_t alpha) {
    record(ToolkitOp::DrawSpriteScaledAlpha, {x, y, w, h}, {}, {alpha}, &sprite)
        .DrawSpriteScaledAlpha(sprite, x, y, w, h, alpha);
}

// The starts and lengths are views of the caller's memory and are only passed on. Two masks with
// equal boxes but other contents therefore log alike, and the pixels have to show the difference.
void RecordingPixToolkit::DrawSpriteMasked(const tarnwick::Sprite& sprite, std::int32_t xInMask,
                                           std::int32_t yInMask, std::int32_t maskX,
                                           std::int32_t maskY, std::int32_t maskWidth,
                                           std::int32_t maskHeight,
                                           std::span<const std::int32_t> starts,
                                           std::span<const std::int32_t> lengths) {
    record(ToolkitOp::DrawSpriteMasked, {xInMask, yInMask, maskX, maskY, maskWidth, maskHeight}, {},
           {}, &sprite)
        .DrawSpriteMasked(sprite, xInMask, yInMask, maskX, maskY, maskWidth, maskHeight, starts,
                          lengths);
}

// As in DrawSpriteMasked, starts and lengths are not recorded. The angle is already an integer
// here and needs no conversion, unlike in DrawSpriteRotated.
void RecordingPixToolkit::DrawSpriteRotatedMasked(const tarnwick::Sprite& sprite, std::int32_t x,
                                                  std::int32_t y, std::int32_t w, std::int32_t h,
                                                  std::int32_t anchorX, std::int32_t anchorY,
                                                  std::int32_t angle, std::int32_t zoom,
                                                  std::span<const std::int32_t> starts,
                                                  std::span<const std::int32_t> lengths) {
    record(ToolkitOp::DrawSpriteRotatedMasked, {x, y, w, h, anchorX, anchorY, angle, zoom}, {}, {},
           &sprite)
        .DrawSpriteRotatedMasked(sprite, x, y, w, h, anchorX, anchorY, angle, zoom, starts,
                                 lengths);
}

void RecordingPixToolkit::DrawSpriteRotated(const tarnwick::Sprite& sprite, std::int32_t x,
                                            std::int32_t y, std::int32_t w, std::int32_t h,
                                            std::int32_t anchorX, std::int32_t anchorY,
                                            double angle, std::int32_t zoom) {
    // The angle in millionths of a radian, so the record stays integral.
    const auto micro = static_cast<std::int32_t>(angle * 1e6);
    record(ToolkitOp::DrawSpriteRotated, {x, y, w, h, anchorX, anchorY, micro, zoom}, {}, {},
           &sprite)
        .DrawSpriteRotated(sprite, x, y, w, h, anchorX, anchorY, angle, zoom);
}

void RecordingPixToolkit::DrawSpriteRecoloured(const tarnwick::Sprite& sprite, std::int32_t x,
                                               std::int32_t y, std::uint32_t rgb) {
    record(ToolkitOp::DrawSpriteRecoloured, {x, y}, {rgb}, {}, &sprite)
        .DrawSpriteRecoloured(sprite, x, y, rgb);
}

// The destination is recorded before the anchor, the reverse of the argument order, so the first
// two values are the position as in DrawSprite. Anchor 8, 8 and destination 100, 50 log as
// "DrawSpriteRotatedScaled 100 50 8 8", then angle and scale.
void RecordingPixToolkit::DrawSpriteRotatedScaled(const tarnwick::Sprite& sprite,
                                                  std::int32_t anchorX, std::int32_t anchorY,
                                                  std::int32_t destinationX,
                                                  std::int32_t destinationY, std::int32_t angle,
                                                  std::int32_t scale) {
    record(ToolkitOp::DrawSpriteRotatedScaled,
           {destinationX, destinationY, anchorX, anchorY, angle, scale}, {}, {}, &sprite)
        .DrawSpriteRotatedScaled(sprite, anchorX, anchorY, destinationX, destinationY, angle,
                                 scale);
}

// The static_assert on OpNames counts up to this op, so an op added after it in the enum needs a
// new name in the table and a change to that check.
void RecordingPixToolkit::DrawSpriteDownscaled(const tarnwick::Sprite& sprite, std::int32_t x,
                                               std::int32_t y, std::int32_t w, std::int32_t h) {
    record(ToolkitOp::DrawSpriteDownscaled, {x, y, w, h}, {}, {}, &sprite)
        .DrawSpriteDownscaled(sprite, x, y, w, h);
}

}  // namespace mrth::test
