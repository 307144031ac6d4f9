#pragma once
// What the console's panels and its snow draw with: the client's 2D
// toolkit, the console font and the console's alpha (from its opacity).
// Outlines, fills and lines take the alpha; text is drawn opaque with a
// black shadow. Texts are code page 1252, as the console keeps them.
//
// Logic thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/ConsoleSnow.h"
#include "core/Rect.h"

namespace mrth {

namespace tarnwick {
class Font;
class PixToolkit;
}  // namespace tarnwick

class ConsoleDrawContext final : public ConsoleSnowCanvas {
public:
    static constexpr std::uint32_t ShadowColour = 0xFF000000;

    // Both outlive the context.
    ConsoleDrawContext(tarnwick::PixToolkit& toolkit, const tarnwick::Font& font)
        : m_toolkit(&toolkit), m_font(&font) {}

    void SetToolkit(tarnwick::PixToolkit& toolkit) { m_toolkit = &toolkit; }
    void SetFont(const tarnwick::Font& font) { m_font = &font; }
    // Kept within 0..255.
    void SetAlpha(std::int32_t alpha);
    std::int32_t Alpha() const { return m_alpha; }

    // With the context's alpha; colours are 0xRRGGBB (a top byte is dropped).
    void DrawRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  std::uint32_t colour);
    void FillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  std::uint32_t colour);
    // Both end points included.
    void DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::uint32_t colour);

    // The snow's, with its own alphas.
    void FillRectAlpha(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                       std::uint32_t rgb, std::int32_t alpha) override;
    void DrawLineAlpha(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                       std::uint32_t rgb, std::int32_t alpha) override;

    // Left-aligned at a baseline.
    void DrawText(std::string_view cp1252, std::int32_t x, std::int32_t baseline,
                  std::uint32_t colour);
    // Broken into lines at the box width, from its top, lineHeight apart.
    void DrawTextBox(std::string_view cp1252, const Rect& box, std::uint32_t colour,
                     std::int32_t lineHeight);
    std::int32_t TextWidth(std::string_view cp1252) const;
    // How many leading characters of a text drawn from some x can show
    // left of x + width: those that start before it, and the one after them,
    // whose glyph may reach back over the edge. Measured as TextWidth does,
    // one character at a time, so the cost is what shows, not the text's
    // length; and never more than width + 2 characters, so a font without
    // advances does not walk a whole paste.
    std::size_t CharactersShownWithin(std::string_view cp1252, std::int32_t width) const;
    // The rows a text breaks into at a width.
    std::int32_t LineCount(std::string_view cp1252, std::int32_t width) const;
    std::int32_t Ascent() const;
    std::int32_t Descent() const;

    void SetClip(const Rect& rect);
    void ResetClip();

    tarnwick::PixToolkit& Toolkit() const { return *m_toolkit; }
    const tarnwick::Font& TextFont() const { return *m_font; }

    // A console text as the font reads it (UTF-8); pure ASCII as it is.
    static std::string_view AsFontText(std::string_view cp1252, std::string& storage);

private:
    tarnwick::PixToolkit* m_toolkit;
    const tarnwick::Font* m_font;
    std::int32_t m_alpha = 255;
    // Reused by the conversions of one frame.
    mutable std::string m_text;
};

}  // namespace mrth
