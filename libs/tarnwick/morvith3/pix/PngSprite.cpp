#include "tarnwick/morvith3/pix/PngSprite.h"

#include <cstring>

#include "tarnwick/morvith3/pix/PngDecoder.h"

namespace mrth::tarnwick {
namespace {

// A word holding the decoder's bytes red, green, blue, alpha as 0xAARRGGBB.
std::uint32_t ArgbOf(std::uint32_t rgbaWord) {
    std::uint8_t rgba[4];
    std::memcpy(rgba, &rgbaWord, sizeof rgba);
    return std::uint32_t{rgba[3]} << 24 | std::uint32_t{rgba[0]} << 16 |
           std::uint32_t{rgba[1]} << 8 | rgba[2];
}

}  // namespace

std::shared_ptr<Sprite> decodePngSpriteRgba(std::span<const std::uint8_t> bytes,
                                            PngSource source) {
    // Decoded straight into the sprite's words, so the picture is held once.
    std::shared_ptr<Sprite> sprite;
    const bool decoded = DecodePngRgba(
        bytes, PngLimitsFor(source),
        [&sprite](std::uint32_t width, std::uint32_t height) -> std::uint8_t* {
            auto pixels =
                SharedArray<std::uint32_t>::TryMakeForOverwrite(std::size_t{width} * height);
            if (pixels.empty()) return nullptr;
            sprite = std::make_shared<Sprite>(std::move(pixels), static_cast<std::int32_t>(width),
                                              static_cast<std::int32_t>(height));
            return reinterpret_cast<std::uint8_t*>(sprite->m_pixels.data());
        });
    return decoded ? sprite : nullptr;
}

std::shared_ptr<Sprite> decodePngSprite(std::span<const std::uint8_t> bytes, PngSource source) {
    std::shared_ptr<Sprite> sprite = decodePngSpriteRgba(bytes, source);
    if (!sprite) return nullptr;
    for (std::uint32_t& pixel : sprite->m_pixels) {
        const std::uint32_t argb = ArgbOf(pixel);
        pixel = (argb >> 24) == 0 ? 0u : argb;
    }
    return sprite;
}

std::shared_ptr<Sprite> decodePngSpriteFromBytes(const std::vector<std::uint8_t>& bytes,
                                                 PngSource source) {
    return decodePngSprite(bytes, source);
}

PngSpriteSet::PngSpriteSet(std::size_t count) {
    m_sprites.reserve(count);
    for (std::size_t i = 0; i < count; ++i) m_sprites.push_back(std::make_shared<Sprite>(0, 0));
}

bool PngSpriteSet::decodeInto(std::size_t index, std::span<const std::uint8_t> bytes) {
    if (index >= m_sprites.size()) return false;
    Sprite& sprite = *m_sprites[index];
    const std::shared_ptr<Sprite> decoded = decodePngSpriteRgba(bytes, PngSource::CacheImage);
    if (!decoded) {
        sprite.reset(0, 0);
        return false;
    }
    for (std::uint32_t& pixel : decoded->m_pixels) pixel = ArgbOf(pixel);
    // In place, so that every holder of the sprite sees the new picture.
    sprite = *decoded;
    return true;
}

}  // namespace mrth::tarnwick
