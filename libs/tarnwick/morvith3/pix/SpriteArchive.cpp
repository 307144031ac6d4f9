/*
 * Decodes a palette image file held in memory, working backwards from its end: the image count in
 * the last two bytes locates the directory, and the directory's colour count locates the palette.
 * The image data is then walked forwards from byte 0, with the palette's start as its upper limit.
 * Sizes and offsets are checked against the full image before any pixel is read, and each index is
 * checked against the palette. Every failure goes through Refuse, so a caller never receives a
 * half-filled archive.
 */
#include "tarnwick/morvith3/pix/SpriteArchive.h"

namespace mrth::tarnwick {
namespace {

// Positions are worked in 64 bits and every one is checked against the
// file's size before it is read.
std::uint32_t U16At(std::span<const std::uint8_t> bytes, std::size_t at) {
    // High byte first: the bytes 0x01 0x2C give 300. There is no bounds check here, so the caller
    // must know that at + 1 is inside the file.
    return std::uint32_t{bytes[at]} << 8 | bytes[at + 1];
}

// Drops whatever has been filled in so far and returns false, so that a caller can refuse and
// return in one statement.
bool Refuse(SpriteArchive& out, const char*& why, const char* reason) {
    out = {};
    why = reason;
    return false;
}

// Reads count bytes from at into a row-major width x height array, in
// column order when columns is set.
void ReadPlane(std::span<const std::uint8_t> bytes, std::size_t at, const SpriteArchiveImage& image,
               bool columns, std::vector<std::uint8_t>& plane) {
    const auto width = static_cast<std::size_t>(image.width);
    const auto height = static_cast<std::size_t>(image.height);
    const std::uint8_t* source = bytes.data() + at;
    if (!columns) {
        plane.assign(source, source + width * height);
        return;
    }
    plane.assign(width * height, 0);
    for (std::size_t x = 0; x < width; ++x) {
        // In column order, byte k belongs to x = k / height, y = k % height. For a 2 x 3 image
        // byte 4 is x 1, y 1 and lands at plane[3].
        for (std::size_t y = 0; y < height; ++y) plane[y * width + x] = *source++;
    }
}

}  // namespace

bool ReadSpriteArchive(std::span<const std::uint8_t> bytes, SpriteFlags flags, SpriteArchive& out,
                       const char*& why) {
    out = {};
    const std::int64_t size = static_cast<std::int64_t>(bytes.size());
    if (size < 2) return Refuse(out, why, "file shorter than its image count");
    const std::uint32_t count = U16At(bytes, bytes.size() - 2);
    // Tested before the limit on images, since a count with this bit set is also above 256 and
    // would be refused with the wrong reason.
    if ((count & SpriteArchive::TrueColourFlag) != 0) {
        return Refuse(out, why, "a true-colour file where a palette file was expected");
    }
    if (count == 0) return Refuse(out, why, "no images");
    if (count > SpriteArchive::MaxImages) return Refuse(out, why, "more than 256 images");
    // The 7 fixed bytes are full width (2), full height (2), colour count (1) and the image count
    // at the very end (2); each image adds four 16-bit values. Two images put the directory 23
    // bytes before the end.
    const std::int64_t directory = size - 7 - 8 * std::int64_t{count};
    if (directory < 0) return Refuse(out, why, "directory before the file's start");
    const auto dir = static_cast<std::size_t>(directory);
    out.fullWidth = static_cast<std::int32_t>(U16At(bytes, dir));
    out.fullHeight = static_cast<std::int32_t>(U16At(bytes, dir + 2));
    const std::uint32_t colours = bytes[dir + 4];
    const std::int64_t paletteStart = directory - 3 * std::int64_t{colours};
    if (paletteStart < 0) return Refuse(out, why, "palette before the file's start");

    out.images.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        SpriteArchiveImage& image = out.images[i];
        // The directory holds four tables one after another, not one record per image: all x
        // offsets, then all y offsets, widths and heights. With 3 images they start at dir + 5, +
        // 11, + 17 and + 23.
        image.xOffset = static_cast<std::int32_t>(U16At(bytes, dir + 5 + 2 * i));
        image.yOffset = static_cast<std::int32_t>(U16At(bytes, dir + 5 + 2 * (count + i)));
        image.width = static_cast<std::int32_t>(U16At(bytes, dir + 5 + 2 * (2 * count + i)));
        image.height = static_cast<std::int32_t>(U16At(bytes, dir + 5 + 2 * (3 * count + i)));
        // Each term is at most 65535, so the sums cannot overflow 32 bits.
        if (image.xOffset + image.width > out.fullWidth ||
            image.yOffset + image.height > out.fullHeight) {
            return Refuse(out, why, "an image reaches outside the full image");
        }
    }

    const auto paletteAt = static_cast<std::size_t>(paletteStart);
    // One entry more than the file stores, because index 0 is the transparent one and has no bytes
    // in the file.
    out.palette.assign(colours + 1, 0);
    for (std::size_t i = 1; i <= colours; ++i) {
        const std::size_t at = paletteAt + 3 * (i - 1);
        const std::uint32_t rgb =
            std::uint32_t{bytes[at]} << 16 | std::uint32_t{bytes[at + 1]} << 8 | bytes[at + 2];
        out.palette[i] = rgb == 0 ? 1 : rgb;
    }

    // The images' bytes run from the start up to the palette.
    std::int64_t position = 0;
    for (SpriteArchiveImage& image : out.images) {
        // Multiplied in 64 bits, as 65535 x 65535 does not fit in a signed 32-bit value.
        const std::int64_t pixels = std::int64_t{image.width} * image.height;
        if (position + 1 > paletteStart) return Refuse(out, why, "image data beyond the file");
        const std::uint8_t flag = bytes[static_cast<std::size_t>(position++)];
        // Even an image whose bytes are not read must fit in the data: its
        // transparent indices are still made.
        if (position + pixels > paletteStart) return Refuse(out, why, "image data beyond the file");
        bool columns = false;
        bool alpha = false;
        if (flags == SpriteFlags::IndicesOnly) {
            if (flag > 1) {
                image.indices.assign(static_cast<std::size_t>(pixels), 0);
                // position stays just after the flag byte, so the next image's flag is read from
                // there.
                continue;
            }
            columns = flag == 1;
        } else {
            columns = (flag & 1) != 0;
            alpha = (flag & 2) != 0;
        }
        // Covers both planes at once, so neither ReadPlane call below needs a check of its own.
        if (position + pixels * (alpha ? 2 : 1) > paletteStart) {
            return Refuse(out, why, "image data beyond the file");
        }
        ReadPlane(bytes, static_cast<std::size_t>(position), image, columns, image.indices);
        position += pixels;
        for (const std::uint8_t index : image.indices) {
            // An index equal to colours is valid, since the palette has colours + 1 entries: with
            // 3 colours, 0 to 3 are accepted.
            if (index > colours) return Refuse(out, why, "a palette index beyond the palette");
        }
        if (alpha) {
            ReadPlane(bytes, static_cast<std::size_t>(position), image, columns, image.alpha);
            position += pixels;
        }
    }
    // position need not have reached the palette; bytes left between the last image and the
    // palette are accepted. why is not written on success.
    return true;
}

}  // namespace mrth::tarnwick
