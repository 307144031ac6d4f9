#pragma once
// The toolkit's ARGB image record: 0xAARRGGBB pixels, 0 transparent. A
// sprite may be trimmed: the stored width x height sits at (x offset,
// y offset) inside the full image, so that the images of one file line up
// when drawn at the same point. Sprites are shared through std::shared_ptr;
// an in-place change is seen by every holder of the sprite. Logic thread.
//
// Invariant: 0 <= x offset, x offset + width <= full width, and the same
// vertically; the pixel array holds width x height values.

#include <cstdint>
#include <memory>

#include "core/SharedArray.h"

namespace mrth::tarnwick {

class Sprite {
public:
    // width x height pixels, all 0; offsets 0, full size = size. Negative
    // sizes count as 0.
    Sprite(std::int32_t width, std::int32_t height);
    // Takes over pixels, which holds at least width x height values;
    // offsets 0, full size = size.
    Sprite(SharedArray<std::uint32_t> pixels, std::int32_t width, std::int32_t height);

    // New sprites; this one is unchanged.
    [[nodiscard]] std::shared_ptr<Sprite> copy() const;
    // Each row reversed, the x offset mirrored inside the full image.
    [[nodiscard]] std::shared_ptr<Sprite> mirroredCopy() const;
    // The full image with the stored pixels at their offsets, the rest 0.
    [[nodiscard]] std::shared_ptr<Sprite> toFullSize() const;

    // In place. Those that change the pixel count make a new array, so
    // other holders of the old array keep it as it was.
    void reset(std::int32_t width, std::int32_t height);
    void expandToFullSize();
    // Grows the stored rectangle by up to n transparent pixels a side,
    // never beyond the full image.
    void padTrimmed(std::int32_t n);
    // Full size, then a transparent border of n pixels on every side.
    void pad(std::int32_t n);
    void mirror();
    void flipVertical();
    // Transparent pixels beside a coloured one (left, up, right or down,
    // within the stored rectangle) take the colour: one pixel wide.
    void outline(std::uint32_t colour);
    // Transparent pixels whose upper-left neighbour is coloured take the
    // colour: the shape moved one pixel down and right, under itself.
    void shadow(std::uint32_t colour);
    // Coloured pixels' channels times the colour's / 255, alpha 0; never 0.
    void multiplyColour(std::uint32_t rgb);

    std::uint32_t pixel(std::int32_t x, std::int32_t y) const {
        return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                        static_cast<std::size_t>(x)];
    }

    SharedArray<std::uint32_t> m_pixels;  // row-major, width x height
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_xOffset = 0;
    std::int32_t m_yOffset = 0;
    std::int32_t m_fullWidth = 0;
    std::int32_t m_fullHeight = 0;

private:
    // Replaces the pixels with a zeroed width x height array holding the
    // current pixels at (left, top).
    void placeInNewArray(std::int32_t width, std::int32_t height, std::int32_t left,
                         std::int32_t top);
};

}  // namespace mrth::tarnwick
