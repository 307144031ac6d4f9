#pragma once
// A bitmap font: 256 monochrome glyph images, one per code page 1252
// character, with advances, a base line and an optional kerning table.
// Text is UTF-8 with markup tags (colour, shadow, strike, underline, icons,
// line breaks); measuring is in Font.cpp, line breaking in
// Font_Lines.cpp, drawing in Font_Draw.cpp. Fonts are made once while
// loading and shared; nothing in one changes afterwards.
//
// Logic thread only: the text style and the line table are process-wide
// and unlocked.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Rect.h"
#include "tarnwick/morvith3/pix/FontGlyphs.h"
#include "tarnwick/morvith3/pix/TextStyle.h"

namespace mrth::tarnwick {

class PixToolkit;
struct GlyphRange;

// Where the caret goes after drawn text-field glyphs, in layout
// coordinates.
struct TextFieldCaret {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// A span mask: glyph row i at mask row y + i is drawn only inside that
// row's [start, start + length), rows 0..height - 1 of the mask at (x, y).
struct GlyphMask {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t height = 0;
    std::span<const std::int32_t> starts;
    std::span<const std::int32_t> lengths;
};

class Font {
public:
    static constexpr std::size_t ShortMetricsBytes = 257;
    static constexpr std::size_t LongMetricsHeaderBytes = 768;
    static constexpr std::size_t KerningEntries = 65536;

    // An empty font: no glyphs, every advance 0.
    Font();

    // Decodes the metrics (the short or the long form) and derives the
    // heights from the glyphs. Null, with one log line, when a long-form
    // file is shorter than its tables announce.
    [[nodiscard]] static std::shared_ptr<Font> make(std::span<const std::uint8_t> metrics,
                                                    std::shared_ptr<const FontGlyphs> glyphs);

    // Advances, base and kerning from a metrics file; false when it is cut
    // short (the font is then unchanged).
    [[nodiscard]] bool decodeMetrics(std::span<const std::uint8_t> metrics);

    // By UTF-16 unit: 160 is the space, anything outside the code page '?'.
    [[nodiscard]] std::int32_t glyphAdvance(std::uint16_t unit) const;
    [[nodiscard]] std::int32_t glyphHeight(std::uint16_t unit) const;
    [[nodiscard]] std::int32_t glyphXOffset(std::uint16_t unit) const;
    [[nodiscard]] std::int32_t glyphYOffset(std::uint16_t unit) const;

    [[nodiscard]] std::int32_t stringWidth(std::string_view text) const;
    // Lines into table; widths[i] limits line i, the last entry every line
    // after it, none at all when empty. Answers the line count (at most
    // LineTable::MaxLines).
    std::int32_t breakLines(std::string_view text, std::span<const std::int32_t> widths,
                            LineTable& table) const;
    [[nodiscard]] std::int32_t maxLineWidth(std::string_view text, std::int32_t width) const;
    [[nodiscard]] std::int32_t lineCount(std::string_view text, std::int32_t width) const;
    [[nodiscard]] static std::string quoteMarkup(std::string_view text);
    // The box of length bytes from start of a text centred on centreX with
    // its baseline at baselineY.
    [[nodiscard]] Rect centredSubstringRect(std::int32_t start, std::int32_t length,
                                               std::string_view text, std::int32_t centreX,
                                               std::int32_t baselineY) const;

    void drawLeft(std::string_view text, std::int32_t x, std::int32_t baselineY,
                  std::uint32_t colour, std::int32_t shadow, PixToolkit& toolkit) const;
    void drawLeftAlpha(std::string_view text, std::int32_t x, std::int32_t baselineY,
                       std::uint32_t colour, std::int32_t alpha, PixToolkit& toolkit) const;
    void drawCentered(std::string_view text, std::int32_t x, std::int32_t baselineY,
                      std::uint32_t colour, std::int32_t shadow, PixToolkit& toolkit) const;
    // Yellow, no shadow, ending at x.
    void drawRight(std::string_view text, std::int32_t x, std::int32_t baselineY,
                   PixToolkit& toolkit) const;
    // Centred on x; x and baselineY are relative to the mask's corner.
    void drawCenteredMasked(std::string_view text, std::int32_t x, std::int32_t baselineY,
                            std::uint32_t colour, PixToolkit& toolkit, const GlyphMask& mask) const;
    // Alignments: horizontal 0 left, 1 centre, 2 right, 3 justified;
    // vertical 0 top, 1 middle, 2 bottom, 3 spread. A line height of 0 is
    // the base. Answers the lines drawn.
    std::int32_t drawLines(std::string_view text, const Rect& box, std::uint32_t colour,
                           std::int32_t shadow, std::int32_t alignX, std::int32_t alignY,
                           std::int32_t lineHeight, PixToolkit& toolkit) const;
    void drawWave(std::string_view text, std::int32_t x, std::int32_t y, std::uint32_t colour,
                  std::int32_t cycle, PixToolkit& toolkit) const;
    void drawWave2(std::string_view text, std::int32_t x, std::int32_t y, std::uint32_t colour,
                   std::int32_t cycle, PixToolkit& toolkit) const;
    void drawShake(std::string_view text, std::int32_t x, std::int32_t y, std::uint32_t colour,
                   std::int32_t cycle, std::int32_t elapsed, PixToolkit& toolkit) const;

