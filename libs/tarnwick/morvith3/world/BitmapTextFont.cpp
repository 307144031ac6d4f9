/*
 * Adapts a bitmap font to the shell's text interface by passing each call on with the toolkit to
 * draw into.
 */
#include "tarnwick/morvith3/world/BitmapTextFont.h"

namespace mrth::tarnwick {

std::int32_t BitmapTextFont::LineHeight() const {
    return m_font->ascent() + m_font->descent();
}

void BitmapTextFont::DrawLeft(const char* text, std::int32_t x, std::int32_t baselineY,
                              std::uint32_t colour, std::int32_t shadow) {
    // Null text ends here and never reaches the font; DrawLines does the same and returns 0.
    if (text == nullptr) return;
    m_font->drawLeft(text, x, baselineY, colour, shadow, m_toolkit);
}

std::int32_t BitmapTextFont::DrawLines(const char* text, std::int32_t x, std::int32_t y,
                                       std::int32_t width, std::int32_t height,
                                       std::uint32_t colour, std::int32_t shadow,
                                       TextAlignX alignX, TextAlignY alignY,
                                       std::int32_t lineHeight) {
    if (text == nullptr) return 0;
    // The alignments cross as plain numbers, so the enumerators' values must match the ones the
    // font's drawLines takes.
    return m_font->drawLines(text, Rect(x, y, width, height), colour, shadow,
                             static_cast<std::int32_t>(alignX), static_cast<std::int32_t>(alignY),
                             lineHeight, m_toolkit);
}

}  // namespace mrth::tarnwick
