// Typing, erasing, caret moves and the clipboard.
#include <algorithm>

#include "tarnwick/morvith3/interface/TextClipboard.h"
#include "tarnwick/morvith3/interface/TextField.h"

namespace mrth::tarnwick {

// Returns true whether the character was inserted or refused. A refused one leaves the selection
// and text untouched, because the check comes before the deletion.
bool TextField::typeChar(std::uint8_t c) {
    if (!acceptsChar(c)) return true;
    (void)deleteSelection();
    // Newline is a layout control value, so it is passed through as it is; every other byte is
    // turned from code page 1252 into its Unicode code point.
    const std::uint32_t codePoint = c == TextLayout::Newline ? c : fromCp1252Char(c);
    const std::size_t limit = typingLimit == std::numeric_limits<std::uint32_t>::max()
                                  ? 0
                                  : static_cast<std::size_t>(typingLimit);
    // The selection is already gone here, so the clamped caret is the point where it collapsed.
    // The caret then takes the index the layout reports, since the insertion decides where it ends
    // up.
    const InsertResult inserted =
        layout.insertChar(std::span<const std::uint32_t>(&codePoint, 1), clampedCaret(), {}, limit);
    moveCaret(inserted.index, false);
    (void)enforceLimits();
    notifyTextChanged();
    return true;
}

// Erases the half-open range [a, b) and leaves caret and anchor together at a, so callers pass the
// lower index first.
void TextField::eraseAndCollapse(std::size_t a, std::size_t b) {
    (void)layout.erase(a, b);
    notifyTextChanged();
    (void)setSelection(a, a);
}

// Returns whether there was a selection to delete. The erase and word-erase methods stop on true,
// so one key press removes either the selection or the neighbouring text, not both.
bool TextField::deleteSelection() {
    if (!hasSelection()) return false;
    const Range selected = selectionRange();
    eraseAndCollapse(selected.start, selected.end);
    // The old press position may lie in or past the erased text, so a later Shift press or word
    // drag starts from the collapse point instead.
    pressIndex = selected.start;
    return true;
}

void TextField::deleteBackward() {
    if (deleteSelection()) return;
    const std::size_t at = clampedCaret();
    // With the caret at 5 this erases glyph 4 and leaves the caret at 4; at 0 there is nothing
    // before it.
    if (at > 0) eraseAndCollapse(at - 1, at);
}

void TextField::deleteForward() {
    if (deleteSelection()) return;
    const std::size_t at = clampedCaret();
    if (at < glyphCount()) eraseAndCollapse(at, at + 1);
}

void TextField::deleteWordBackward() {
    if (deleteSelection()) return;
    const std::size_t at = clampedCaret();
    // The lookup uses the glyph before the caret, so a caret standing just behind a word finds
    // that word and not what follows it.
    if (at > 0) eraseAndCollapse(wordRange(at - 1).start, at);
}

void TextField::deleteWordForward() {
    if (deleteSelection()) return;
    const std::size_t at = clampedCaret();
    if (at < glyphCount()) eraseAndCollapse(at, wordRange(at).end);
}

// Without extend, caret and anchor both go to index and the selection collapses; with extend the
// anchor stays and only the caret moves.
void TextField::moveCaret(std::size_t index, bool extend) {
    (void)setSelection(extend ? anchor : index, index);
}

void TextField::moveLeft(bool extend) {
    const std::size_t at = clampedCaret();
    if (!hasSelection() || extend) {
        if (at > 0) moveCaret(at - 1, extend);
    } else {
        // A plain move out of a selection goes to its lower end without a further step: with 3 to
        // 7 selected, Left gives 3 and Right gives 7, whichever end holds the caret.
        moveCaret(static_cast<std::size_t>(std::min(caret, anchor)), false);
    }
}

void TextField::moveRight(bool extend) {
    const std::size_t at = clampedCaret();
    if (!hasSelection() || extend) {
        if (at < glyphCount()) moveCaret(at + 1, extend);
    } else {
        moveCaret(static_cast<std::size_t>(std::max(caret, anchor)), false);
    }
}

void TextField::moveWordLeft(bool extend) {
    const std::size_t at = clampedCaret();
    if (at > 0) moveCaret(wordRange(at - 1).start, extend);
}

void TextField::moveWordRight(bool extend) {
    const std::size_t at = clampedCaret();
    if (at < glyphCount()) moveCaret(wordRange(at + 1).end, extend);
}

void TextField::moveUp(bool extend) {
    const std::size_t at = clampedCaret();
    if (at > 0) moveCaret(layout.moveVertical(at, -1), extend);
}

void TextField::moveDown(bool extend) {
    const std::size_t at = clampedCaret();
    if (at < glyphCount()) moveCaret(layout.moveVertical(at, 1), extend);
}

void TextField::pageUp(bool extend) {
    const std::size_t at = clampedCaret();
    // Whole lines that fit the view: a height of 100 with lines of 16 gives 6. The test avoids
    // dividing by zero when the line height is not positive.
    const std::int32_t lines = lineHeight() > 0 ? viewHeight / lineHeight() : 0;
    if (at > 0) moveCaret(layout.moveVertical(at, -lines), extend);
}

void TextField::pageDown(bool extend) {
    const std::size_t at = clampedCaret();
    const std::int32_t lines = lineHeight() > 0 ? viewHeight / lineHeight() : 0;
    if (at < glyphCount()) moveCaret(layout.moveVertical(at, lines), extend);
}

void TextField::moveToViewTop(bool extend) {
    // Keeps the caret's horizontal position and looks up the glyph at the scroll offset, so the
    // caret moves within the visible part.
    moveCaret(layout.indexAt(caretPoint().first, scrollY), extend);
}

void TextField::moveToViewBottom(bool extend) {
    moveCaret(layout.indexAt(caretPoint().first, scrollY + viewHeight), extend);
}

void TextField::moveToLineStart(bool extend) {
    moveCaret(lineRange(clampedCaret()).start, extend);
}

void TextField::moveToLineEnd(bool extend) {
    moveCaret(lineRange(clampedCaret()).end, extend);
}

void TextField::moveToTextStart(bool extend) {
    moveCaret(0, extend);
}

void TextField::moveToTextEnd(bool extend) {
    moveCaret(glyphCount(), extend);
}

void TextField::selectAll() {
    (void)setSelection(0, glyphCount());
}

void TextField::selectWord(std::size_t index) {
    const Range word = wordRange(index);
    (void)setSelection(word.start, word.end);
    // A later drag or Shift press measures from pressIndex, so it has to point into the word just
    // selected.
    pressIndex = word.start;
}

void TextField::copy(TextClipboard& clipboard) const {
    if (layout.m_masking != 0 || !hasSelection()) return;
    const Range selected = selectionRange();
    clipboard.setText(glyphsToUtf8(
        std::span(layout.m_glyphs).subspan(selected.start, selected.end - selected.start)));
}

void TextField::cut(TextClipboard& clipboard) {
    // The test of copy is repeated here because copy gives up silently; without it a masked field
    // would lose its selection with nothing on the clipboard.
    if (layout.m_masking != 0 || !hasSelection()) return;
    copy(clipboard);
    (void)deleteSelection();
}

void TextField::paste(TextClipboard& clipboard) {
    const std::string text = filterBytes(clipboard.text());
    // Text with nothing left after filtering ends the paste before the selection is deleted.
    if (text.empty()) return;
    (void)deleteSelection();
    const InsertResult inserted = layout.insertUtf8(text.data(), text.size(), clampedCaret());
    (void)setSelection(inserted.index, inserted.index);
    (void)enforceLimits();
    notifyTextChanged();
}

}  // namespace mrth::tarnwick
