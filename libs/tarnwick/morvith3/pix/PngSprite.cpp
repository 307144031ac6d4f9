#include "tarnwick/morvith3/pix/PngSprite.h"

#include <cstring>

#include "tarnwick/morvith3/pix/PngDecoder.h"

namespace mrth::tarnwick {

std::shared_ptr<Sprite> decodePngSprite(std::span<const std::uint8_t> bytes) {
    // Decoded straight into the sprite's words, then converted in place, so
    // the picture is held once.
    std::shared_ptr<Sprite> sprite;
    const bool decoded = DecodePngRgba(bytes, [&sprite](std::uint32_t width, std::uint32_t height) {
        sprite = std::make_shared<Sprite>(static_cast<std::int32_t>(width),
                                          static_cast<std::int32_t>(height));
        return reinterpret_cast<std::uint8_t*>(sprite->m_pixels.data());
    });
    if (!decoded) return nullptr;
    for (std::uint32_t& pixel : sprite->m_pixels) {
        std::uint8_t rgba[4];
        std::memcpy(rgba, &pixel, sizeof rgba);
        pixel = rgba[3] == 0 ? 0u
                             : std::uint32_t{rgba[3]} << 24 | std::uint32_t{rgba[0]} << 16 |
                                   std::uint32_t{rgba[1]} << 8 | rgba[2];
    }
    return sprite;
}

}  // namespace mrth::tarnwick
