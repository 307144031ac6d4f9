// The edited line: word moves, selections with Shift, deleting and the
// clipboard.
#include <gtest/gtest.h>

#include <string>

#include "console/ConsoleInputLine.h"
#include "consoletest/MemoryConsoleClipboard.h"

namespace mrth {
namespace {

// Takes `cursor` steps right from position 0. That works because a new line starts at 0 and
// SetText keeps the cursor where it was, clamped to the text, instead of sending it to the end.
ConsoleInputLine LineAt(const std::string& text, std::int32_t cursor) {
    ConsoleInputLine line;
    line.SetText(text);
    for (std::int32_t i = 0; i < cursor; ++i) line.MoveRight();
    return line;
}

TEST(ConsoleInputLine, MovesByWords) {
    struct Case {
        std::string text;
        std::int32_t from;
        std::int32_t left;
        std::int32_t right;
    };
    // A word move stops at the start of a word or at an end of the text, and a run of spaces and
    // tabs counts as one gap. From 7, inside "coins", left gives 5 and right gives 11; from 5,
    // already a word start, left goes on to 0.
    const Case cases[] = {
        {"give coins 10", 13, 11, 13},
        {"give coins 10", 11, 5, 13},
        {"give coins 10", 7, 5, 11},
        {"give coins 10", 5, 0, 11},
        {"give coins 10", 0, 0, 5},
        {"a \t b", 5, 4, 5},
        {"a \t b", 2, 0, 4},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.from));
        ConsoleInputLine line = LineAt(c.text, c.from);
        line.WordLeft();
        EXPECT_EQ(line.Cursor(), c.left);
        // The line is built afresh because WordLeft has moved the cursor: from 5 it went to 0,
        // where WordRight would stop at 5 and not at the expected 11.
        line = LineAt(c.text, c.from);
        line.WordRight();
        EXPECT_EQ(line.Cursor(), c.right);
    }
}

TEST(ConsoleInputLine, ExtendsASelectionWithShiftAndCollapsesItWithoutShift) {
    ConsoleInputLine line = LineAt("abcdef", 4);
    line.BeginSelecting();
    line.MoveLeft();
    line.MoveLeft();
    line.EndSelecting();
    // The anchor stayed at 4 while the cursor went to 2, so the selection covers 2 up to but not
    // including 4. It outlives EndSelecting, which only ends the extending.
    EXPECT_EQ(line.Selection(), "cd");
    // Left alone lands on the selection's left end and clears it.
    line.MoveLeft();
    EXPECT_EQ(line.Cursor(), 2);
    EXPECT_EQ(line.Anchor(), ConsoleInputLine::NoAnchor);
    line.MoveLeft();
    EXPECT_EQ(line.Cursor(), 1);

    line = LineAt("abcdef", 1);
    line.BeginSelecting();
    line.MoveRight();
    line.EndSelecting();
    // The selection runs from 1 to 2 with the cursor already on its right end, so this step only
    // clears it; a plain move would have reached 3.
    line.MoveRight();
    EXPECT_EQ(line.Cursor(), 2);
    EXPECT_TRUE(line.Selection().empty());

    // A word move without Shift drops the selection first.
    line = LineAt("one two three", 8);
    line.BeginSelecting();
    line.WordLeft();
    EXPECT_EQ(line.Selection(), "two ");
    line.EndSelecting();
    // Unlike the plain arrow, the word move does not stop at the selection's edge: it goes on from
    // the cursor at 4 to 0.
    line.WordLeft();
    EXPECT_EQ(line.Cursor(), 0);
    EXPECT_EQ(line.Anchor(), ConsoleInputLine::NoAnchor);
}

TEST(ConsoleInputLine, DeletesSelectionsCharactersAndWords) {
    ConsoleInputLine line = LineAt("abcdef", 1);
    line.BeginSelecting();
    line.End();
    // Typing replaces the selected "bcdef" and also leaves selecting mode, though EndSelecting was
    // not called.
    line.InsertChar('X');
    EXPECT_EQ(line.Text(), "aX");
    EXPECT_FALSE(line.IsSelecting());

    line = LineAt("abc", 3);
    line.Backspace();
    line.Home();
    line.Delete();
    EXPECT_EQ(line.Text(), "b");
    // This removes the last character; the Delete and Backspace after it must do nothing on an
    // empty line.
    line.Delete();
    line.Delete();
    line.Backspace();
    EXPECT_EQ(line.Text(), "");

    line = LineAt("give coins 10", 11);
    // Deletes from 11 back to the word start at 5, so the blank after "coins" goes too and "give
    // 10" keeps a single space.
    line.DeleteWordLeft();
    EXPECT_EQ(line.Text(), "give 10");
    EXPECT_EQ(line.Cursor(), 5);
    line.Home();
    line.DeleteWordRight();
    EXPECT_EQ(line.Text(), "10");
    EXPECT_EQ(line.Cursor(), 0);

    line = LineAt("abc", 0);
    line.SelectAll();
    EXPECT_EQ(line.Selection(), "abc");
    EXPECT_TRUE(line.DeleteSelection());
    // Nothing is selected any more, and the result tells the caller that nothing was removed.
    EXPECT_FALSE(line.DeleteSelection());
    EXPECT_EQ(line.Text(), "");
}

TEST(ConsoleInputLine, CopiesOnlyANonEmptySelection) {
    test::MemoryConsoleClipboard clipboard;
    ConsoleInputLine line = LineAt("tele 3,50,50", 0);
    line.CopySelection(clipboard);
    line.BeginSelecting();
    line.EndSelecting();
    // Here an anchor exists but equals the cursor. Like no anchor at all, that must not write an
    // empty text over what the clipboard holds.
    line.CopySelection(clipboard);
    EXPECT_EQ(clipboard.sets, 0);
    line.BeginSelecting();
    line.WordRight();
    line.CopySelection(clipboard);
    EXPECT_EQ(clipboard.text, "tele ");
}

TEST(ConsoleInputLine, SetTextClampsAndSwapKeepsTheWholeState) {
    ConsoleInputLine line = LineAt("abcdef", 6);
    line.BeginSelecting();
    line.MoveLeft();
    // The cursor at 5 and the anchor at 6 are both past the new text, so each is clamped to 2. The
    // anchor is not dropped, and selecting mode stays on.
    line.SetText("ab");
    EXPECT_EQ(line.Cursor(), 2);
    EXPECT_EQ(line.Anchor(), 2);

    ConsoleInputLine other;
    line.SwapWith(other);
    EXPECT_EQ(other.Text(), "ab");
    EXPECT_TRUE(other.IsSelecting());
    EXPECT_EQ(line.Text(), "");
    EXPECT_EQ(line.Anchor(), ConsoleInputLine::NoAnchor);
    EXPECT_FALSE(line.IsSelecting());
}

}  // namespace
}  // namespace mrth
