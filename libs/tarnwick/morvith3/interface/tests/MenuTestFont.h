#pragma once
// The menu tests' font: every printable glyph a solid 4 x 10 block from the
// cell top, advance 6, base 8: ascent 8, descent 2, rows of 9 pixels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "cachebuilder/FontWriter.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/FontGlyphs.h"

namespace mrth::tarnwick {

inline std::shared_ptr<const Font> MenuTestFont() {
    std::array<std::uint8_t, 256> advances{};
    advances.fill(6);
    auto glyphs = std::make_shared<FontGlyphs>();
    for (std::size_t c = 33; c < 127; ++c) {
        glyphs->widths[c] = 4;
        glyphs->heights[c] = 10;
        glyphs->starts[c] = glyphs->pixels.size();
        glyphs->pixels.insert(glyphs->pixels.end(), 40, 1);
    }
    return Font::make(mrth::test::EncodeShortFontMetrics(advances, 8), glyphs);
}

}  // namespace mrth::tarnwick
