// Hit tests and caret moves over laid-out glyphs.
#include <cstdlib>

#include "tarnwick/morvith3/pix/TextLayout.h"

namespace mrth::tarnwick {

std::size_t TextLayout::indexAt(std::int32_t x, std::int32_t y) const {
    if (!m_font) return 0;
    const std::size_t count = m_glyphs.size();
    // In wrapped text a point right of the field means the end of the text, whatever its y.
    if (count == 0 || (m_maxLines >= 2 && x > m_width)) return count;
    const std::int32_t step = lineHeight();
    for (std::size_t i = 0; i < count; ++i) {
        const TextGlyph& glyph = m_glyphs[i];
        // The lower edge belongs to the upper line: with a line height of 12, y 12 still hits the
        // line at 0.
        if (glyph.y + step < y) continue;  // a line above the point
        if (y < glyph.y) break;
        // The first glyph that starts right of the point shows that the one before it was hit.
        // With starts at 0, 8 and 16, x 10 stops at the third and gives 1.
        if (x < glyph.x) return i == 0 ? 0 : i - 1;
        const bool lastOfLine = i + 1 < count && m_glyphs[i + 1].y != glyph.y;
        // The last glyph of a line has no right neighbour to compare with, so its own width
        // decides between it and the place after it.
        if (lastOfLine) return x < glyph.x + glyphWidth(i) ? i : i + 1;
    }
    const TextGlyph& last = m_glyphs[count - 1];
    const bool inLast = x >= last.x && x <= last.x + glyphWidth(count - 1) && y >= last.y &&
                        y <= last.y + step;
    return inLast ? count - 1 : count;
}

std::size_t TextLayout::moveVertical(std::size_t caret, std::int32_t lines) const {
    const std::size_t count = m_glyphs.size();
    if (!m_font || count == 0 || caret > count) return 0;
    const bool up = lines <= 0;
    if (up && caret == 0) return 0;
    // The caret stands after glyph caret - 1, so its x is that glyph's right edge.
    const std::int32_t caretX = caret == 0 ? 0 : m_glyphs[caret - 1].x + glyphWidth(caret - 1);
    const std::int32_t wanted = std::abs(lines);
    std::int32_t lineY = m_glyphs[caret == 0 ? 0 : caret - 1].y;
    // Counts the changes of y passed on the way, which is the number of lines crossed.
    std::int32_t changes = 0;
    bool found = false;
    std::size_t best = 0;
    std::int32_t bestDistance = 0;
    // Each glyph on the wanted line offers the caret place after it.
    const auto offer = [&](std::size_t j) {
        const std::int32_t distance = std::abs(m_glyphs[j].x + glyphWidth(j) - caretX);
        // Along a line the distance shrinks and then grows, so the first place that is no nearer
        // ends the search. For a caret at 20 and right edges at 8, 16 and 24 the distances are 12,
        // 4 and 4: the tie is turned down and the caret lands after the second glyph.
        if (found && distance >= bestDistance) return false;
        found = true;
        best = j + 1;
        bestDistance = distance;
        return true;
    };
    if (up) {
        for (std::size_t j = caret; j-- > 0;) {
            if (m_glyphs[j].y != lineY) {
                lineY = m_glyphs[j].y;
                // The wanted line has been passed, so the best place on it is the answer.
                if (++changes > wanted) return found ? best : 0;
            }
            if (changes == wanted && !offer(j)) return best;
        }
        // Fewer lines above than asked for: the caret goes to the start of the text.
        if (changes < wanted) return 0;
        // The first line: its start competes too.
        return found && bestDistance <= std::abs(caretX) ? best : 0;
    }
    for (std::size_t j = caret; j < count; ++j) {
        if (m_glyphs[j].y != lineY) {
            lineY = m_glyphs[j].y;
            if (++changes > wanted) return found ? best : count;
        }
        if (changes == wanted && !offer(j)) return best;
    }
    // Likewise downwards, where running out of lines gives the end of the text.
    return changes < wanted || !found ? count : best;
}

}  // namespace mrth::tarnwick
