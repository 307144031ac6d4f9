/*
 * Builds a font from a block of metrics bytes and a glyph set, then measures marked-up text with
 * it. make() first decodes advances, baseline and, from the long layout, a kerning table for pairs
 * of characters; the heights are derived afterwards because they are measured from that baseline.
 * Widths and character counts both walk the text through MarkupReader, so tags take no room except
 * image tags whose icon exists. Lookups go by code page byte, with the no-break space treated as a
 * space.
 */
#include "tarnwick/morvith3/pix/Font.h"

#include <algorithm>
#include <limits>

#include "core/Cp1252.h"
#include "core/LogManager.h"
#include "core/TextRoutines.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/MarkupReader.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint8_t Space = 32;
constexpr std::uint8_t NoBreakSpace = 160;

std::shared_ptr<const FontGlyphs> emptyGlyphs() {
    // One empty set is shared by the fonts that have no glyphs of their own, so m_glyphs can be
    // dereferenced without a null test.
    static const auto s_empty = std::make_shared<const FontGlyphs>();
    return s_empty;
}

// The code page byte a UTF-16 unit looks up.
std::uint8_t unitToGlyph(std::uint16_t unit) {
    if (unit == NoBreakSpace) return Space;
    return UnicodeToCp1252(unit);
}

}  // namespace

Font::Font() : m_glyphs(emptyGlyphs()) {}

std::shared_ptr<Font> Font::make(std::span<const std::uint8_t> metrics,
                                 std::shared_ptr<const FontGlyphs> glyphs) {
    auto font = std::make_shared<Font>();
    // A null glyph set leaves the empty one from the constructor in place.
    if (glyphs) font->m_glyphs = std::move(glyphs);
    if (!font->decodeMetrics(metrics)) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "Font metrics of %zu bytes refused: shorter than its tables",
                                   metrics.size());
        return nullptr;
    }
    font->deriveHeights();
    return font;
}

// Accepts two layouts. The short one is known by its exact size: 256 advances, then the baseline,
// no kerning. The long one holds 256 advances, 256 heights and 256 tops, then two edge profiles
// with one byte for each row of each glyph. Nothing is stored until the size checks have passed.
bool Font::decodeMetrics(std::span<const std::uint8_t> metrics) {
    if (metrics.size() == ShortMetricsBytes) {
        for (std::size_t c = 0; c < 256; ++c) m_advances[c] = metrics[c];
        m_base = metrics[256];
        m_kerning.clear();
        return true;
    }
    // The header has to be known complete before the heights in it are summed; only that sum tells
    // how long the profiles must be. Heights adding up to 2000 need 4000 bytes after the header.
    if (metrics.size() < LongMetricsHeaderBytes) return false;
    std::size_t rows = 0;
    for (std::size_t c = 0; c < 256; ++c) rows += metrics[256 + c];
    if (metrics.size() < LongMetricsHeaderBytes + 2 * rows) return false;
    for (std::size_t c = 0; c < 256; ++c) m_advances[c] = metrics[c];
    // The baseline is the lower end of the space's box: its top plus its height.
    m_base = metrics[512 + Space] + metrics[256 + Space];
    computeKerning(metrics);
    return true;
}

// For each pair, finds the smallest sum, over the rows both glyphs cover, of the left glyph's
// second profile and the right glyph's first, limited by the smaller advance. Its negative is
// stored, so stringWidth() can simply add it. Advances 6 and 7 with row sums 3, 2 and 4 store -2,
// and the pair measures 11.
void Font::computeKerning(std::span<const std::uint8_t> metrics) {
    const std::uint8_t* heights = metrics.data() + 256;
    const std::uint8_t* tops = metrics.data() + 512;
    // Each profile's values: running sums of its bytes, modulo 256, signed.
    std::vector<std::int8_t> first;
    std::vector<std::int8_t> second;
    std::array<std::size_t, 256> starts{};
    std::size_t rows = 0;
    for (std::size_t c = 0; c < 256; ++c) {
        starts[c] = rows;
        rows += heights[c];
    }
    first.resize(rows);
    second.resize(rows);
    const std::uint8_t* firstBytes = metrics.data() + LongMetricsHeaderBytes;
    const std::uint8_t* secondBytes = firstBytes + rows;
    for (std::size_t c = 0; c < 256; ++c) {
        std::uint8_t sumFirst = 0;
        std::uint8_t sumSecond = 0;
        for (std::size_t i = starts[c]; i < starts[c] + heights[c]; ++i) {
            // Wrapping at 256 lets a byte act as a step down: 5, 255, 2 run as 5, 4, 6.
            sumFirst = static_cast<std::uint8_t>(sumFirst + firstBytes[i]);
            sumSecond = static_cast<std::uint8_t>(sumSecond + secondBytes[i]);
            first[i] = static_cast<std::int8_t>(sumFirst);
            second[i] = static_cast<std::int8_t>(sumSecond);
        }
    }
    // Pairs with a space or no-break space are skipped below and keep this 0.
    m_kerning.assign(KerningEntries, 0);
    for (std::int32_t l = 0; l < 256; ++l) {
        if (l == Space || l == NoBreakSpace) continue;
        for (std::int32_t r = 0; r < 256; ++r) {
            if (r == Space || r == NoBreakSpace) continue;
            std::int32_t m = std::min(m_advances[l], m_advances[r]);
            // Rows are compared at the same height on the line. A glyph with top 2 and height 8
            // and one with top 5 and height 7 share rows 5 to 9, which are indices 3 to 7 of the
            // left profile and 0 to 4 of the right. Without a shared row the smaller advance
            // stands.
            const std::int32_t from = std::max(tops[l], tops[r]);
            const std::int32_t to = std::min(tops[l] + heights[l], tops[r] + heights[r]);
            for (std::int32_t y = from; y < to; ++y) {
                const std::int32_t s = second[starts[l] + static_cast<std::size_t>(y - tops[l])] +
                                       first[starts[r] + static_cast<std::size_t>(y - tops[r])];
                m = std::min(m, s);
            }
            m_kerning[static_cast<std::size_t>(l) << 8 | static_cast<std::size_t>(r)] =
                static_cast<std::int8_t>(-m);
        }
    }
}

