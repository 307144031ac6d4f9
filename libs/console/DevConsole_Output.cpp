// The output lines with their totals and scroll, and the clipboard.
#include <algorithm>

#include "console/ConsoleClipboard.h"
#include "console/ConsoleText.h"
#include "console/DevConsole.h"

namespace mrth {

// Inline: at the budget nearly every add drops a line.
inline void DevConsole::RemoveOldestOutput() {
    // Each total gives back the figures stored with the line, so it stays the sum over m_output.
    // They are read before pop_back, which ends the reference.
    const ConsoleOutputLine& oldest = m_output.back();
    m_totalRows -= oldest.rows;
    m_totalHeight -= oldest.height;
    m_totalText -= oldest.text.size();
    m_output.pop_back();
}

// The line is measured and counted before the emplace moves its text away. The budget loop runs
// last and may drop several old lines for one long new one; a text above the budget by itself is
// dropped too, which leaves the output empty.
void DevConsole::AddOutputLine(std::string text, ConsoleLevel level) {
    std::int32_t rows = UnmeasuredRows;
    std::int32_t height = UnmeasuredHeight;
    MeasureText(text, rows, height);
    m_totalRows += rows;
    m_totalHeight += height;
    m_totalText += text.size();
    m_output.emplace_front(std::move(text), level, rows, height);
    // Looking at older output: the same lines stay in view.
    if (m_scroll > 0) ScrollBy(rows);
    while (m_totalText > OutputBudgetBytes && !m_output.empty()) RemoveOldestOutput();
}

void DevConsole::ClearOutput() {
    m_output.clear();
    m_totalRows = 0;
    m_totalHeight = 0;
    m_totalText = 0;
}

void DevConsole::RemeasureOutput() {
    // The output width changed, so the view did.
    ViewChanged();
    // m_totalText stays as it is: the texts are the same, only their wrapping differs.
    m_totalRows = 0;
    m_totalHeight = 0;
    for (ConsoleOutputLine& line : m_output) {
        // Back to the defaults first: MeasureText may leave them untouched, and the sizes for the
        // old width would remain.
        line.rows = UnmeasuredRows;
        line.height = UnmeasuredHeight;
        MeasureText(line.text, line.rows, line.height);
        m_totalRows += line.rows;
        m_totalHeight += line.height;
    }
}

std::int32_t DevConsole::MeasureVisibleRows() const {
    // A view without a line height shows one row a pixel rather than
    // dividing by zero.
    const std::int32_t lineHeight = std::max(GetLineHeight(), 1);
    // Whole rows only: (310 - 20) / 14 counts 20.
    m_visibleRows = (GetOutputViewHeight() - GetInputViewHeight()) / lineHeight;
    m_visibleRowsKnown = true;
    return m_visibleRows;
}

void DevConsole::ScrollToNewest() {
    // Zero or negative: with 20 visible rows, 50 rows of output give 0 and 5 rows give -15, the
    // same lower end SetScroll reaches.
    const auto scroll = static_cast<std::int32_t>(
        std::min<std::int64_t>(m_totalRows - VisibleRows(), 0));
    if (scroll == m_scroll) return;
    m_scroll = scroll;
    OnScrollChanged();
}

void DevConsole::CopyOutputToClipboard() {
    std::string text;
    for (auto line = m_output.rbegin(); line != m_output.rend(); ++line) {
        const std::string& from = line->text;
        for (std::size_t at = 0; at < from.size(); ++at) {
            const char c = from[at];
            // A tag is skipped up to its '>', so "a<b>c" copies as "ac"; a '<' with no '>' after
            // it in the line is kept as text.
            if (c == '<') {
                const std::size_t close = from.find('>', at + 1);
                if (close != std::string::npos) {
                    at = close;
                    continue;
                }
            }
            text += c == '\b' ? '\n' : c;
        }
        text += '\n';
    }
    if (!text.empty()) (void)m_clipboard->SetText(text);
}

void DevConsole::PasteFromClipboard() {
    std::string text = m_clipboard->Text();
    if (text.empty()) return;
    // Only one final line break is taken off, so a single copied line ending in "\r\n" still goes
    // to the input line instead of the queue.
    if (text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.find_first_of("\r\n") == std::string::npos) {
        m_inputLine.InsertText(text);
        return;
    }
    const std::vector<std::string_view> lines = SplitConsoleLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i)
        QueueLine(lines[i], ClipboardSource, static_cast<std::int32_t>(i + 1));
}

}  // namespace mrth
