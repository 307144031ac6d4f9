#include "tarnwick/morvith3/pix/PngSprite.h"

#include <cstring>

#include "tarnwick/morvith3/pix/Image.h"
#include "tarnwick/morvith3/pix/PngDecoder.h"

namespace mrth::tarnwick {

std::shared_ptr<Sprite> decodePngSpriteRgba(std::span<const std::uint8_t> bytes) {
    // Decoded straight into the sprite's words, so the picture is held once.
    std::shared_ptr<Sprite> sprite;
    const bool decoded = DecodePngRgba(bytes, [&sprite](std::uint32_t width, std::uint32_t height) {
        sprite = std::make_shared<Sprite>(static_cast<std::int32_t>(width),
                                          static_cast<std::int32_t>(height));
        return reinterpret_cast<std::uint8_t*>(sprite->m_pixels.data());
    });
    return decoded ? sprite : nullptr;
}

std::shared_ptr<Sprite> decodePngSprite(std::span<const std::uint8_t> bytes) {
    std::shared_ptr<Sprite> sprite = decodePngSpriteRgba(bytes);
    if (!sprite) return nullptr;
    for (std::uint32_t& pixel : sprite->m_pixels) {
        std::uint8_t rgba[4];
        std::memcpy(rgba, &pixel, sizeof rgba);
        pixel = rgba[3] == 0 ? 0u
                             : std::uint32_t{rgba[3]} << 24 | std::uint32_t{rgba[0]} << 16 |
                                   std::uint32_t{rgba[1]} << 8 | rgba[2];
    }
    return sprite;
}

std::shared_ptr<Sprite> decodePngSpriteFromBytes(const std::vector<std::uint8_t>& bytes) {
    return decodePngSprite(bytes);
}

PngSpriteSet::PngSpriteSet(std::size_t count) {
    m_sprites.reserve(count);
    for (std::size_t i = 0; i < count; ++i) m_sprites.push_back(std::make_shared<Sprite>(0, 0));
}

bool PngSpriteSet::decodeInto(std::size_t index, std::span<const std::uint8_t> bytes) {
    if (index >= m_sprites.size()) return false;
    Image image;
    const bool decoded = image.decodePng(bytes);
    Sprite& sprite = *m_sprites[index];
    sprite.reset(static_cast<std::int32_t>(image.m_width),
                 static_cast<std::int32_t>(image.m_height));
    std::uint32_t* pixels = sprite.m_pixels.data();
    for (std::size_t p = 0; p < std::size_t{image.m_width} * image.m_height; ++p) {
        const std::uint8_t* rgba = image.m_pixels.data() + p * 4;
        pixels[p] = std::uint32_t{rgba[3]} << 24 | std::uint32_t{rgba[0]} << 16 |
                    std::uint32_t{rgba[1]} << 8 | rgba[2];
    }
    return decoded;
}

}  // namespace mrth::tarnwick
