/*
 * Supplies the console's clock and clipboard from its own members, measures text by counting
 * breaks and joins the output lines.
 */
#include "consoletest/BareConsole.h"

#include <algorithm>

namespace mrth::test {

BareConsole::BareConsole(std::int32_t visibleRows) : m_visibleRows(visibleRows) {
    SetClock([this] { return nowMs; });
    SetClipboard(clipboard);
}

void BareConsole::MeasureText(std::string_view text, std::int32_t& rows,
                              std::int32_t& height) const {
    if (!rowsByBreaks) return;
    // "a\bb" has one break, so two rows and a height of 24.
    rows = 1 + static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\b'));
    height = rows * LineHeight;
}

std::string BareConsole::outputText() const {
    std::string text;
    // Walked backwards because Output() holds the newest line first.
    for (auto line = Output().rbegin(); line != Output().rend(); ++line) {
        text += line->text;
        text += '\n';
    }
    return text;
}

}  // namespace mrth::test
