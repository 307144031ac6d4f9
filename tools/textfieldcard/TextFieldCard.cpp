/*
 * Draws a fixed picture of three text fields from a small table, for use as a reference image. The
 * PNG form is built from the pixel form, which draws the card on a toolkit of its own.
 */
#include "textfieldcard/TextFieldCard.h"

#include "cachebuilder/FontWriter.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/interface/TextFieldDraw.h"
#include "tarnwick/morvith3/pix/SpriteData.h"

namespace mrth::test {

namespace {

// One row of the card's table. The two ends of the selection are anchor and caret; equal values
// leave a bare caret, as 18 and 18 do after the last of the 18 characters of "scrolled far along".
struct CardField {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    const char* text;
    std::int32_t alignX;
    std::uint32_t masking;
    std::uint64_t anchor;
    std::uint64_t caret;
    bool shadow;
};

// Builds a new component and field for each row, so no text, selection or scroll position carries
// over from the row before.
void DrawCardField(const CardField& card, const tarnwick::Font& font,
                   RecordingPixToolkit& toolkit) {
    tarnwick::Component component(card.y);
    component.type = tarnwick::Component::TypeTextField;
    component.width = card.width;
    component.height = card.height;
    component.colour = 0xFFFFFF;
    component.textShadow = card.shadow;
    component.shadowColour = 0x202020;
    tarnwick::createTextField(component);
    tarnwick::TextField& field = *component.textField;
    field.selectionColour = 0x3050C0;
    field.selectedTextColour = 0xFFFF00;
    field.layout.m_masking = card.masking;
    (void)field.setAlignment(card.alignX, 0);
    (void)field.setViewSize(card.width, card.height);
    (void)field.setFont(font);
    (void)field.setText(card.text);
    (void)field.setFocused(true);
    (void)field.setSelection(card.anchor, card.caret);
    drawComponentTextField(component, card.x, card.y, &font, toolkit);
}

}  // namespace

// Encodes the sample glyphs as a sprite archive and decodes them again, so the font comes through
// the real decoder.
std::shared_ptr<tarnwick::Font> TextFieldCardFont() {
    const SampleFontFiles files = SampleFont(0);
    return tarnwick::decodeFont(EncodeSpriteArchive(files.glyphs), files.metrics);
}

void DrawTextFieldCard(RecordingPixToolkit& toolkit) {
    // Held here until the drawing ends, since the fields take the font by reference.
    const std::shared_ptr<tarnwick::Font> font = TextFieldCardFont();
    // An earlier clip left on the toolkit would otherwise cut the background and the fields.
    toolkit.ResetClip();
    toolkit.FillRect(0, 0, TextFieldCardWidth, TextFieldCardHeight, 0x406040);
    // The boxes span rows 4 to 18, 24 to 38 and 44 to 58, which leaves background between them.
    const CardField fields[] = {
        {4, 4, 88, 14, "Text field", 0, 0, 2, 6, true},
        {4, 24, 88, 14, "secret", 1, 2, 1, 4, false},
        {4, 44, 40, 14, "scrolled far along", 0, 0, 18, 18, true},
    };
    for (const CardField& card : fields) DrawCardField(card, *font, toolkit);
}

std::vector<std::uint32_t> TextFieldCardPixels() {
    RecordingPixToolkit toolkit(TextFieldCardWidth, TextFieldCardHeight);
    DrawTextFieldCard(toolkit);
    const auto& raster = toolkit.Raster();
    return std::vector<std::uint32_t>(raster.begin(), raster.end());
}

std::vector<std::uint8_t> TextFieldCardPng() {
    return ArgbPng(TextFieldCardWidth, TextFieldCardHeight, TextFieldCardPixels());
}

}  // namespace mrth::test
