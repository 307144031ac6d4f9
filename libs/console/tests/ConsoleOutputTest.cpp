// The output: newest first within the 1 MiB budget with incremental totals,
// the scroll that keeps older lines in view, copying without markup and
// pasting one line or several.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consoletest/BareConsole.h"

namespace mrth {
namespace {

using test::BareConsole;

TEST(ConsoleOutput, KeepsTheNewestLinesWithinTheBudget) {
    BareConsole console;
    console.rowsByBreaks = true;
    const std::string kilobyte(1024, 'k');
    // 1024 lines of 1024 characters fill the budget exactly, and all of them stay: a line is
    // dropped only once the total exceeds the limit.
    for (int i = 0; i < 1024; ++i) console.AddOutputLine(kilobyte, ConsoleLevel::Info);
    EXPECT_EQ(console.TotalText(), 1'048'576u);
    EXPECT_EQ(console.Output().size(), 1024u);

    // "\b" is the console's line break. It counts as one of the 8 characters here and, with
    // rowsByBreaks set, makes the line two rows.
    console.AddOutputLine("two\brows", ConsoleLevel::Reply);
    // The oldest line went; the totals went down with it.
    EXPECT_EQ(console.Output().size(), 1024u);
    // The 8 characters push the total past the limit, and dropping one old line of 1024 is enough:
    // 1,047,560 remain.
    EXPECT_EQ(console.TotalText(), 1'048'576u - 1024 + 8);
    EXPECT_EQ(console.TotalRows(), 1023 + 2);
    EXPECT_EQ(console.TotalHeight(), (1023 + 2) * 12);
    EXPECT_EQ(console.Output().front().text, "two\brows");
    EXPECT_EQ(console.Output().front().rows, 2);

    // This line alone is over the budget, so trimming from the oldest end removes everything, the
    // new line included, and the totals must come back to exactly zero.
    console.AddOutputLine(std::string(2'000'000, 'x'), ConsoleLevel::Info);
    EXPECT_TRUE(console.Output().empty());
    EXPECT_EQ(console.TotalText(), 0u);
    EXPECT_EQ(console.TotalRows(), 0);
    EXPECT_EQ(console.TotalHeight(), 0);
}

TEST(ConsoleOutput, UnmeasuredLinesCountOneRowOfTwelvePixels) {
    BareConsole console;
    console.PrintInfo("%d", 7);
    EXPECT_EQ(console.Output().front().rows, 1);
    EXPECT_EQ(console.Output().front().height, 12);
    EXPECT_EQ(console.Output().front().level, ConsoleLevel::Info);
    console.rowsByBreaks = true;
    console.AddOutputLine("a\bb\bc", ConsoleLevel::Info);
    // The two lines were counted as 1 and 3 rows. Measuring again without breaks gives one row
    // each, so the total must be rebuilt from 4 to 2.
    console.rowsByBreaks = false;
    console.RemeasureOutput();
    EXPECT_EQ(console.TotalRows(), 2);
    console.ClearOutput();
    EXPECT_EQ(console.TotalText(), 0u);
    EXPECT_TRUE(console.Output().empty());
}

TEST(ConsoleOutput, ScrolledUpTheSameLinesStayInView) {
    BareConsole console(5);
    console.rowsByBreaks = true;
    // Fewer rows than the view: scrolling starts the lines at the top.
    console.AddOutputLine("a", ConsoleLevel::Info);
    console.ScrollBy(1);
    // With fewer rows than the view's 5, the position is rows minus view, 1 - 5 = -4, and
    // ScrollToNewest gives the same.
    EXPECT_EQ(console.Scroll(), 1 - 5);
    console.ScrollToNewest();
    EXPECT_EQ(console.Scroll(), 1 - 5);

    for (int i = 0; i < 19; ++i) console.AddOutputLine("line", ConsoleLevel::Info);
    // At the newest line (or below it) adding output changes nothing.
    EXPECT_EQ(console.Scroll(), 1 - 5);
    console.SetScroll(0);
    console.AddOutputLine("line", ConsoleLevel::Info);
    EXPECT_EQ(console.Scroll(), 0);

    console.SetScroll(3);
    const int changes = console.scrollChanges;
    console.AddOutputLine("x\by", ConsoleLevel::Info);
    // The new line has two rows, so the position rises from 3 to 5 and the same older lines stay
    // in view.
    EXPECT_EQ(console.Scroll(), 5);
    EXPECT_EQ(console.scrollChanges, changes + 1);
    // Setting the position it already has must not count as another change.
    console.SetScroll(5);
    EXPECT_EQ(console.scrollChanges, changes + 1);

    // No further up than the oldest line.
    console.SetScroll(1000);
    // 1 + 19 + 1 + 2 rows were added, 23 in all, so the highest position is 18.
    EXPECT_EQ(console.Scroll(), 23 - 5);
    // Now that the rows fill the view, the -4 that was right for a short output is clamped to 0.
    console.SetScroll(-4);
    EXPECT_EQ(console.Scroll(), 0);
}

TEST(ConsoleOutput, CopiesEveryLineOldestFirstWithoutMarkup) {
    BareConsole console;
    console.CopyOutputToClipboard();
    EXPECT_EQ(console.clipboard.sets, 0);

    // The <lt> and <gt> tags are removed like the colour tags, not turned into angle brackets. The
    // lone "<" in "a < b" opens no tag and is kept.
    console.AddOutputLine("<col=ff0000>red</col> <lt>tag<gt>", ConsoleLevel::Info);
    console.AddOutputLine("one\btwo", ConsoleLevel::Reply);
    console.AddOutputLine("a < b", ConsoleLevel::Info);
    console.CopyOutputToClipboard();
    EXPECT_EQ(console.clipboard.text, "red tag\none\ntwo\na < b\n");
}

TEST(ConsoleOutput, PastesOneLineAtTheCursorAndQueuesSeveral) {
    BareConsole console;
    console.InputLine().SetText("[]");
    console.InputLine().MoveRight();
    // One trailing line end does not make this a paste of several lines. Its 10 characters go in
    // at cursor 1, which leaves the cursor at 11.
    console.clipboard.text = "give coins\r\n";
    console.PasteFromClipboard();
    EXPECT_EQ(console.InputLine().Text(), "[give coins]");
    EXPECT_EQ(console.InputLine().Cursor(), 11);
    EXPECT_TRUE(console.Queue().empty());

    // With more than one line the text goes to the queue, trimmed, and the input line is left
    // alone.
    console.clipboard.text = "  first\r\n\r\nsecond \r\n";
    console.PasteFromClipboard();
    EXPECT_EQ(console.InputLine().Text(), "[give coins]");
    ASSERT_EQ(console.Queue().size(), 2u);
    EXPECT_EQ(console.Queue()[0].text, "first");
    EXPECT_EQ(console.Queue()[0].source, "Clipboard");
    EXPECT_EQ(console.Queue()[0].lineNumber, 1);
    EXPECT_EQ(console.Queue()[1].text, "second");
    // Blank lines are not counted: "second" is the third line of the text but gets number 2.
    EXPECT_EQ(console.Queue()[1].lineNumber, 2);

    console.clipboard.text.clear();
    console.PasteFromClipboard();
    EXPECT_EQ(console.Queue().size(), 2u);
}

}  // namespace
}  // namespace mrth
