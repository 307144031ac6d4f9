#pragma once
// The console's edited line: code page 1252 text, the cursor (the
// insertion point) and the anchor (the other end of the selection, -1 for
// none). While selecting (Shift held) cursor moves extend the selection
// instead of clearing it. No length limit applies while editing.

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth {

class ConsoleClipboard;

class ConsoleInputLine {
public:
    static constexpr std::int32_t NoAnchor = -1;

    const std::string& Text() const { return m_text; }
    std::int32_t Cursor() const { return m_cursor; }
    std::int32_t Anchor() const { return m_anchor; }
    bool IsSelecting() const { return m_selecting; }
    bool IsCaretVisible() const { return m_caretVisible; }
    void SetCaretVisible(bool visible) { m_caretVisible = visible; }
    // The selected range, lowest first; empty when there is none.
    std::string_view Selection() const;

    // True when a non-empty selection was deleted (the cursor goes to its
    // start); the anchor is cleared either way.
    bool DeleteSelection();
    void InsertChar(char c);
    // At the cursor, after deleting the selection; the cursor moves past it.
    void InsertText(std::string_view text);
    void Backspace();
    void Delete();
    void MoveLeft();
    void MoveRight();
    // To the first character of the word before the cursor, or of the next
    // word (the end when there is none).
    void WordLeft();
    void WordRight();
    void DeleteWordLeft();
    void DeleteWordRight();
    void Home();
    void End();
    // Anchor 0, cursor at the end, not selecting.
    void SelectAll();
    // Shift pressed: selecting, with the anchor at the cursor when there is
    // none. Shift released: not selecting (the selection stays).
    void BeginSelecting();
    void EndSelecting() { m_selecting = false; }
    // A non-empty selection goes to the clipboard.
    void CopySelection(ConsoleClipboard& clipboard) const;
    // Replaces the text; cursor and anchor are clamped into it.
    void SetText(std::string text);
    // Empty, cursor 0, no anchor, not selecting.
    void Clear();
    // Exchanges text, cursor, anchor and selecting.
    void SwapWith(ConsoleInputLine& other);

private:
    std::int32_t Length() const { return static_cast<std::int32_t>(m_text.size()); }
    void Erase(std::int32_t from, std::int32_t to);
    void ClearAnchorUnlessSelecting() {
        if (!m_selecting) m_anchor = NoAnchor;
    }

    std::string m_text;
    std::int32_t m_cursor = 0;
    std::int32_t m_anchor = NoAnchor;
    bool m_selecting = false;
    bool m_caretVisible = true;
};

}  // namespace mrth
