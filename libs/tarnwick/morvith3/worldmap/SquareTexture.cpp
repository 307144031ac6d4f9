/*
 * Decodes PNG bytes to a sprite, refuses one that is too small, and copies its top-left corner
 * into a shared array with the rows reversed.
 */
#include "tarnwick/morvith3/worldmap/SquareTexture.h"

#include <cassert>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/PngSprite.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

SquareTexture::SquareTexture(const Sprite& sprite) {
    assert(sprite.m_width >= Side && sprite.m_height >= Side);
    auto pixels = std::make_shared<std::array<std::uint32_t, Side * Side>>();
    // Image row 0 lands in stored row 63; row(y) applies the same flip, so getPixel(x, y) gives
    // back the sprite's pixel (x, y).
    for (std::int32_t y = 0; y < Side; ++y) {
        // By the image's own row length: a wider image keeps its rows apart.
        std::uint32_t* const to = pixels->data() + static_cast<std::size_t>(Side - 1 - y) * Side;
        for (std::int32_t x = 0; x < Side; ++x) to[x] = sprite.pixel(x, y) | 0xFF000000u;
    }
    m_pixels = std::move(pixels);
}

SquareTexture loadSquareTexture(std::span<const std::uint8_t> file) {
    const std::shared_ptr<Sprite> sprite = decodePngSprite(file, PngSource::CacheImage);
    // Checked here because the constructor only asserts the size, and a build with NDEBUG drops
    // that check.
    if (!sprite || sprite->m_width < SquareTexture::Side || sprite->m_height < SquareTexture::Side)
        return {};
    return SquareTexture(*sprite);
}

SquareTexture loadSquareTexture(const Buffer& file) {
    if (file.data() == nullptr || file.remaining() == 0) return {};
    return loadSquareTexture(
        std::span<const std::uint8_t>(file.data() + file.position(), file.remaining()));
}

}  // namespace mrth::tarnwick
