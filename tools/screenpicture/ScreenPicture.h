#pragma once
// A capture of the program's window made small for a page: scaled down to a
// width (each new pixel the average of the pixels it covers, the height
// keeping the aspect) and written as a palette PNG of at most a given
// number of colours (median cut). The README's pictures are made so.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

struct ScreenImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row-major, top to bottom
};

inline constexpr std::int32_t MaxPaletteColours = 256;
// The largest capture read (bytes): a 4K window's PNG with room to spare.
inline constexpr std::uint64_t MaxCaptureBytes = 64u << 20;

// The image scaled to width (at most the image's own); the height keeps the
// aspect, rounded to the nearest pixel, at least 1.
[[nodiscard]] ScreenImage ScaledToWidth(const ScreenImage& image, std::int32_t width);

// At most colours distinct colours (1..MaxPaletteColours): the image's
// colours split by median cut, each pixel the mean of its box. An image
// with no more colours than that is returned unchanged.
[[nodiscard]] ScreenImage Palettised(const ScreenImage& image, std::int32_t colours);

// The image as an 8-bit palette PNG; empty when it has more than
// MaxPaletteColours colours or no pixels.
[[nodiscard]] std::vector<std::uint8_t> PalettePng(const ScreenImage& image);

// A PNG file as an opaque image; false with the reason.
[[nodiscard]] bool ReadScreenPng(const std::string& path, ScreenImage& image, std::string& error);

}  // namespace mrth::test
