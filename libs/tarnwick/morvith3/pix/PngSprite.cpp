#include "tarnwick/morvith3/pix/PngSprite.h"

#include <cstring>

#include "tarnwick/morvith3/pix/Image.h"

namespace mrth::tarnwick {
namespace {

// The image's bytes red, green, blue, alpha as 0xAARRGGBB.
std::uint32_t ArgbAt(const std::uint8_t* rgba) {
    return std::uint32_t{rgba[3]} << 24 | std::uint32_t{rgba[0]} << 16 |
           std::uint32_t{rgba[1]} << 8 | rgba[2];
}

// The PNG decoded as an Image, then into a sprite of its size, each pixel
// convert(its four bytes); null when the bytes do not decode or the
// sprite's pixels cannot be had. The image is let go on return, so the
// picture is held twice only while it is converted.
template <class Convert>
std::shared_ptr<Sprite> decodeToSprite(std::span<const std::uint8_t> bytes, PngSource source,
                                       Convert convert) {
    Image image;
    if (!image.decodePng(bytes, source)) return nullptr;
    const std::size_t count = std::size_t{image.m_width} * image.m_height;
    auto pixels = SharedArray<std::uint32_t>::TryMakeForOverwrite(count);
    if (pixels.empty()) return nullptr;
    const std::uint8_t* rgba = image.m_pixels.data();
    for (std::uint32_t& pixel : pixels) {
        pixel = convert(rgba);
        rgba += 4;
    }
    return std::make_shared<Sprite>(std::move(pixels), static_cast<std::int32_t>(image.m_width),
                                    static_cast<std::int32_t>(image.m_height));
}

}  // namespace

std::shared_ptr<Sprite> decodePngSpriteRgba(std::span<const std::uint8_t> bytes, PngSource source) {
    return decodeToSprite(bytes, source, [](const std::uint8_t* rgba) {
        std::uint32_t word = 0;
        std::memcpy(&word, rgba, sizeof word);
        return word;
    });
}

std::shared_ptr<Sprite> decodePngSprite(std::span<const std::uint8_t> bytes, PngSource source) {
    return decodeToSprite(
        bytes, source, [](const std::uint8_t* rgba) { return rgba[3] == 0 ? 0u : ArgbAt(rgba); });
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
    // Every pixel keeps its colour bytes, alpha 0 included.
    const std::shared_ptr<Sprite> decoded = decodeToSprite(bytes, PngSource::CacheImage, ArgbAt);
    if (!decoded) {
        sprite.reset(0, 0);
        return false;
    }
    // In place, so that every holder of the sprite sees the new picture.
    sprite = *decoded;
    return true;
}

}  // namespace mrth::tarnwick
