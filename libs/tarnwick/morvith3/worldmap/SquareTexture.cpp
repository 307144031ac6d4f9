#include "tarnwick/morvith3/worldmap/SquareTexture.h"

#include <cassert>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/PngSprite.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

std::uint32_t SquareTexture::getPixel(std::int32_t x, std::int32_t y) const {
    assert(m_sprite && x >= 0 && x < Side && y >= 0 && y < Side);
    // By the image's own row length: a wider image keeps its rows apart.
    return m_sprite->pixel(x, y) | 0xFF000000u;
}

const std::uint32_t* SquareTexture::row(std::int32_t y) const {
    assert(m_sprite && y >= 0 && y < Side);
    return m_sprite->m_pixels.data() +
           static_cast<std::size_t>(y) * static_cast<std::size_t>(m_sprite->m_width);
}

SquareTexture loadSquareTexture(std::span<const std::uint8_t> file) {
    std::shared_ptr<Sprite> sprite = decodePngSprite(file, PngSource::CacheImage);
    if (!sprite || sprite->m_width < SquareTexture::Side || sprite->m_height < SquareTexture::Side)
        return {};
    return SquareTexture(std::move(sprite));
}

SquareTexture loadSquareTexture(const Buffer& file) {
    if (file.data() == nullptr || file.remaining() == 0) return {};
    return loadSquareTexture(
        std::span<const std::uint8_t>(file.data() + file.position(), file.remaining()));
}

}  // namespace mrth::tarnwick
