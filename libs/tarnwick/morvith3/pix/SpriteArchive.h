#pragma once
// The sprite archive file of palette images, read and checked whole: the
// directory at the end (image count, full size, palette size, then each
// image's offsets and size), the palette before it, and the images' bytes
// from the start. Shared by SpriteData (the toolkit's sprites) and Image
// (RGBA pictures), which differ only in whether alpha bytes are read.

#include <cstdint>
#include <span>
#include <vector>

namespace mrth::tarnwick {

struct SpriteArchiveImage {
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> indices;  // row-major, width x height
    std::vector<std::uint8_t> alpha;    // row-major when read, else empty
};

struct SpriteArchive {
    // One table of index arrays backs a file, so a file holds at most this
    // many images.
    static constexpr std::size_t MaxImages = 256;
    // Bit 15 of the count marks the true-colour variant.
    static constexpr std::uint32_t TrueColourFlag = 0x8000;

    std::int32_t fullWidth = 0;
    std::int32_t fullHeight = 0;
    // Entry 0 transparent (0); entries 1..P red << 16 | green << 8 | blue,
    // black stored as 1 so that it stays visible.
    std::vector<std::uint32_t> palette;
    std::vector<SpriteArchiveImage> images;
};

// How the flags byte of each image is read.
enum class SpriteFlags {
    // 0 rows, 1 columns; any other value leaves the image transparent and
    // reads nothing more of it. No alpha bytes.
    IndicesOnly,
    // Bit 0 columns, bit 1 alpha bytes after the indices, in the same order.
    WithAlpha,
};

// Fills out from a palette file. False, with out empty and why set, when
// the file is a true-colour one, holds no image or more than MaxImages, or
// any offset, size or palette index lies outside the file or its full
// image; nothing is read outside bytes.
[[nodiscard]] bool ReadSpriteArchive(std::span<const std::uint8_t> bytes, SpriteFlags flags,
                                     SpriteArchive& out, const char*& why);

}  // namespace mrth::tarnwick
