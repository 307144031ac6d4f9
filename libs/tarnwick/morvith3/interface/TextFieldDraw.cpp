/*
 * Draws a text field in its box: selection background first, then the glyphs in three runs, then
 * the caret with its optional shadow. drawComponentTextField gathers the position, colours and
 * choice of text or hint from the component, and drawTextField does the painting from those
 * values. Selection and caret both measure glyphs through drawnAdvance, so they agree on masked
 * text.
 */
#include "tarnwick/morvith3/interface/TextFieldDraw.h"

#include <algorithm>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/TextLayout.h"

namespace mrth::tarnwick {

namespace {

// The width a glyph is drawn with: '*' where the mask draws one.
std::int32_t drawnAdvance(const TextLayout& layout, const Font& font, std::size_t index,
                          bool endsText) {
    const std::int32_t c = layout.m_glyphs[index].c;
    // Mask mode 1 shows a glyph only if it is the last of the text and the layout has its reveal
    // flag set; mode 2 hides each one.
    const bool revealed = layout.m_masking == 1 && layout.m_reveal && endsText;
    const bool masked = layout.m_masking == 2 || (layout.m_masking == 1 && !revealed);
    return font.glyphAdvance(static_cast<std::uint16_t>(masked ? '*' : c & 0xFF));
}

}  // namespace

void drawTextField(const TextFieldBox& box, const TextFieldColours& colours,
                   const TextLayout& layout, const Font* font, PixToolkit& toolkit) {
    if (font == nullptr) return;
    const std::int32_t base = font->base();
    // Nine tenths of the base, rounded down, and no taller than the box: a base of 15 gives 13.
    const std::int32_t caretHeight =
        std::min(static_cast<std::int32_t>(static_cast<float>(base) * 0.9f), box.height);
    const std::int32_t ax = textAlignmentOffset(layout.m_alignX, box.width);
    const std::int32_t ay = textAlignmentOffset(layout.m_alignY, box.height);
    toolkit.SetClip(box.x, box.y, box.x + box.width, box.y + box.height);
    // Glyph positions are relative to the alignment anchor. A box at x 50, 200 wide, centred and
    // scrolled by 20, gives 50 - 20 + 100 = 130.
    const std::int32_t ox = box.x - box.scrollX + ax;
    const std::int32_t by = box.y - box.scrollY + ay + base;

    const std::size_t count = layout.m_glyphs.size();
    // Bounding both ends by the glyph count keeps a stale caret or anchor from reading past the
    // text. Without a selection the two are equal and the middle run is empty.
    const auto s =
        static_cast<std::size_t>(std::min({box.caret, box.anchor, std::uint64_t{count}}));
    const auto e =
        static_cast<std::size_t>(std::min(std::max(box.caret, box.anchor), std::uint64_t{count}));

    // Painted before the glyphs so that the text stays on top. The vertical origin already
    // includes the base, which is taken off again to start at the top of the line.
    for (std::size_t i = s; i < e; ++i) {
        const TextGlyph& glyph = layout.m_glyphs[i];
        toolkit.FillRect(ox + glyph.x, by + glyph.y - base,
                         drawnAdvance(layout, *font, i, i + 1 == count),
                         font->ascent() + font->descent(), colours.selection);
    }
    (void)font->drawTextFieldGlyphs(layout.range(0, s), ox, by, colours.text, colours.shadow,
                                    toolkit);
    (void)font->drawTextFieldGlyphs(layout.range(s, e), ox, by, colours.selectedText,
                                    colours.shadow, toolkit);
    (void)font->drawTextFieldGlyphs(layout.range(e, count), ox, by, colours.text, colours.shadow,
                                    toolkit);

    if (!box.caretVisible) return;
    const auto caret = static_cast<std::size_t>(std::min(box.caret, std::uint64_t{count}));
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    // With the caret at 0 there is no glyph before it, so it stands at the anchor itself.
    if (caret > 0) {
        const TextGlyph& glyph = layout.m_glyphs[caret - 1];
        cx = glyph.x;
        cy = glyph.y;
        if (glyph.c != TextLayout::Newline)
            cx += drawnAdvance(layout, *font, caret - 1, caret == count);
    }
    toolkit.DrawLine(ox + cx, by + cy, ox + cx, by + cy - caretHeight, colours.text);
    // The no-shadow value is ruled out before the colour is converted to unsigned. The shadow line
    // is the caret moved one pixel right and down.
    if (colours.shadow != TextFieldColours::NoShadow) {
        const auto shadow = static_cast<std::uint32_t>(colours.shadow);
        toolkit.DrawLine(ox + cx + 1, by + cy + 1, ox + cx + 1, by + cy - caretHeight + 1, shadow);
    }
}

void drawComponentTextField(const Component& component, std::int32_t x, std::int32_t y,
                            const Font* font, PixToolkit& toolkit) {
    // Before the font is applied the field's scroll and selection are still raw, unclamped values,
    // so nothing is drawn.
    if (!component.textField || !component.textField->laidOut || font == nullptr) return;
    const TextField& field = *component.textField;
    TextFieldBox box;
    box.x = x;
    box.y = y;
    box.width = component.width;
    box.height = component.height;
    box.scrollX = field.scrollX;
    box.scrollY = field.scrollY;
    box.caret = field.caret;
    box.anchor = field.anchor;
    box.caretVisible = field.caretVisible();
    TextFieldColours colours;
    colours.shadow = component.textShadow ? component.shadowColour : TextFieldColours::NoShadow;
    colours.selectedText = field.selectedTextColour;
    colours.selection = field.selectionColour;
    // The hint needs an empty, unfocused field, so it is not drawn together with a caret.
    const bool showHint = !field.focused && field.layout.m_glyphs.empty();
    colours.text = showHint ? field.hintColour : static_cast<std::uint32_t>(component.colour);
    drawTextField(box, colours, showHint ? field.hintLayout : field.layout, font, toolkit);
}

}  // namespace mrth::tarnwick
