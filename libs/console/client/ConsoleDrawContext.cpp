/*
 * Passes the console's shapes and texts on to the 2D toolkit and the font, adding the stored alpha
 * to the shapes and turning code page 1252 text into UTF-8 on the way. The text calls convert into
 * one shared buffer, m_text, so a converted view holds only until the next text call on the same
 * context. CharactersShownWithin walks the raw bytes instead, which lets it stop at the edge and
 * count in the caller's own characters.
 */
#include "console/client/ConsoleDrawContext.h"

#include <algorithm>

#include "core/Cp1252.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"

namespace mrth {
namespace {

constexpr std::uint32_t RgbMask = 0xFFFFFF;
constexpr std::int32_t AlignLeft = 0;
constexpr std::int32_t AlignTop = 0;
// Measured as a space, as the font does.
constexpr std::uint8_t NoBreakSpace = 160;

// The same 32 bits as a signed number, -16777216.
const auto Shadow = static_cast<std::int32_t>(ConsoleDrawContext::ShadowColour);

}  // namespace

// The view returned points into the input or into storage, so it must outlive neither. A byte
// below 0x80 is the same in both encodings, which makes the copy needless for ASCII; other
// characters grow, as 0xE9 becomes two bytes, so offsets into the result are not offsets into the
// input.
std::string_view ConsoleDrawContext::AsFontText(std::string_view cp1252, std::string& storage) {
    const bool ascii = std::all_of(cp1252.begin(), cp1252.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return cp1252;
    (void)Cp1252ToUtf8(cp1252, storage);
    return storage;
}

void ConsoleDrawContext::SetAlpha(std::int32_t alpha) {
    m_alpha = std::clamp(alpha, 0, 255);
}

void ConsoleDrawContext::DrawRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                  std::uint32_t colour) {
    // The mask takes 0xFF102030 to 0x102030; the opacity comes from m_alpha alone.
    m_toolkit->DrawRectAlpha(x, y, w, h, colour & RgbMask, m_alpha);
}

void ConsoleDrawContext::FillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                  std::uint32_t colour) {
    m_toolkit->FillRectAlpha(x, y, w, h, colour & RgbMask, m_alpha);
}

void ConsoleDrawContext::DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                  std::int32_t y1, std::uint32_t colour) {
    m_toolkit->DrawLineAlpha(x0, y0, x1, y1, colour & RgbMask, m_alpha);
}

void ConsoleDrawContext::FillRectAlpha(std::int32_t x, std::int32_t y, std::int32_t w,
                                       std::int32_t h, std::uint32_t rgb, std::int32_t alpha) {
    // The alpha goes through as given: neither m_alpha nor the clamp in SetAlpha applies here.
    m_toolkit->FillRectAlpha(x, y, w, h, rgb & RgbMask, alpha);
}

void ConsoleDrawContext::DrawLineAlpha(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                       std::int32_t y1, std::uint32_t rgb, std::int32_t alpha) {
    m_toolkit->DrawLineAlpha(x0, y0, x1, y1, rgb & RgbMask, alpha);
}

void ConsoleDrawContext::DrawText(std::string_view cp1252, std::int32_t x, std::int32_t baseline,
                                  std::uint32_t colour) {
    m_font->drawLeft(AsFontText(cp1252, m_text), x, baseline, colour, Shadow, *m_toolkit);
}

void ConsoleDrawContext::DrawTextBox(std::string_view cp1252, const Rect& box, std::uint32_t colour,
                                     std::int32_t lineHeight) {
    (void)m_font->drawLines(AsFontText(cp1252, m_text), box, colour, Shadow, AlignLeft, AlignTop,
                            lineHeight, *m_toolkit);
}

std::int32_t ConsoleDrawContext::TextWidth(std::string_view cp1252) const {
    return m_font->stringWidth(AsFontText(cp1252, m_text));
}

std::size_t ConsoleDrawContext::CharactersShownWithin(std::string_view cp1252,
                                                      std::int32_t width) const {
    // Must come before the cast below, where a negative width would turn into a huge count.
    if (width <= 0) return 0;
    const std::size_t most = std::min(cp1252.size(), static_cast<std::size_t>(width) + 2);
    std::int64_t x = 0;
    // -1 stands for no character yet, so the first one gets no kerning.
    std::int32_t previous = -1;
    for (std::size_t count = 0; count < most; ++count) {
        const auto byte = static_cast<std::uint8_t>(cp1252[count]);
        // The bytes the font's text leaves out (zero and the five undefined
        // ones) take no room.
        if (Cp1252ToCodePoint(byte) == 0) continue;
        const std::uint8_t c = byte == NoBreakSpace ? ' ' : byte;
        if (previous >= 0) x += m_font->kerning(static_cast<std::uint8_t>(previous), c);
        // With a width of 10, advances of 4 and no kerning, characters start at 0, 4, 8 and 12;
        // the fourth is the first at or past the edge, so the result is 4.
        if (x >= width) return count + 1;
        x += m_font->advance(c);
        // Skipped bytes do not get here, so kerning pairs the characters on either side of them.
        previous = c;
    }
    // No character started past the edge: this is the whole text or the cap.
    return most;
}

std::int32_t ConsoleDrawContext::LineCount(std::string_view cp1252, std::int32_t width) const {
    return m_font->lineCount(AsFontText(cp1252, m_text), width);
}

std::int32_t ConsoleDrawContext::Ascent() const {
    return m_font->ascent();
}

std::int32_t ConsoleDrawContext::Descent() const {
    return m_font->descent();
}

void ConsoleDrawContext::SetClip(const Rect& rect) {
    // The toolkit takes corners, not a size: x 10 with width 100 gives a right edge of 110.
    m_toolkit->SetClip(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
}

void ConsoleDrawContext::ResetClip() {
    m_toolkit->ResetClip();
}

}  // namespace mrth
