/*
 * Keeps a text as code page 1252 glyphs and their positions in step with each edit. Inserting and
 * erasing change the glyph vector first and then call layout, which chooses the lines to redo;
 * layoutGlyphs breaks them and placeLine writes x and y. Neighbours with equal y count as one
 * line, so y must be right before lines are looked up. The line limit is tested after the layout,
 * and glyphs that break it are erased again. Without a font, edits still change the glyphs but
 * place nothing.
 */
#include "tarnwick/morvith3/pix/TextLayout.h"

#include <algorithm>

#include "core/Cp1252.h"
#include "core/Utf8.h"
#include "tarnwick/morvith3/pix/Font.h"

namespace mrth::tarnwick {

std::shared_ptr<TextFont> TextFont::fromBitmapFont(const Font& font) {
    auto text = std::make_shared<TextFont>();
    // The counter is wider than a byte so that it can reach 256 and end the loop.
    for (std::uint16_t k = 0; k < 256; ++k) {
        Record& record = text->m_records[k];
        record.advance = static_cast<std::uint8_t>(font.glyphAdvance(k));
        record.height = static_cast<std::uint8_t>(font.glyphHeight(k));
        record.layoutWidth = static_cast<std::uint8_t>(font.glyphAdvance(k));
        record.xOffset = static_cast<std::uint8_t>(font.glyphXOffset(k));
        record.yOffset = static_cast<std::uint8_t>(font.glyphYOffset(k));
    }
    text->m_lineHeight = font.base();
    text->m_capHeight = static_cast<std::uint8_t>(font.capHeight());
    text->m_xHeight = static_cast<std::uint8_t>(font.xHeight());
    text->m_ascent = static_cast<std::uint8_t>(font.ascent());
    text->m_descent = static_cast<std::uint8_t>(font.descent());
    return text;
}

std::uint8_t toCp1252Char(std::uint32_t codePoint) {
    // Values above 0xFFFF must be caught before the cast to 16 bits, which would turn 0x10041 into
    // 0x41, an 'A'. 128 to 159 are control codes in Unicode but mostly printable in the code page,
    // so they are not passed on.
    if (codePoint == 0 || codePoint > 0xFFFF || (codePoint >= 128 && codePoint < 160)) return '?';
    return UnicodeToCp1252(static_cast<std::uint16_t>(codePoint));
}

std::uint32_t fromCp1252Char(std::uint8_t c) {
    const std::uint32_t codePoint = c == 0 ? 0 : Cp1252ToCodePoint(c);
    return codePoint == 0 ? '?' : codePoint;
}

std::string glyphsToUtf8(std::span<const TextGlyph> glyphs) {
    std::string text;
    text.reserve(glyphs.size());
    for (const TextGlyph& glyph : glyphs)
        AppendUtf8(text, fromCp1252Char(static_cast<std::uint8_t>(glyph.c)));
    return text;
}

std::int32_t TextLayout::glyphWidth(std::size_t index) const {
    const std::int32_t c = m_glyphs[index].c;
    if (c == Newline) return 0;
    const auto& records = m_font->m_records;
    // Masked text measures as asterisks, so its width depends on the number of glyphs and not on
    // the characters. Newlines were already answered with 0.
    if (m_masking != 0) return records['*'].layoutWidth;
    std::int32_t width = records[static_cast<std::uint8_t>(c)].layoutWidth;
    // A character without a width of its own takes the space's, and a tab three of them: 12 for a
    // space of 4. A tab that has a width in the font keeps it.
    if (width == 0) {
        width = records[' '].layoutWidth;
        if (c == Tab) width *= 3;
    }
    return width;
}

std::int32_t TextLayout::glyphWidthAt(std::size_t index) const {
    // glyphWidth checks neither the index nor the font, so both are checked here.
    return index < m_glyphs.size() && m_font ? glyphWidth(index) : 0;
}

std::int32_t TextLayout::lastGlyphWidth() const {
    return m_glyphs.empty() ? 0 : glyphWidthAt(m_glyphs.size() - 1);
}

std::int32_t TextLayout::lineHeight() const {
    if (m_lineHeight != 0 || !m_font) return m_lineHeight;
    return m_font->m_lineHeight;
}

std::int32_t TextLayout::lineCount() const {
    if (m_glyphs.empty() || !m_font) return 0;
    // A font without a line height counts every pixel row as a line.
    const std::int32_t fontLine = std::max(m_font->m_lineHeight, 1);
    // The bottom of the last line over the font's line height. In top-aligned text with 12 for
    // both heights, a last glyph at y 24 gives (12 + 24) / 12 = 3 lines.
    return (lineHeight() + m_glyphs.back().y) / fontLine;
}

bool TextLayout::overLineLimit() const {
    // A maximum of 0 means no limit.
    return m_maxLines != 0 && lineCount() > m_maxLines;
}

InsertResult TextLayout::insertChar(std::span<const std::uint32_t> characters, std::size_t index,
                                    const CharacterFilter& filter, std::size_t maximumLength) {
    index = std::min(index, m_glyphs.size());
    // A maximum length of 0 means no limit. Stopping here does not count as a refused character,
    // so the last field stays 0.
    if ((maximumLength != 0 && m_glyphs.size() >= maximumLength) || characters.empty())
        return {index, true, 0};
    const std::uint8_t c = toCp1252Char(characters[0]);
    if (filter && !filter(c, characters[0])) {
        layout(index, index);
        return {index, true, 1};
    }
    // The new glyph starts where the one it pushes along was, so a partial
    // layout from its line keeps its place.
    TextGlyph glyph{c, 0, 0};
    if (index < m_glyphs.size()) {
        glyph.y = m_glyphs[index].y;
    } else if (index > 0) {
        glyph.y = m_glyphs[index - 1].y;
    }
    m_glyphs.insert(m_glyphs.begin() + static_cast<std::ptrdiff_t>(index), glyph);
    layout(index, index + 1);
    // How the text wraps is known only after the layout, so the glyph goes in first and is taken
    // out again when there are too many lines. The erase lays out once more, which puts the
    // neighbours back.
    if (overLineLimit()) {
        erase(index, index + 1);
        return {index, true, 0};
    }
    return {index + 1, false, 0};
}

InsertResult TextLayout::insertUtf8(const char* bytes, std::size_t length, std::size_t index) {
    return insertUtf8Filtered(bytes, length, index, nullptr);
}

InsertResult TextLayout::insertUtf8Filtered(const char* bytes, std::size_t length,
                                            std::size_t index, const CharacterFilter& filter) {
    index = std::min(index, m_glyphs.size());
    InsertResult result{index, false, 0};
    if (bytes == nullptr) return result;
    std::vector<TextGlyph> accepted;
    // A UTF-8 character takes at least one byte, so length is an upper bound for the glyphs.
    accepted.reserve(length);
    // Pasted glyphs borrow the y of the line they go into, as in insertChar.
    const std::int32_t y = index < m_glyphs.size() ? m_glyphs[index].y
                           : index > 0             ? m_glyphs[index - 1].y
                                                   : 0;
    for (std::size_t position = 0; position < length;) {
        // The decoder moves position on. The loop has no other step, so a refused character is
        // passed by as well.
        const std::uint32_t codePoint = Utf8DecodeAt(bytes, length, position);
        const std::uint8_t c = toCp1252Char(codePoint);
        if (filter && !filter(c, codePoint)) {
            ++result.refused;
            continue;
        }
        accepted.push_back({c, 0, y});
    }
    m_glyphs.reserve(m_glyphs.size() + accepted.size());
    m_glyphs.insert(m_glyphs.begin() + static_cast<std::ptrdiff_t>(index), accepted.begin(),
                    accepted.end());
    std::size_t inserted = accepted.size();
    layout(index, index + inserted);
    // Glyphs go one by one from the end of the paste, as each erase lays out again and gives a new
    // line count. What stays is the longest start of the paste that fits; text after it is not
    // cut.
    while (inserted > 0 && overLineLimit()) {
        erase(index + inserted - 1, index + inserted);
        --inserted;
        result.limited = true;
    }
    result.index = index + inserted;
    result.limited = result.limited || result.refused > 0;
    return result;
}

std::size_t TextLayout::erase(std::size_t a, std::size_t b) {
    // The ends may come in either order and are clamped to the text. Equal ends remove nothing but
    // still lay out.
    const std::size_t from = std::min({a, b, m_glyphs.size()});
    const std::size_t to = std::min(std::max(a, b), m_glyphs.size());
    m_glyphs.erase(m_glyphs.begin() + static_cast<std::ptrdiff_t>(from),
                   m_glyphs.begin() + static_cast<std::ptrdiff_t>(to));
    std::size_t start = from;
    if (m_maxLines >= 2 && m_wrapMode == 1 && from > 0) {
        // From the word before, which may now fit on the line above.
        start = 0;
        // Without a space or tab before the gap, the layout starts at glyph 0.
        for (std::size_t i = std::min(from, m_glyphs.size()); i-- > 0;) {
            if (m_glyphs[i].c == ' ' || m_glyphs[i].c == Tab) {
                start = i;
                break;
            }
        }
    }
    layout(start, from);
    return from;
}

std::size_t TextLayout::lineStartOf(std::size_t index) const {
    std::size_t start = index;
    while (start > 0 && m_glyphs[start - 1].y == m_glyphs[index].y) --start;
    return start;
}

std::size_t TextLayout::lineEndOf(std::size_t index) const {
    std::size_t end = index + 1;
    while (end < m_glyphs.size() && m_glyphs[end].y == m_glyphs[index].y) ++end;
    return end;
}

void TextLayout::layout(std::size_t a, std::size_t b) {
    if (m_glyphs.empty() || !m_font) return;
    const std::size_t count = m_glyphs.size();
    // Callers pass ends one past the last glyph, so both are clamped to a real one.
    const std::size_t low = std::min({a, b, count - 1});
    const std::size_t high = std::min(std::max(a, b), count - 1);
    if (m_alignY == 0) {
        // From the line of the glyph before the change (the changed glyph's
        // own place may not be laid out yet), one more back unless left.
        std::size_t start = lineStartOf(low > 0 ? low - 1 : 0);
        if (m_alignX != 0 && start > 0) start = lineStartOf(start - 1);
        // The first line is pinned to y 0; a later one keeps the y it already has.
        layoutGlyphs(start, count, start == 0 ? 0 : m_glyphs[start].y);
    } else if (m_alignY == 2) {
        std::size_t end = lineEndOf(high);
        if (m_alignX != 2 && end < count) end = lineEndOf(end);
        if (end >= count) {
            layoutGlyphs(0, count, 0);
        } else {
            // Only a full layout is shifted for the alignment, so a partial one starts from the y
            // the first line already carries.
            layoutGlyphs(0, end, m_glyphs[0].y);
        }
    } else {
        // Centred text moves as a whole when its line count changes, so all of it is redone.
        layoutGlyphs(0, count, 0);
    }
}

void TextLayout::placeLine(std::size_t from, std::size_t to, std::int32_t y) {
    std::int32_t width = 0;
    // Summed ahead of placing because the start depends on the whole width: 31 starts at -15 when
    // centred and at -31 when right-aligned.
    for (std::size_t i = from; i < to; ++i) width += glyphWidth(i);
    std::int32_t x = 0;
    if (m_alignX == 1) {
        x = -(width / 2);
    } else if (m_alignX == 2) {
        x = -width;
    }
    for (std::size_t i = from; i < to; ++i) {
        m_glyphs[i].x = x;
        m_glyphs[i].y = y;
        x += glyphWidth(i);
    }
}

void TextLayout::layoutGlyphs(std::size_t from, std::size_t to, std::int32_t y) {
    const std::int32_t step = lineHeight();
    // With a maximum of 0 or 1 lines, only newlines break the text.
    const bool wraps = m_maxLines >= 2;
    std::size_t lineStart = from;
    std::int32_t width = 0;
    std::int32_t lines = 0;
    for (std::size_t i = from; i < to; ++i) {
        const std::int32_t v = glyphWidth(i);
        const bool newline = m_glyphs[i].c == Newline;
        // A line that fills the width exactly still fits: in a width of 50, 44 + 6 stays and 45 +
        // 6 wraps.
        const bool overflow = wraps && width + v > m_width;
        if (newline || overflow) {
            // The glyph at the break opens the next line. A newline thus sits at the start of the
            // line it creates, and a trailing one already gives the text a further line.
            std::size_t end = i;
            if (overflow && !newline && m_wrapMode == 1) {
                // Word wrap goes back to the nearest space or tab, which moves down with the word.
                // The line's own first glyph is not considered, as breaking there would leave the
                // line empty; with no other space the word is split at i.
                for (std::size_t j = i; j > lineStart; --j) {
                    if (m_glyphs[j].c == ' ' || m_glyphs[j].c == Tab) {
                        end = j;
                        break;
                    }
                }
            }
            placeLine(lineStart, end, y);
            y += step;
            ++lines;
            width = 0;
            // Measures what was carried down. With glyphs 10 wide and a width of 50, "ab cdef"
            // overflows at 'e': "ab" stays, " cd" is carried as 30, and 'e' makes it 40.
            for (std::size_t j = end; j < i; ++j) width += glyphWidth(j);
            lineStart = end;
        }
        width += v;
    }
    // No break ends the last line, so it is placed here.
    placeLine(lineStart, to, y);
    ++lines;
    // The shift needs the total number of lines, which only a full layout has counted. Three lines
    // of 12 move up by 18 for the middle and by 36 for the bottom.
    if (from == 0 && to == m_glyphs.size() && (m_alignY == 1 || m_alignY == 2)) {
        const std::int32_t shift = m_alignY == 1 ? lines * step / 2 : lines * step;
        for (TextGlyph& glyph : m_glyphs) glyph.y -= shift;
    }
}

GlyphRange TextLayout::range(std::size_t a, std::size_t b) const {
    GlyphRange result;
    result.layout = this;
    // An empty or out-of-range request gives the range 0 to 0, with the layout still set.
    if (a == b || a > m_glyphs.size() || b > m_glyphs.size()) return result;
    result.first = std::min(a, b);
    result.last = std::max(a, b);
    result.endsAtTextEnd = result.last == m_glyphs.size() && m_reveal;
    return result;
}

}  // namespace mrth::tarnwick
