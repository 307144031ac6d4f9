/*
 * Builds sprite files in memory with the pixel data first and the sizes after it, so a reader has
 * to work back from the count in the last two bytes. The layout comes filled in by the caller, or
 * from ShadedSprite or SampleSpriteArchive, and EncodeSpriteArchive turns it into bytes. A fault
 * changes values on their way out and leaves the layout itself untouched. The true-colour encoder
 * has its own header and ends with a count too, whose bit 15 tells the two forms apart.
 */
#include "cachebuilder/SpriteArchiveWriter.h"

#include <cstddef>
#include <utility>

#include "cachebuilder/ByteWriter.h"

namespace mrth::test {

SpriteArchiveImageSpec ShadedImage(std::uint32_t width, std::uint32_t height,
                                   const SpriteShade& shade) {
    SpriteArchiveImageSpec image;
    image.width = width;
    image.height = height;
    image.indices.reserve(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Row by row with x running fastest, pixel (x, y) lands at y * width + x, which is where
        // WritePlane looks for it.
        for (std::uint32_t x = 0; x < width; ++x) image.indices.push_back(shade(x, y));
    }
    return image;
}

SpriteArchiveLayout ShadedSprite(std::uint32_t width, std::uint32_t height,
                                 std::vector<std::uint32_t> palette, const SpriteShade& shade) {
    SpriteArchiveLayout layout;
    layout.fullWidth = width;
    layout.fullHeight = height;
    layout.palette = std::move(palette);
    layout.images.push_back(ShadedImage(width, height, shade));
    return layout;
}

namespace {

void WritePlane(ByteWriter& out, const SpriteArchiveImageSpec& image,
                const std::vector<std::uint8_t>& plane) {
    if (!image.columnOrder) {
        out.bytes(plane);
        return;
    }
    for (std::uint32_t x = 0; x < image.width; ++x) {
        // A 3 x 2 image goes out as elements 0, 3, 1, 4, 2, 5. A plane shorter than width x height
        // makes at() throw here, while row order above copies whatever the plane holds.
        for (std::uint32_t y = 0; y < image.height; ++y) out.u8(plane.at(y * image.width + x));
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeSpriteArchive(const SpriteArchiveLayout& layout,
                                              SpriteArchiveFault fault) {
    ByteWriter out;
    for (std::size_t i = 0; i < layout.images.size(); ++i) {
        const SpriteArchiveImageSpec& image = layout.images[i];
        // Bit 0 stands for column order and bit 1 for alpha bytes. Flags given by hand change this
        // byte alone: the planes below still follow columnOrder and alpha.
        out.u8(image.flags >= 0 ? static_cast<std::uint32_t>(image.flags)
                                : (image.columnOrder ? 1u : 0u) | (image.alpha.empty() ? 0u : 2u));
        std::vector<std::uint8_t> indices = image.indices;
        if (i == 0 && fault == SpriteArchiveFault::IndexAbovePalette && !indices.empty()) {
            // Entries count from 1, so P + 1 is the first index past the palette. It needs fewer
            // than 255 entries, since 256 would wrap to 0 in a byte.
            indices[0] = static_cast<std::uint8_t>(layout.palette.size() + 1);
        }
        WritePlane(out, image, indices);
        if (!image.alpha.empty()) WritePlane(out, image, image.alpha);
    }
    for (const std::uint32_t rgb : layout.palette) {
        out.u8(rgb >> 16);
        out.u8(rgb >> 8);
        out.u8(rgb);
    }
    out.u16(fault == SpriteArchiveFault::OffsetBeyondFullWidth ? 0 : layout.fullWidth);
    // The full height and image 0's height grow by the same 1000, so the image still fits its
    // frame and only the pixel data falls short.
    out.u16(fault == SpriteArchiveFault::PixelsBeyondData ? layout.fullHeight + 1000
                                                          : layout.fullHeight);
    std::uint32_t colours = static_cast<std::uint32_t>(layout.palette.size());
    if (fault == SpriteArchiveFault::PaletteBeforeStart) colours = 255;
    out.u8(colours);
    // One field is written for all images before the next begins: two images give x0 x1 y0 y1 w0
    // w1 h0 h1.
    for (const auto& image : layout.images) out.u16(image.xOffset);
    for (const auto& image : layout.images) out.u16(image.yOffset);
    for (const auto& image : layout.images) out.u16(image.width);
    for (std::size_t i = 0; i < layout.images.size(); ++i) {
        const std::uint32_t height = layout.images[i].height;
        out.u16(i == 0 && fault == SpriteArchiveFault::PixelsBeyondData ? height + 1000 : height);
    }
    auto count = static_cast<std::uint32_t>(layout.images.size());
    if (fault == SpriteArchiveFault::TooManyImages) count = 257;
    // Four 16-bit fields an image make 256 images claim a directory of 2048 bytes, more than a
    // small file holds.
    if (fault == SpriteArchiveFault::DirectoryBeforeStart) count = 256;
    if (fault == SpriteArchiveFault::TrueColourFlag) count |= 0x8000;
    out.u16(count);
    return out.take();
}

std::vector<std::uint8_t> EncodeTrueColourSpriteArchive(
    std::uint32_t width, std::uint32_t height, bool withAlpha,
    const std::vector<TrueColourImageSpec>& images, std::uint8_t firstByte) {
    ByteWriter out;
    out.u8(firstByte);
    out.u8(withAlpha ? 1 : 0);
    out.u16(width);
    out.u16(height);
    for (const TrueColourImageSpec& image : images) {
        // The lists go out at whatever length they have, so the caller must supply width x height
        // entries for each image.
        for (const std::uint32_t rgb : image.rgb) {
            out.u8(rgb >> 16);
            out.u8(rgb >> 8);
            out.u8(rgb);
        }
        if (withAlpha) out.bytes(image.alpha);
    }
    out.u16(static_cast<std::uint32_t>(images.size()) | 0x8000);
    return out.take();
}

SpriteArchiveLayout SampleSpriteArchive(std::uint32_t width, std::uint32_t height,
                                        std::uint32_t seed) {
    SpriteArchiveLayout layout;
    // With offset 1 the image leaves the first row and column of the frame empty and ends exactly
    // at its right and bottom edges.
    layout.fullWidth = width + 1;
    layout.fullHeight = height + 1;
    // The mask keeps each channel's addition to 0x7F or less, so even 0x60 + 0x7F = 0xDF carries
    // nothing into the next channel. Seed 1 gives 0x214365.
    layout.palette = {0x000000, 0x204060 + (seed * 0x010305 & 0x7F7F7F)};
    SpriteArchiveImageSpec& image = layout.images.emplace_back();
    image.xOffset = 1;
    image.yOffset = 1;
    image.width = width;
    image.height = height;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Indices alternate between 1 and 2, and the seed's parity decides which comes first.
        for (std::uint32_t x = 0; x < width; ++x) image.indices.push_back(1 + (x + y + seed) % 2);
    }
    // Two neighbouring seeds cover both pixel orders.
    image.columnOrder = seed % 2 == 1;
    return layout;
}

}  // namespace mrth::test
