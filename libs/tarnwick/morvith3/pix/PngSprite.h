#pragma once
// PNG bytes to a shared ARGB sprite, through Image::decodePng.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tarnwick/morvith3/pix/PngLimits.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

// A sprite of the image's size (offsets 0) with each pixel
// alpha << 24 | red << 16 | green << 8 | blue, and 0 wherever alpha is 0;
// null when the bytes are not a readable PNG within the budget of its
// source, or its pixels cannot be had.
[[nodiscard]] std::shared_ptr<Sprite> decodePngSprite(std::span<const std::uint8_t> bytes,
                                                      PngSource source);
// The same picture with each pixel the file's red, green, blue and alpha
// bytes in memory order, unconverted; null when unreadable.
[[nodiscard]] std::shared_ptr<Sprite> decodePngSpriteRgba(std::span<const std::uint8_t> bytes,
                                                          PngSource source);
// The same over a byte array that the caller keeps.
[[nodiscard]] std::shared_ptr<Sprite> decodePngSpriteFromBytes(
    const std::vector<std::uint8_t>& bytes, PngSource source);

// Sprites that PNG files of the cache are decoded into by index.
class PngSpriteSet {
public:
    explicit PngSpriteSet(std::size_t count);

    // Sprite index becomes the picture, alpha << 24 | red << 16 |
    // green << 8 | blue with every pixel's colour kept (alpha 0 included);
    // 0 x 0 when the bytes are not a readable PNG (false). False without a
    // change for an index outside the set.
    bool decodeInto(std::size_t index, std::span<const std::uint8_t> bytes);

    [[nodiscard]] const std::shared_ptr<Sprite>& sprite(std::size_t index) const {
        return m_sprites.at(index);
    }
    [[nodiscard]] std::size_t size() const { return m_sprites.size(); }

private:
    std::vector<std::shared_ptr<Sprite>> m_sprites;
};

}  // namespace mrth::tarnwick
