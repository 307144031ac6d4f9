#pragma once
// The text of a text field as positioned glyphs: inserted and erased one
// character or one paste at a time, laid out again over the lines each
// change touches, with wrapping, alignment, a line limit and masking.
// Positions are relative to an anchor the field picks by its alignment
// (left, centre or right edge; top, middle or bottom). Editing is in
// TextLayout.cpp, the caret and hit tests in TextLayout_Caret.cpp.
//
// Used by the thread that runs the interfaces only.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tarnwick/morvith3/pix/TextFont.h"

namespace mrth::tarnwick {

struct TextGlyph {
    std::int32_t c = 0;  // code page 1252; 10 newline, 9 tab
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class TextLayout;

struct GlyphRange {
    const TextLayout* layout = nullptr;
    std::size_t first = 0;
    std::size_t last = 0;  // one past the last glyph
    // Ends at the end of the text while the just-typed character shows.
    bool endsAtTextEnd = false;
};

struct InsertResult {
    std::size_t index = 0;  // just after what was inserted
    bool limited = false;   // a limit was reached or a character refused
    std::int32_t refused = 0;
};

// Receives the code page character and the code point it came from.
using CharacterFilter = std::function<bool(std::uint8_t, std::uint32_t)>;

// Typed text into the code page: '?' for what it lacks, 0 included.
[[nodiscard]] std::uint8_t toCp1252Char(std::uint32_t codePoint);
// The inverse; 0 and the five unassigned codes give '?'.
[[nodiscard]] std::uint32_t fromCp1252Char(std::uint8_t c);
[[nodiscard]] std::string glyphsToUtf8(std::span<const TextGlyph> glyphs);

class TextLayout {
public:
    static constexpr std::int32_t Newline = 10;
    static constexpr std::int32_t Tab = 9;

    InsertResult insertChar(std::span<const std::uint32_t> characters, std::size_t index,
                            const CharacterFilter& filter, std::size_t maximumLength);
    InsertResult insertUtf8(const char* bytes, std::size_t length, std::size_t index);
    InsertResult insertUtf8Filtered(const char* bytes, std::size_t length, std::size_t index,
                                    const CharacterFilter& filter);
    std::size_t erase(std::size_t a, std::size_t b);
    void layout(std::size_t a, std::size_t b);

    [[nodiscard]] std::size_t indexAt(std::int32_t x, std::int32_t y) const;
    [[nodiscard]] std::size_t moveVertical(std::size_t caret, std::int32_t lines) const;
    [[nodiscard]] GlyphRange range(std::size_t a, std::size_t b) const;

    [[nodiscard]] std::int32_t glyphWidth(std::size_t index) const;
    [[nodiscard]] std::int32_t glyphWidthAt(std::size_t index) const;
    [[nodiscard]] std::int32_t lastGlyphWidth() const;
    // Its own, or the font's when 0.
    [[nodiscard]] std::int32_t lineHeight() const;
    [[nodiscard]] std::int32_t lineCount() const;

    std::shared_ptr<const TextFont> m_font;
    std::int32_t m_width = 0;
    std::int32_t m_lineHeight = 0;
    std::uint32_t m_alignX = 0;
    std::uint32_t m_alignY = 0;
    std::uint8_t m_maxLines = 0;
    std::uint32_t m_masking = 0;
    bool m_reveal = false;
    std::vector<TextGlyph> m_glyphs;
    std::uint32_t m_wrapMode = 0;

private:
    bool overLineLimit() const;
    std::size_t lineStartOf(std::size_t index) const;
    std::size_t lineEndOf(std::size_t index) const;
    void placeLine(std::size_t from, std::size_t to, std::int32_t y);
    void layoutGlyphs(std::size_t from, std::size_t to, std::int32_t y);
};

}  // namespace mrth::tarnwick
