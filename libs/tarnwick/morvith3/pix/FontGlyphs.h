#pragma once
// The glyph images of a bitmap font: for each of the 256 code page 1252
// characters a width x height image of bytes (0 empty, anything else ink)
// at an offset in the character cell. One pool holds every image's bytes.
// A character past the sprite file's images has an empty (0 x 0) glyph.

#include <array>
#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

struct FontGlyphs {
    static constexpr std::size_t Count = 256;

    std::array<std::int32_t, Count> widths{};
    std::array<std::int32_t, Count> heights{};
    std::array<std::int32_t, Count> xOffsets{};
    std::array<std::int32_t, Count> yOffsets{};
    // Where each glyph's bytes start in pixels (width x height, row-major).
    std::array<std::size_t, Count> starts{};
    std::vector<std::uint8_t> pixels;

    const std::uint8_t* glyph(std::uint8_t c) const { return pixels.data() + starts[c]; }
};

}  // namespace mrth::tarnwick
