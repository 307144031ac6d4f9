#pragma once
// The compact metrics a text field lays its glyphs out with: per code page
// 1252 character its advance, glyph height, layout width and glyph
// offsets, one byte each, and the line height. Built from a bitmap font;
// shared by the layouts of a field. (Not the shell's overlay interface
// mrth::TextFont.)

#include <array>
#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Font;

class TextFont {
public:
    struct Record {
        std::uint8_t advance = 0;
        std::uint8_t height = 0;
        std::uint8_t layoutWidth = 0;
        std::uint8_t xOffset = 0;
        std::uint8_t yOffset = 0;
    };

    // Record k from the bitmap font's accessors at UTF-16 unit k, so
    // records 128..159 hold '?' and 160 the space.
    [[nodiscard]] static std::shared_ptr<TextFont> fromBitmapFont(const Font& font);

    std::int32_t m_lineHeight = 0;
    std::uint8_t m_capHeight = 0;
    std::uint8_t m_xHeight = 0;
    std::uint8_t m_ascent = 0;
    std::uint8_t m_descent = 0;
    std::array<Record, 256> m_records{};
};

}  // namespace mrth::tarnwick
