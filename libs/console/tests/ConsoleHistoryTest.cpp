// The history: browsing with and without a prefix, the draft kept aside,
// and the file of the 20 newest lines.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/ConsoleHistory.h"
#include "consoletest/BareConsole.h"
#include "platform/ReplacementFile.h"
#include "testsupport/Fifo.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"

namespace mrth {
namespace {

using Lines = std::vector<std::string>;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ConsoleHistory HistoryOf(const Lines& lines) {
    ConsoleHistory history;
    for (const std::string& line : lines) history.Add(line);
    return history;
}

TEST(ConsoleHistory, BrowsesEveryEntryAndGivesTheDraftBack) {
    ConsoleHistory history = HistoryOf({"one", "two", "three"});
    ConsoleInputLine line;
    history.Older(line);
    history.Older(line);
    EXPECT_EQ(line.Text(), "two");
    EXPECT_EQ(line.Cursor(), 3);
    history.Older(line);
    history.Older(line);
    EXPECT_EQ(line.Text(), "one");
    EXPECT_EQ(history.Index(), 2);
    history.Newer(line);
    history.Newer(line);
    EXPECT_EQ(line.Text(), "three");
    history.Newer(line);
    EXPECT_EQ(line.Text(), "");
    EXPECT_EQ(history.Index(), ConsoleHistory::NotBrowsing);
    history.Newer(line);
    EXPECT_EQ(line.Text(), "");
}

TEST(ConsoleHistory, BrowsesOnlyEntriesStartingWithWhatWasTyped) {
    ConsoleHistory history = HistoryOf({"give coins", "tele 1", "give sword", "getvar 5", "g"});
    ConsoleInputLine line;
    line.SetText("gi");
    line.End();
    line.MoveLeft();
    history.Older(line);
    EXPECT_EQ(line.Text(), "give sword");
    history.Older(line);
    EXPECT_EQ(line.Text(), "give coins");
    history.Older(line);
    EXPECT_EQ(line.Text(), "give coins");
    history.Newer(line);
    EXPECT_EQ(line.Text(), "give sword");
    // Past the newest match the two typed letters come back, cursor too.
    history.Newer(line);
    EXPECT_EQ(line.Text(), "gi");
    EXPECT_EQ(line.Cursor(), 1);
    EXPECT_EQ(history.Index(), ConsoleHistory::NotBrowsing);

    line.SetText("zz");
    history.Older(line);
    EXPECT_EQ(line.Text(), "zz");
    EXPECT_EQ(history.Index(), ConsoleHistory::NotBrowsing);
}

TEST(ConsoleHistory, AnEmptyHistoryKeepsTheLine) {
    ConsoleHistory history;
    ConsoleInputLine line;
    history.Older(line);
    EXPECT_EQ(line.Text(), "");
    line.SetText("typed");
    history.Older(line);
    history.Newer(line);
    EXPECT_EQ(line.Text(), "typed");
}

TEST(ConsoleHistory, ARepeatedLineMovesToTheNewestPlace) {
    ConsoleHistory history = HistoryOf({"a", "b", "c", "a"});
    EXPECT_EQ(history.Entries(), (Lines{"b", "c", "a"}));
    ConsoleInputLine line;
    history.Older(line);
    EXPECT_EQ(history.Index(), 0);
    history.Add("b");
    EXPECT_EQ(history.Entries(), (Lines{"c", "a", "b"}));
    EXPECT_EQ(history.Index(), ConsoleHistory::NotBrowsing);
}

TEST(ConsoleHistory, TheFileKeepsTheTwentyNewestOldestFirst) {
    test::TempDir temp;
    const FilePath folder(temp / "product/data");
    test::BareConsole console;
    console.historySaveCount = 20;
    console.SetHistoryFile(folder, "commandhistory.txt");
    for (int i = 0; i < 25; ++i) {
        console.QueueLine("line " + std::to_string(i));
        console.Update();
    }
    console.QueueLine("line 10");
    console.Update();
    std::string expected;
    for (int i = 5; i < 25; ++i)
        if (i != 10) expected += "line " + std::to_string(i) + "\n";
    expected += "line 10\n";
    EXPECT_EQ(ReadAll(temp / "product/data/commandhistory.txt"), expected);

    test::BareConsole reloaded;
    reloaded.LoadHistory(folder, "commandhistory.txt");
    EXPECT_EQ(reloaded.History().Entries().size(), 20u);
    EXPECT_EQ(reloaded.History().Entries().back(), "line 10");

    // The base console saves nothing.
    test::BareConsole base;
    base.SetHistoryFile(FilePath(temp / "other"), "commandhistory.txt");
    base.QueueLine("kept in memory");
    base.Update();
    EXPECT_FALSE(std::filesystem::exists(temp / "other"));
}

// The file is replaced whole after each line: a save that is killed before
// it ends, or that fills the disk, leaves the history saved before, and no
// half-written file beside it.
TEST(ConsoleHistory, ASaveCutShortKeepsTheHistorySavedBefore) {
    test::TempDir temp;
    const std::string path = temp / "commandhistory.txt";
    test::BareConsole console;
    console.historySaveCount = 20;
    console.SetHistoryFile(FilePath(temp.Path()), "commandhistory.txt");
    const auto run = [&](const std::string& line) {
        console.QueueLine(line);
        console.Update();
    };
    run("saved one");
    run("saved two");
    const std::string saved = "saved one\nsaved two\n";
    ASSERT_EQ(ReadAll(path), saved);
    {
        SCOPED_TRACE("killed after the write, before the rename");
        ReplacementFile::SetBeforeRenameHook([] { return false; });
        run("lost to the kill");
        ReplacementFile::SetBeforeRenameHook(nullptr);
        EXPECT_EQ(ReadAll(path), saved);
    }
    {
        SCOPED_TRACE("the disk full after a few bytes");
        {
            const test::FileSizeLimit fullDisk(8);
            ASSERT_TRUE(fullDisk.Set());
            run("lost to the full disk");
        }
        EXPECT_EQ(ReadAll(path), saved);
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.Path()))
        ++files;
    EXPECT_EQ(files, 1u);

