#pragma once
// An RGBA picture (bytes red, green, blue, alpha per pixel, rows from the
// top) as PNG files and sprite archive files decode to.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/PngLimits.h"

namespace mrth::tarnwick {

// Move-only: the pixels are held once, never shared by a copy.
class Image {
public:
    Image() = default;
    Image(Image&&) noexcept = default;
    Image& operator=(Image&&) noexcept = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // True when bytes were a readable PNG within the budget of its source;
    // the image then holds it with the rectangle (0, 0, 0, 0). Otherwise
    // (the pixels could not be had included) false and the image is empty.
    [[nodiscard]] bool decodePng(std::span<const std::uint8_t> bytes, PngSource source);

    // width x height pixels, copied from pixels when it is not empty (it must
    // then hold width x height x 4 bytes, else false and the image is
    // empty), zero otherwise; rectangle four zeros. False, with the image
    // empty, when the heap cannot give the pixels.
    [[nodiscard]] bool create(std::uint32_t width, std::uint32_t height,
                              std::span<const std::uint8_t> pixels = {});
    void clear();

    // Every image of a sprite archive file (palette or true-colour), alpha
    // bytes included; a palette image keeps its trim as the rectangle
    // (x offset, y offset, right margin, bottom margin). False, with out
    // empty, when the file was refused or holds no image.
    [[nodiscard]] static bool decodeSpriteArchive(std::span<const std::uint8_t> bytes,
                                                  std::vector<Image>& out);
    // The file's first image; false, with the image empty, as above.
    [[nodiscard]] bool fromSpriteArchive(std::span<const std::uint8_t> bytes);

    // A copy with a border of n pixels a side: transparent, or repeating the
    // edge pixels outward. The rectangle is copied.
    [[nodiscard]] Image padded(std::uint32_t n, bool transparent) const;

    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::array<std::int32_t, 4> m_rectangle{};
    SharedArray<std::uint8_t> m_pixels;

private:
    // width x height pixels left unwritten, for a decoder that fills them.
    [[nodiscard]] bool allocate(std::uint32_t width, std::uint32_t height);
};

}  // namespace mrth::tarnwick