void Font::deriveHeights() {
    const FontGlyphs& g = *m_glyphs;
    std::int32_t top = std::numeric_limits<std::int32_t>::max();
    std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
    for (std::size_t c = 0; c < FontGlyphs::Count; ++c) {
        // Glyphs without rows must not raise the top. Offsets count downwards, so with baseline
        // 12, a highest top of 2 and a lowest end of 15 the ascent is 10 and the descent 3.
        if (g.heights[c] != 0) top = std::min(top, g.yOffsets[c]);
        bottom = std::max(bottom, g.yOffsets[c] + g.heights[c]);
    }
    // If no glyph has rows, top still holds its starting maximum, and the baseline serves as the
    // ascent instead.
    m_ascent = top == std::numeric_limits<std::int32_t>::max() ? m_base : m_base - top;
    m_descent = bottom - m_base;
    m_capHeight = m_base - g.yOffsets['X'];
    m_xHeight = m_base - g.yOffsets['x'];
}

// The advance comes from the metrics block, whereas the three getters below read the glyph set.
std::int32_t Font::glyphAdvance(std::uint16_t unit) const {
    return m_advances[unitToGlyph(unit)];
}

std::int32_t Font::glyphHeight(std::uint16_t unit) const {
    return m_glyphs->heights[unitToGlyph(unit)];
}

std::int32_t Font::glyphXOffset(std::uint16_t unit) const {
    return m_glyphs->xOffsets[unitToGlyph(unit)];
}

std::int32_t Font::glyphYOffset(std::uint16_t unit) const {
    return m_glyphs->yOffsets[unitToGlyph(unit)];
}

std::int32_t Font::stringWidth(std::string_view text) const {
    std::int32_t sum = 0;
    // -1 means there is no character to kern against, as at the start or after an icon. Other tags
    // leave it alone, so two letters with such a tag between them are still kerned.
    std::int32_t previous = -1;
    MarkupReader reader(text);
    MarkupItem item;
    while (reader.next(item)) {
        if (item.kind == MarkupItem::Kind::Character) {
            const std::uint8_t c = item.c == NoBreakSpace ? Space : item.c;
            sum += m_advances[c];
            // Fonts from the short layout have an empty table. The index has the left character in
            // the high byte, as computeKerning() wrote it.
            if (previous >= 0 && !m_kerning.empty())
                sum += m_kerning[static_cast<std::size_t>(previous) << 8 | c];
            previous = c;
        } else if (item.tag.starts_with("img=")) {
            std::int32_t n = 0;
            if (TryParseInt(n, item.tag.substr(4), 10)) {
                if (const IndexedSprite* icon = ModIconTable::icon(n)) {
                    sum += icon->m_fullWidth;
                    previous = -1;
                }
            }
        }
    }
    return sum;
}

// Counts the same items that stringWidth() measures, spaces included; an image tag counts only if
// its number parses and the icon exists.
std::int32_t Font::drawnCharacters(std::string_view text) const {
    std::int32_t count = 0;
    MarkupReader reader(text);
    MarkupItem item;
    while (reader.next(item)) {
        if (item.kind == MarkupItem::Kind::Character) {
            ++count;
        } else if (item.tag.starts_with("img=")) {
            std::int32_t n = 0;
            if (TryParseInt(n, item.tag.substr(4), 10) && ModIconTable::icon(n) != nullptr) ++count;
        }
    }
    return count;
}

std::string Font::quoteMarkup(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size());
    // A single pass over the source text, so the brackets of the replacements are not quoted
    // again.
    for (const char c : text) {
        if (c == '<') {
            quoted += "<lt>";
        } else if (c == '>') {
            quoted += "<gt>";
        } else {
            quoted += c;
        }
    }
    return quoted;
}

Rect Font::centredSubstringRect(std::int32_t start, std::int32_t length, std::string_view text,
                                   std::int32_t centreX, std::int32_t baselineY) const {
    if (text.empty()) return {centreX, baselineY, 0, 0};
    // Offsets count bytes of the text, tags included, and are clamped: start 3 and length 9 in a
    // text of 5 bytes select the last 2. A negative start means 0.
    const std::size_t from = std::min(static_cast<std::size_t>(std::max(start, 0)), text.size());
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(length, 0)), text.size() - from);
    Rect box;
    // The left edge of the whole centred text plus the width before the substring: centre 100,
    // text width 41 and prefix width 10 give 100 - 20 + 10 = 90.
    box.x = centreX - stringWidth(text) / 2 + stringWidth(text.substr(0, from));
    box.y = baselineY - m_ascent;
    box.width = stringWidth(text.substr(from, count));
    box.height = m_ascent + m_descent;
    return box;
}

const char* fontName(std::int32_t id) {
    static constexpr const char* Names[] = {"plain11_full",      "plain12_full",
                                            "bold12_full",       "sans_11pt_regular",
                                            "sans_13pt_regular", "sans_15pt_regular"};
    // An id outside the table gets the first name, so the result is never null.
    if (id < 0 || id >= static_cast<std::int32_t>(std::size(Names))) return Names[0];
    return Names[id];
}

}  // namespace mrth::tarnwick
