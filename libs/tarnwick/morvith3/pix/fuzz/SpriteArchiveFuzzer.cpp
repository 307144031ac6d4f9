// Hostile sprite archive files through both decoders. The first byte
// selects the path:
//   0..3: SpriteData::decode, then the first sprite, all sprites, the first
//         palette sprite or all palette sprites;
//   4: Image::decodeSpriteArchive, the first image padded by one pixel;
//   5: Image::fromSpriteArchive.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tarnwick/morvith3/pix/Image.h"
#include "tarnwick/morvith3/pix/SpriteData.h"

namespace {

using namespace mrth::tarnwick;

// Touches every pixel so that a short array shows under ASan.
template <typename Pixels>
std::uint32_t Sum(const Pixels& pixels) {
    std::uint32_t sum = 0;
    for (const auto pixel : pixels) sum += pixel;
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    volatile std::uint32_t sink = 0;
    const std::uint8_t path = data[0] % 6;
    if (path < 4) {
        (void)SpriteData::decode(rest);
        if (path == 0) {
            if (auto sprite = SpriteData::firstSprite()) sink = sink + Sum(sprite->m_pixels);
        } else if (path == 1) {
            for (const auto& sprite : SpriteData::allSprites()) sink = sink + Sum(sprite->m_pixels);
        } else if (path == 2) {
            if (auto sprite = SpriteData::firstIndexedSprite()) {
                for (const std::uint8_t index : sprite->m_indices)
                    sink = sink + sprite->m_palette[index];
            }
        } else {
            for (const auto& sprite : SpriteData::allIndexedSprites()) {
                for (const std::uint8_t index : sprite->m_indices)
                    sink = sink + sprite->m_palette[index];
            }
        }
    } else if (path == 4) {
        std::vector<Image> images;
        (void)Image::decodeSpriteArchive(rest, images);
        for (const Image& image : images) sink = sink + Sum(image.m_pixels);
        if (!images.empty()) sink = sink + Sum(images.front().padded(1, false).m_pixels);
    } else {
        Image image;
        if (image.fromSpriteArchive(rest)) sink = sink + Sum(image.m_pixels);
    }
    (void)sink;
    return 0;
}
