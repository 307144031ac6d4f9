#pragma once
// The 32 overlay shape masks of one tile size as one image, painted
// through OverlayShapeMasks::drawTile: mask shapes 1 to 8 left to right,
// rotations 0 to 3 top to bottom, each cell tileSize pixels square with a
// one-pixel grey grid around and between the cells; underlay pixels dark
// blue, overlay pixels pale yellow.

#include <cstdint>
#include <vector>

namespace mrth::test {

struct MaskAtlas {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;  // ARGB, row-major
};

inline constexpr std::uint32_t MaskAtlasGrid = 0xFF808080;
inline constexpr std::uint32_t MaskAtlasUnderlay = 0xFF203050;
inline constexpr std::uint32_t MaskAtlasOverlay = 0xFFF0E0A0;

// tileSize 1 and above.
[[nodiscard]] MaskAtlas BuildMaskAtlas(std::int32_t tileSize);
// The atlas as an 8-bit RGBA PNG file.
[[nodiscard]] std::vector<std::uint8_t> MaskAtlasPng(std::int32_t tileSize);

}  // namespace mrth::test