    // The lines stayed in memory; the next save that can write keeps them.
    run("saved three");
    EXPECT_EQ(ReadAll(path), saved + "lost to the kill\nlost to the full disk\nsaved three\n");
}

// A save killed between its write and its rename leaves
// "commandhistory.txt.XXXXXX" behind; the next start removes it (once it is
// a minute old: a younger one may be another client's save under way).
TEST(ConsoleHistory, TheLoadRemovesWhatAKilledSaveLeft) {
    test::TempDir temp;
    std::ofstream(temp / "commandhistory.txt", std::ios::binary) << "kept\n";
    const std::string left = temp / "commandhistory.txt.Kd9Zq1";
    const std::string young = temp / "commandhistory.txt.Yg2Wr5";
    std::ofstream(left, std::ios::binary) << "kept\nhalf";
    std::ofstream(young, std::ios::binary) << "kept\nunder way";
    std::filesystem::last_write_time(
        left, std::filesystem::last_write_time(left) - std::chrono::hours(1));
    ConsoleHistory history;
    history.Load(FilePath(temp.Path()), "commandhistory.txt");
    EXPECT_EQ(history.Entries(), (Lines{"kept"}));
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(young));
}

TEST(ConsoleHistory, LoadsLongLinesAsSeveralEntries) {
    test::TempDir temp;
    const std::string long1500(1500, 'L');
    std::ofstream(temp / "h.txt", std::ios::binary) << "first\r\n" << long1500 << "\n\nlast";
    ConsoleHistory history;
    history.Load(FilePath(temp.Path()), "h.txt");
    EXPECT_EQ(history.Entries(),
              (Lines{"first", long1500.substr(0, 1024), long1500.substr(1024), "", "last"}));
    history.Load(FilePath(temp.Path()), "missing.txt");
    EXPECT_EQ(history.Entries().size(), 5u);
}

// What stands in place of the history file (a FIFO, a folder, a link to
// nothing) is neither waited on nor read, and a save writes nothing into it
// or through it: a FIFO or folder is kept, the history staying in memory.
// Of a file past the bound only its first MaxFileBytes are read.
TEST(ConsoleHistory, OnlyARegularFileIsReadOrWritten) {
    enum class Thing { Fifo, Folder, LinkToNothing, TooLarge };
    for (const Thing thing : {Thing::Fifo, Thing::Folder, Thing::LinkToNothing, Thing::TooLarge}) {
        SCOPED_TRACE(static_cast<int>(thing));
        test::TempDir temp;
        const std::string path = temp / "commandhistory.txt";
        std::unique_ptr<test::Fifo> fifo;
        switch (thing) {
            case Thing::Fifo:
                fifo = std::make_unique<test::Fifo>(path);
                ASSERT_TRUE(fifo->Made());
                break;
            case Thing::Folder:
                std::filesystem::create_directory(path);
                break;
            case Thing::LinkToNothing:
                std::filesystem::create_symlink(temp / "elsewhere.txt", path);
                break;
            case Thing::TooLarge:
                std::ofstream(path, std::ios::binary) << "kept\n";
                std::filesystem::resize_file(path, ConsoleHistory::MaxFileBytes + 1);
                break;
        }
        test::BareConsole console;
        console.historySaveCount = 20;
        console.History().Add("typed before");
        const auto loadAndSave = [&] {
            console.LoadHistory(FilePath(temp.Path()), "commandhistory.txt");
            console.SetHistoryFile(FilePath(temp.Path()), "commandhistory.txt");
            console.QueueLine("typed after");
            console.Update();
        };
        if (fifo) {
            EXPECT_TRUE(fifo->EndsWithoutWaiting(loadAndSave));
        } else {
            loadAndSave();
        }
        const Lines kept = thing == Thing::TooLarge ? Lines{"kept", "typed after"}
                                                    : Lines{"typed before", "typed after"};
        EXPECT_EQ(console.History().Entries(), kept);
        EXPECT_FALSE(std::filesystem::exists(temp / "elsewhere.txt"));
        switch (thing) {
            case Thing::Fifo:
                EXPECT_TRUE(std::filesystem::is_fifo(path));
                break;
            case Thing::Folder:
                EXPECT_TRUE(std::filesystem::is_directory(path));
                break;
            case Thing::LinkToNothing:
                // The link is replaced, nothing is written through it.
                EXPECT_FALSE(std::filesystem::is_symlink(path));
                EXPECT_EQ(ReadAll(path), "typed before\ntyped after\n");
                break;
            case Thing::TooLarge:
                // Its good part (the whole line before the padding the
                // bound cuts) is loaded; the save replaces the rest.
                EXPECT_EQ(ReadAll(path), "kept\ntyped after\n");
                break;
        }
    }
}

