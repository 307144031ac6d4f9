#pragma once
// PNG files for tests, written by libpng into memory.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mrth::test {

struct PngPlan {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int colourType = 6;  // libpng's PNG_COLOR_TYPE_*: 6 RGBA, 3 palette, 0 grey
    int bitDepth = 8;
    bool interlaced = false;
    // Packed rows as the file stores them, top to bottom, each
    // ceil(width x channels x bitDepth / 8) bytes (16-bit samples big-endian).
    std::vector<std::uint8_t> rows;
    std::vector<std::array<std::uint8_t, 3>> palette;  // colour type 3
    std::vector<std::uint8_t> paletteAlpha;            // the tRNS chunk of a palette image
};

// The file's bytes; empty when libpng refused the plan.
std::vector<std::uint8_t> BuildPng(const PngPlan& plan);

// An 8-bit RGBA file of width x height from rgba (4 bytes a pixel).
std::vector<std::uint8_t> BuildRgbaPng(std::uint32_t width, std::uint32_t height,
                                       const std::vector<std::uint8_t>& rgba);

// The same file with the header's width and height replaced and its CRC
// made right again, so only the size lies.
std::vector<std::uint8_t> WithHeaderSize(std::vector<std::uint8_t> png, std::uint32_t width,
                                         std::uint32_t height);

// The file with one more chunk right after the header: its type, its
// data, and the length its length field claims (the data's own length
// when claimedLength is negative), with a CRC over what is written.
std::vector<std::uint8_t> WithChunkAfterHeader(const std::vector<std::uint8_t>& png,
                                               std::string_view type,
                                               const std::vector<std::uint8_t>& data,
                                               std::int64_t claimedLength = -1);

// A 212-byte palette image found by fuzzing: after a damaged sPLT chunk
// comes a second one whose length claims 1,936,946,035 bytes.
std::vector<std::uint8_t> HugeClaimedPalettePng();
// The same file as it first reached us, three bytes short: its second
// chunk type is damaged instead.
std::vector<std::uint8_t> HugeClaimedPaletteShortPng();

}  // namespace mrth::test
