// The glyphs of a text field, drawn with the bitmap font.
#include <algorithm>

#include "core/Cp1252.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/TextLayout.h"

namespace mrth::tarnwick {

// Glyph positions are relative to the field, so x and y are added for drawing only; the caret
// returned stays in layout coordinates.
TextFieldCaret Font::drawTextFieldGlyphs(const GlyphRange& range, std::int32_t x, std::int32_t y,
                                         std::uint32_t colour, std::int32_t shadow,
                                         PixToolkit& toolkit) const {
    // Runs before the empty-range return, so colour and shadow are set even when nothing is drawn;
    // the loop reads them back through TextStyle::current().
    resetTextStyle(colour, shadow);
    if (range.layout == nullptr || range.first >= range.last) return {};
    const TextLayout& layout = *range.layout;
    const TextStyle& style = TextStyle::current();
    const std::size_t last = std::min(range.last, layout.m_glyphs.size());
    for (std::size_t i = range.first; i < last; ++i) {
        const TextGlyph& glyph = layout.m_glyphs[i];
        if (glyph.c == TextLayout::Newline || glyph.c == TextLayout::Tab) continue;
        // Masking 1 leaves the final glyph readable when the range reaches the end of the text:
        // "abc" draws as "**c". Masking 2 hides that one too.
        const bool revealed = layout.m_masking == 1 && range.endsAtTextEnd && i + 1 == last;
        const bool masked = layout.m_masking == 2 || (layout.m_masking == 1 && !revealed);
        // The code taken as a UTF-16 unit: 160 is the space, 128..159 '?'.
        const auto unit = static_cast<std::uint16_t>(masked ? '*' : glyph.c & 0xFF);
        const std::uint8_t c = unit == 160 ? 32 : UnicodeToCp1252(unit);
        const std::int32_t gx = x + glyph.x + m_glyphs->xOffsets[c];
        const std::int32_t gy = y + glyph.y - m_base + m_glyphs->yOffsets[c];
        // Shadow first, one pixel right and down, so the glyph lands on top of it.
        if (style.shadow != TextStyle::Off)
            blitGlyph(c, gx + 1, gy + 1, static_cast<std::uint32_t>(style.shadow), toolkit);
        blitGlyph(c, gx, gy, style.colour, toolkit);
    }
    // Only an empty layout gets here with 0, and last - 1 would wrap.
    if (last == 0) return {};
    const TextGlyph& end = layout.m_glyphs[last - 1];
    return {end.x + layout.glyphWidthAt(last - 1), end.y};
}

}  // namespace mrth::tarnwick
