// Line breaking: at spaces and after hyphens, at "br" tags, and at most
// LineTable::MaxLines lines.
#include <algorithm>

#include "core/TextRoutines.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/MarkupReader.h"

namespace mrth::tarnwick {
namespace {

// Splits markup text into lines that fit given widths. breakLines reads items one by one, copies
// their source bytes into a LineBreaker and adds up advances, kerning and icon widths; the breaker
// remembers the latest break opportunity and goes back to it once the line is too wide. Finished
// lines land in the caller's table with their tags intact, so they can be measured and drawn as
// markup again. maxLineWidth and lineCount overwrite the shared table.
enum class BreakKind : std::uint8_t { None, AfterSpace, AfterHyphen };

class LineBreaker {
public:
    LineBreaker(std::string_view text, std::span<const std::int32_t> widths, LineTable& table)
        : m_text(text), m_widths(widths), m_table(table) {}

    bool full() const { return m_count >= LineTable::MaxLines; }
    std::int32_t count() const { return m_count; }

    // The text of [m_lineStart, end) becomes a line; false once the table
    // is full.
    bool emit(std::size_t end) {
        if (full()) return false;
        m_table.lines[static_cast<std::size_t>(m_count++)].assign(
            m_buffer.data() + m_lineStart, end - m_lineStart);
        return true;
    }

    void append(const MarkupItem& item) {
        // Item offsets refer to m_text, so the reader must run over the same text.
        m_buffer.append(m_text.data() + item.begin, item.end - item.begin);
    }

    // After each character and tag: one break at the last opportunity
    // when the line has outgrown its width.
    void checkWidth() {
        // Without an opportunity a long word runs past the limit until a space or hyphen follows.
        if (m_break == BreakKind::None || m_widths.empty()) return;
        const std::size_t line = std::min(static_cast<std::size_t>(m_count), m_widths.size() - 1);
        if (m_width <= m_widths[line]) return;
        // The space at the break is dropped, a hyphen stays on its line.
        const std::size_t end = m_break == BreakKind::AfterSpace ? m_breakAt - 1 : m_breakAt;
        if (!emit(end)) return;
        m_lineStart = m_breakAt;
        // Keeps the width of what moves down. At 6 per character and limit 40, "abc def" reaches
        // 42 at the f; "abc" is emitted and 42 - 24 = 18 remains for "def".
        m_width -= m_widthAtBreak;
        m_previous = 0;
        m_break = BreakKind::None;
    }

    void forcedBreak() {
        if (!emit(m_buffer.size())) return;
        m_lineStart = m_buffer.size();
        m_width = 0;
        m_previous = 0;
        m_break = BreakKind::None;
    }

    void finish() {
        // A closing "br" adds no empty line, and text left over when the table is full is dropped.
        if (m_lineStart < m_buffer.size()) emit(m_buffer.size());
    }

    // Call after append, so that m_breakAt lies just behind the space or hyphen.
    void markBreak(BreakKind kind) {
        m_break = kind;
        m_breakAt = m_buffer.size();
        m_widthAtBreak = m_width;
    }

    std::int32_t m_width = 0;
    std::uint8_t m_previous = 0;

private:
    std::string_view m_text;
    std::span<const std::int32_t> m_widths;
    LineTable& m_table;
    // The text read so far; m_lineStart and m_breakAt are positions in it.
    std::string m_buffer;
    std::size_t m_lineStart = 0;
    std::int32_t m_count = 0;
    BreakKind m_break = BreakKind::None;
    std::size_t m_breakAt = 0;
    std::int32_t m_widthAtBreak = 0;
};

}  // namespace

std::int32_t Font::breakLines(std::string_view text, std::span<const std::int32_t> widths,
                              LineTable& table) const {
    LineBreaker lines(text, widths, table);
    MarkupReader reader(text);
    MarkupItem item;
    while (!lines.full() && reader.next(item)) {
        lines.append(item);
        if (item.kind == MarkupItem::Kind::Character) {
            // 160 is as wide as a space, but the test below uses item.c, so no line breaks there.
            const std::uint8_t c = item.c == 160 ? 32 : item.c;
            lines.m_width += m_advances[c] + kerning(lines.m_previous, c);
            lines.m_previous = c;
            const bool plain = item.end - item.begin == 1;  // not "<lt>", "<gt>"
            // Marked before the check, so a space that overflows is itself the break and the word
            // before it stays.
            if (plain && item.c == ' ') lines.markBreak(BreakKind::AfterSpace);
            lines.checkWidth();
            // Marked after the check: a hyphen that does not fit moves down with its word if an
            // earlier break exists.
            if (plain && item.c == '-') lines.markBreak(BreakKind::AfterHyphen);
            continue;
        }
        if (item.tag == "br") {
            lines.forcedBreak();
            continue;
        }
        if (item.tag.starts_with("img=")) {
            std::int32_t n = 0;
            if (TryParseInt(n, item.tag.substr(4), 10)) {
                if (const IndexedSprite* icon = ModIconTable::icon(n)) {
                    lines.m_width += icon->m_fullWidth;
                    lines.m_previous = 0;
                }
            }
        }
        lines.checkWidth();
    }
    lines.finish();
    return lines.count();
}

// The result can exceed width when a word cannot be broken.
std::int32_t Font::maxLineWidth(std::string_view text, std::int32_t width) const {
    LineTable& table = LineTable::shared();
    const std::int32_t widths[] = {width};
    const std::int32_t count = breakLines(text, widths, table);
    std::int32_t widest = 0;
    for (std::int32_t i = 0; i < count; ++i)
        widest = std::max(widest, stringWidth(table.lines[static_cast<std::size_t>(i)]));
    return widest;
}

std::int32_t Font::lineCount(std::string_view text, std::int32_t width) const {
    const std::int32_t widths[] = {width};
    return breakLines(text, widths, LineTable::shared());
}

}  // namespace mrth::tarnwick