    // One line with the current text style; mask may be null.
    void drawString(std::string_view text, std::int32_t x, std::int32_t baselineY,
                    PixToolkit& toolkit, const GlyphMask* mask = nullptr) const;
    // The k-th drawn character (glyph, space or icon) moved by the k-th
    // offsets (0 past their end); the underline sits on the baseline.
    void drawWithOffsets(std::string_view text, std::int32_t x, std::int32_t baselineY,
                         std::span<const std::int32_t> xOffsets,
                         std::span<const std::int32_t> yOffsets, PixToolkit& toolkit) const;

    // A text field's glyphs (TextLayout), masked as the layout says, each
    // at (x + its x, y + its y - base); answers the caret after the range.
    TextFieldCaret drawTextFieldGlyphs(const GlyphRange& range, std::int32_t x, std::int32_t y,
                                       std::uint32_t colour, std::int32_t shadow,
                                       PixToolkit& toolkit) const;

    // The glyph blits: every ink pixel becomes colour | 0xFF000000 (or is
    // blended at alpha), within the clip; the masked one within the mask
    // and the raster.
    void blitGlyph(std::uint8_t c, std::int32_t x, std::int32_t y, std::uint32_t colour,
                   PixToolkit& toolkit) const;
    void blitGlyphAlpha(std::uint8_t c, std::int32_t x, std::int32_t y, std::uint32_t colour,
                        std::int32_t alpha, PixToolkit& toolkit) const;
    void blitGlyphMasked(std::uint8_t c, std::int32_t x, std::int32_t y, std::uint32_t colour,
                         const GlyphMask& mask, PixToolkit& toolkit) const;

    std::int32_t base() const { return m_base; }
    std::int32_t ascent() const { return m_ascent; }
    std::int32_t descent() const { return m_descent; }
    std::int32_t capHeight() const { return m_capHeight; }
    std::int32_t xHeight() const { return m_xHeight; }
    bool hasKerning() const { return !m_kerning.empty(); }
    // By code page byte.
    std::int32_t advance(std::uint8_t c) const { return m_advances[c]; }
    std::int32_t kerning(std::uint8_t left, std::uint8_t right) const {
        return m_kerning.empty() ? 0 : m_kerning[std::size_t{left} << 8 | right];
    }
    const FontGlyphs& glyphs() const { return *m_glyphs; }

private:
    struct DrawOptions;

    void deriveHeights();
    void computeKerning(std::span<const std::uint8_t> metrics);
    void drawText(std::string_view text, std::int32_t x, std::int32_t baselineY,
                  PixToolkit& toolkit, const DrawOptions& options) const;
    void drawGlyph(std::uint8_t c, std::int32_t x, std::int32_t y, std::uint32_t colour,
                   PixToolkit& toolkit, const GlyphMask* mask) const;
    void drawOffsetEffect(std::string_view text, std::int32_t x, std::int32_t y,
                          std::uint32_t colour, PixToolkit& toolkit, std::vector<std::int32_t> dx,
                          std::vector<std::int32_t> dy) const;
    std::int32_t drawnCharacters(std::string_view text) const;

    std::int32_t m_base = 0;
    std::int32_t m_ascent = 0;
    std::int32_t m_descent = 0;
    std::int32_t m_capHeight = 0;
    std::int32_t m_xHeight = 0;
    std::array<std::int32_t, 256> m_advances{};
    std::shared_ptr<const FontGlyphs> m_glyphs;
    std::vector<std::int8_t> m_kerning;  // empty, or KerningEntries
};

// The name of a font id's group in the sprite and font archives.
[[nodiscard]] const char* fontName(std::int32_t id);

}  // namespace mrth::tarnwick
