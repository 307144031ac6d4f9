/*
 * Turns a downloaded group of PNG levels into one header and a run of raw RGBA pixels.
 * packImageGroup walks the input with a single cursor and passes each PNG to AppendLevel, which
 * checks its size and collects its pixels. The first image's level 0 sets the size from which the
 * other levels' sizes are derived. One pixel budget runs down across all images and levels.
 */
#include "tarnwick/morvith3/cache/ImageGroupPacking.h"

#include <algorithm>

#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/PngDecoder.h"

namespace mrth::tarnwick {

namespace {

// Big-endian, the byte order readInt takes: 320 goes out as 00 00 01 40.
void PutInt(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Decodes one PNG and appends its pixels when its size is width x height
// (any size when width is 0, which then takes the decoded size) and the
// group's pixels stay within budgetPixels, which it lowers by as much.
bool AppendLevel(std::span<const std::uint8_t> png, std::uint32_t& width, std::uint32_t& height,
                 std::uint64_t& budgetPixels, std::vector<std::uint8_t>& pixels) {
    SharedArray<std::uint8_t> decoded;
    std::uint32_t gotWidth = 0;
    std::uint32_t gotHeight = 0;
    PngLimits limits = PngLimitsFor(PngSource::CacheImage);
    // A level may take no more than what earlier levels left of the group's budget.
    limits.maxPixels = std::min(limits.maxPixels, budgetPixels);
    const bool ok =
        DecodePngRgba(png, limits, [&](std::uint32_t w, std::uint32_t h) -> std::uint8_t* {
            gotWidth = w;
            gotHeight = h;
            // The buffer is made only once the decoder reports the size, at four bytes a pixel: 64
            // x 32 takes 8192 bytes.
            decoded = SharedArray<std::uint8_t>::TryMakeForOverwrite(std::size_t{w} * h * 4);
            return decoded.data();
        });
    if (!ok) return false;
    if (width == 0) {
        width = gotWidth;
        height = gotHeight;
    } else if (gotWidth != width || gotHeight != height) {
        return false;
    }
    // Relies on the decoder having kept to maxPixels; a larger image would wrap the unsigned
    // budget.
    budgetPixels -= std::uint64_t{gotWidth} * gotHeight;
    pixels.insert(pixels.end(), decoded.begin(), decoded.end());
    return true;
}

}  // namespace

std::vector<std::uint8_t> packImageGroup(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    auto readByte = [&](std::uint32_t& value) {
        if (at >= data.size()) return false;
        value = data[at++];
        return true;
    };
    auto readInt = [&](std::uint32_t& value) {
        // The cursor never passes the end of the data, so this subtraction cannot wrap; the length
        // check below relies on the same rule.
        if (data.size() - at < 4) return false;
        value = static_cast<std::uint32_t>(data[at]) << 24 |
                static_cast<std::uint32_t>(data[at + 1]) << 16 |
                static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
        at += 4;
        return true;
    };
    std::uint32_t images = 0;
    if (!readByte(images)) return out;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t levels = 0;
    std::vector<std::uint8_t> pixels;
    // The whole group is kept as one record: it stays within one cache
    // image's budget, whatever its image and level counts claim.
    std::uint64_t budgetPixels = PngLimitsFor(PngSource::CacheImage).maxPixels;
    for (std::uint32_t image = 0; image < images; ++image) {
        std::uint32_t count = 0;
        if (!readByte(count) || (image > 0 && count != levels) || count == 0) break;
        pixels.clear();
        bool whole = true;
        for (std::uint32_t level = 0; level < count && whole; ++level) {
            std::uint32_t length = 0;
            // Must come before the subspan call, which requires the range to lie inside the data.
            if (!readInt(length) || length > data.size() - at) {
                whole = false;
                break;
            }
            // Zero asks AppendLevel to take whatever size the first PNG has. Later levels halve
            // from it, rounding down: with 64 x 32 at level 0, level 2 is 16 x 8.
            std::uint32_t levelWidth = image == 0 && level == 0 ? 0 : width >> level;
            std::uint32_t levelHeight = image == 0 && level == 0 ? 0 : height >> level;
            whole = AppendLevel(data.subspan(at, length), levelWidth, levelHeight, budgetPixels,
                                pixels);
            at += length;
            if (whole && image == 0 && level == 0) {
                width = levelWidth;
                height = levelHeight;
            }
        }
        if (!whole) break;
        if (image == 0) {
            levels = count;
            // The header waits until the first image is whole, so a failure in that image leaves
            // the output empty.
            out.push_back(static_cast<std::uint8_t>(levels));
            PutInt(out, width);
            PutInt(out, height);
        }
        // Pixels gather in their own vector and are appended per image, so an image that breaks
        // off midway adds nothing to the output.
        out.insert(out.end(), pixels.begin(), pixels.end());
    }
    return out;
}

}  // namespace mrth::tarnwick