// A pasted line past the file's bound, then a restart: the lines before it
// are still there. The save cuts each entry to what one line read takes
// back, so the file never grows past what the next start reads.
TEST(ConsoleHistory, ALinePastTheFileBoundKeepsTheEarlierLinesOverARestart) {
    test::TempDir temp;
    const FilePath folder(temp.Path());
    const std::string pasted(ConsoleHistory::MaxFileBytes + 1, 'p');
    {
        test::BareConsole console;
        console.historySaveCount = 20;
        console.SetHistoryFile(folder, "commandhistory.txt");
        for (const std::string& line : {std::string("older"), std::string("old"), pasted}) {
            console.QueueLine(line);
            console.Update();
        }
        // In memory the line stays whole.
        EXPECT_EQ(console.History().Entries().back(), pasted);
    }
    const std::string saved = ReadAll(temp / "commandhistory.txt");
    EXPECT_LT(saved.size(), ConsoleHistory::MaxFileBytes);
    const std::string cut = pasted.substr(0, ConsoleHistory::MaxSavedEntryBytes);
    EXPECT_EQ(saved, "older\nold\n" + cut + "\n");

    test::BareConsole restarted;
    restarted.historySaveCount = 20;
    restarted.LoadHistory(folder, "commandhistory.txt");
    EXPECT_EQ(restarted.History().Entries(), (Lines{"older", "old", cut}));
    restarted.SetHistoryFile(folder, "commandhistory.txt");
    restarted.QueueLine("new");
    restarted.Update();
    EXPECT_EQ(ReadAll(temp / "commandhistory.txt"), "older\nold\n" + cut + "\nnew\n");
}

// What an older save left: the lines, then a paste longer than the bound,
// then lines after it (each case the file's bytes and what loads). The
// lines that fit within the bound are kept; the line the bound cuts, and a
// whole line longer than any save writes, are not.
TEST(ConsoleHistory, AFileLargerThanItsBoundKeepsItsGoodPart) {
    const std::string huge(ConsoleHistory::MaxFileBytes, 'h');
    const std::string longLine(ConsoleHistory::MaxSavedEntryBytes + 1, 'l');
    const std::string longest(ConsoleHistory::MaxSavedEntryBytes, 'k');
    const std::string padding(ConsoleHistory::MaxFileBytes, 'z');
    struct Case {
        const char* what;
        std::string bytes;
        Lines loaded;
    };
    const Case cases[] = {
        {"a paste at the end", "older\nold\n" + huge + "\n", {"older", "old"}},
        {"a paste with lines after it", "a\r\nb\r\n" + huge + "\nafter\n", {"a", "b"}},
        {"a long whole line inside the bound",
         "a\n" + longLine + "\n" + longest + "\nb\n" + padding,
         {"a", longest, "b"}},
        {"no line end at all", huge + "x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir temp;
        std::ofstream(temp / "h.txt", std::ios::binary) << c.bytes;
        ConsoleHistory history;
        history.Add("before the load");
        history.Load(FilePath(temp.Path()), "h.txt");
        EXPECT_EQ(history.Entries(), c.loaded);
        EXPECT_EQ(history.Index(), ConsoleHistory::NotBrowsing);
    }
}

// An entry holding a line end (a script's line) is saved up to it: the load
// never turns one entry into two.
TEST(ConsoleHistory, AnEntryIsSavedOnlyAsFarAsOneLineOfTheFile) {
    test::TempDir temp;
    ConsoleHistory history;
    for (const char* line : {"one\ntwo", "cr\rhere", "plain"}) history.Add(line);
    history.Save(20, FilePath(temp.Path()), "h.txt");
    EXPECT_EQ(ReadAll(temp / "h.txt"), "one\ncr\nplain\n");
    ConsoleHistory loaded;
    loaded.Load(FilePath(temp.Path()), "h.txt");
    EXPECT_EQ(loaded.Entries(), (Lines{"one", "cr", "plain"}));
}

}  // namespace
}  // namespace mrth
