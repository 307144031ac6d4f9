/*
 * Edits one line of text held as a string plus two byte offsets, the cursor and the anchor, which
 * both stay within 0 and the text's length. Inserting, Backspace and Delete first remove a
 * selection, and moves then keep or drop the anchor depending on whether selecting is on. The word
 * deletions reuse the word moves to find their range.
 */
#include "console/ConsoleInputLine.h"

#include <algorithm>
#include <utility>

#include "console/ConsoleClipboard.h"
#include "console/ConsoleText.h"

namespace mrth {

// The view points into m_text, so it holds only until the next edit. The two ends may be in either
// order: anchor 5 and cursor 2 select bytes 2, 3 and 4.
std::string_view ConsoleInputLine::Selection() const {
    if (m_anchor == NoAnchor || m_anchor == m_cursor) return {};
    const std::int32_t low = std::min(m_anchor, m_cursor);
    const std::int32_t high = std::max(m_anchor, m_cursor);
    return std::string_view(m_text).substr(static_cast<std::size_t>(low),
                                           static_cast<std::size_t>(high - low));
}

void ConsoleInputLine::Erase(std::int32_t from, std::int32_t to) {
    if (to <= from) return;
    m_text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    // A selection held open across the deletion stays inside the text.
    if (m_anchor > Length()) m_anchor = Length();
}

// Ends selecting whenever there is an anchor. An anchor equal to the cursor is dropped but returns
// false, so Backspace and Delete still go on to remove a character.
bool ConsoleInputLine::DeleteSelection() {
    if (m_anchor == NoAnchor) return false;
    m_selecting = false;
    const bool deleted = m_anchor != m_cursor;
    if (deleted) {
        const std::int32_t low = std::min(m_anchor, m_cursor);
        const std::int32_t high = std::max(m_anchor, m_cursor);
        m_anchor = NoAnchor;
        Erase(low, high);
        m_cursor = low;
    }
    m_anchor = NoAnchor;
    return deleted;
}

void ConsoleInputLine::InsertChar(char c) {
    InsertText(std::string_view(&c, 1));
}

// The text must not be a view of this line's own text, since deleting the selection first would
// change the bytes it points at.
void ConsoleInputLine::InsertText(std::string_view text) {
    (void)DeleteSelection();
    m_text.insert(static_cast<std::size_t>(m_cursor), text);
    m_cursor += static_cast<std::int32_t>(text.size());
}

void ConsoleInputLine::Backspace() {
    if (DeleteSelection() || m_cursor == 0) return;
    Erase(m_cursor - 1, m_cursor);
    --m_cursor;
}

void ConsoleInputLine::Delete() {
    if (DeleteSelection() || m_cursor >= Length()) return;
    Erase(m_cursor, m_cursor + 1);
}

void ConsoleInputLine::MoveLeft() {
    // With anchor 2 and cursor 5 the cursor goes to 2; MoveRight would leave it at 5.
    if (!m_selecting && m_anchor != NoAnchor) {
        // The first press without Shift only collapses the selection.
        m_cursor = std::min(m_cursor, m_anchor);
        m_anchor = NoAnchor;
        return;
    }
    m_cursor = std::max(m_cursor - 1, 0);
    ClearAnchorUnlessSelecting();
}

void ConsoleInputLine::MoveRight() {
    if (!m_selecting && m_anchor != NoAnchor) {
        m_cursor = std::max(m_cursor, m_anchor);
        m_anchor = NoAnchor;
        return;
    }
    m_cursor = std::min(m_cursor + 1, Length());
    ClearAnchorUnlessSelecting();
}

void ConsoleInputLine::WordLeft() {
    ClearAnchorUnlessSelecting();
    if (m_cursor == 0) return;
    auto white = [this](std::int32_t at) {
        return IsConsoleWhiteSpace(m_text[static_cast<std::size_t>(at)]);
    };
    // In "ab cd" with the cursor at 5, the scan runs from 4 back to the space at 2, then steps
    // forward to 3, the start of "cd". Without white space it stops at 0.
    std::int32_t at = m_cursor - 1;
    while (at > 0 && white(at)) --at;
    while (at > 0 && !white(at)) --at;
    if (white(at)) ++at;
    m_cursor = at;
}

void ConsoleInputLine::WordRight() {
    ClearAnchorUnlessSelecting();
    auto white = [this](std::int32_t at) {
        return IsConsoleWhiteSpace(m_text[static_cast<std::size_t>(at)]);
    };
    std::int32_t at = m_cursor;
    while (at < Length() && !white(at)) ++at;
    while (at < Length() && white(at)) ++at;
    m_cursor = at;
}

void ConsoleInputLine::DeleteWordLeft() {
    // Kept before WordLeft moves the cursor, which then marks the start of the range to erase.
    const std::int32_t end = m_cursor;
    WordLeft();
    Erase(m_cursor, end);
}

void ConsoleInputLine::DeleteWordRight() {
    const std::int32_t start = m_cursor;
    WordRight();
    Erase(start, m_cursor);
    m_cursor = start;
}

void ConsoleInputLine::Home() {
    m_cursor = 0;
    ClearAnchorUnlessSelecting();
}

void ConsoleInputLine::End() {
    m_cursor = Length();
    ClearAnchorUnlessSelecting();
}

void ConsoleInputLine::SelectAll() {
    m_anchor = 0;
    m_cursor = Length();
    m_selecting = false;
}

void ConsoleInputLine::BeginSelecting() {
    m_selecting = true;
    // An existing anchor is kept, so pressing Shift again extends the old selection instead of
    // starting a new one.
    if (m_anchor == NoAnchor) m_anchor = m_cursor;
}

void ConsoleInputLine::CopySelection(ConsoleClipboard& clipboard) const {
    const std::string_view selection = Selection();
    if (!selection.empty()) (void)clipboard.SetText(selection);
}

void ConsoleInputLine::SetText(std::string text) {
    // The text is replaced first because Length() below must measure the new one.
    m_text = std::move(text);
    m_cursor = std::clamp(m_cursor, 0, Length());
    if (m_anchor != NoAnchor) m_anchor = std::clamp(m_anchor, 0, Length());
}

void ConsoleInputLine::Clear() {
    m_text.clear();
    m_cursor = 0;
    m_anchor = NoAnchor;
    m_selecting = false;
}

// The caret's visibility is not exchanged; it stays with each object.
void ConsoleInputLine::SwapWith(ConsoleInputLine& other) {
    std::swap(m_text, other.m_text);
    std::swap(m_cursor, other.m_cursor);
    std::swap(m_anchor, other.m_anchor);
    std::swap(m_selecting, other.m_selecting);
}

}  // namespace mrth
