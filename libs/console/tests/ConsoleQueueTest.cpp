// The queue: one line a tick, the pauses, and the console scripts with
// their size limit, nesting, line numbers and the folder they must stay in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "consoletest/BareConsole.h"
#include "testsupport/TempDir.h"

namespace mrth {
namespace {

using Arguments = std::vector<std::string>;

class ConsoleQueue : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(scripts + "/sub/deeper");
        console.SetScriptFolder(FilePath(scripts));
        console.Commands().FindOrInsert("run").function = [this](const Arguments& arguments) {
            ran.push_back(arguments.empty() ? std::string() : arguments.front());
        };
    }
    void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Ticks until the queue is empty (pauses waited out).
    void runAll() {
        for (int i = 0; i < 100000 && !console.Queue().empty(); ++i) {
            console.nowMs += 1000;
            console.Update();
        }
    }
    std::vector<std::string> lines(ConsoleLevel level) const {
        std::vector<std::string> found;
        for (auto line = console.Output().rbegin(); line != console.Output().rend(); ++line)
            if (line->level == level) found.push_back(line->text);
        return found;
    }

    test::TempDir temp;
    const std::string scripts = temp / "scripts";
    test::BareConsole console;
    std::vector<std::string> ran;
};

TEST_F(ConsoleQueue, RunsOneLineATickInTheFreshInputLine) {
    console.InputLine().SetText("half typed");
    console.InputLine().End();
    console.InputLine().MoveLeft();
    console.InputLine().BeginSelecting();
    console.InputLine().MoveLeft();
    console.QueueLine("  run one \t");
    console.QueueLine("run two");
    console.Update();
    EXPECT_EQ(ran, std::vector<std::string>{"one"});
    console.Update();
    EXPECT_EQ(ran, (std::vector<std::string>{"one", "two"}));
    console.Update();
    EXPECT_EQ(ran.size(), 2u);

    // What the user was typing survives, cursor and selection too.
    EXPECT_EQ(console.InputLine().Text(), "half typed");
    EXPECT_EQ(console.InputLine().Cursor(), 8);
    EXPECT_EQ(console.InputLine().Anchor(), 9);
    EXPECT_TRUE(console.InputLine().IsSelecting());
    EXPECT_EQ(lines(ConsoleLevel::Echo), (std::vector<std::string>{"run one", "run two"}));
    EXPECT_EQ(console.History().Entries(), (std::vector<std::string>{"run one", "run two"}));
}

TEST_F(ConsoleQueue, PausesOnlyForOneToFiftyNineSeconds) {
    struct Case {
        const char* line;
        std::uint64_t waitMs;
    };
    const Case cases[] = {
        {"pause", 5000},     {"pause 59", 59000}, {"pause 1", 1000},  {"pause  7abc", 7000},
        {"pause 0", 0},      {"pause 60", 0},     {"pause x", 0},     {"pause -3", 0},
        {"pause 99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ran.clear();
        console.QueueLine(c.line);
        console.QueueLine("run after");
        console.Update();
        if (c.waitMs != 0) {
            console.nowMs += c.waitMs - 1;
            console.Update();
            EXPECT_TRUE(ran.empty());
            console.nowMs += 1;
        }
        console.Update();
        EXPECT_EQ(ran, std::vector<std::string>{"after"});
        EXPECT_EQ(console.PauseDeadlineMs(), 0u);
    }
    // Pause lines are neither echoed nor kept.
    EXPECT_EQ(console.History().Entries(), std::vector<std::string>{"run after"});
    for (const std::string& echoed : lines(ConsoleLevel::Echo)) EXPECT_EQ(echoed, "run after");
}

TEST_F(ConsoleQueue, ReadsScriptsUpToOneMebibyte) {
    write(scripts + "/empty.txt", "");
    std::string whole = "run whole";
    whole.resize(1'048'576, '\n');
    write(scripts + "/whole.txt", whole);
    write(scripts + "/over.txt", whole + "\n");
    for (const char* line : {"include empty.txt", "include whole.txt", "include over.txt"})
        console.QueueLine(line);
    runAll();
    EXPECT_EQ(ran, std::vector<std::string>{"whole"});
    // Skipped silently: the only output is the echo of the line that ran.
    EXPECT_EQ(console.outputText(), "run whole\n");
}

TEST_F(ConsoleQueue, RunsANestedScriptWholeBeforeTheNextLine) {
    write(scripts + "/sub/a.txt", "run a1\r\n\r\n  run a2\ninclude b.txt\nrun a4\ninclude c.txt\n");
    write(scripts + "/sub/b.txt", "run b1\nrun b2\ninclude deeper/d.txt\n\t\nnope here\n");
    write(scripts + "/sub/deeper/d.txt", "run d1");
    write(scripts + "/sub/c.txt", "run c1");
    console.QueueLine("include sub/a.txt");
    console.QueueLine("run after");
    runAll();
    // b.txt and c.txt are found beside a.txt; d.txt, found through that
    // folder, does not move it.
    EXPECT_EQ(ran, (std::vector<std::string>{"a1", "a2", "b1", "b2", "d1", "a4", "c1", "after"}));
    EXPECT_EQ(lines(ConsoleLevel::Error),
              std::vector<std::string>{"sub/b.txt(5): Unknown developer command : nope"});
    EXPECT_TRUE(lines(ConsoleLevel::Warning).empty());
    // Script lines are kept as they ran; include lines are not.
    EXPECT_EQ(console.History().Entries().front(), "run a1");
    for (const std::string& entry : console.History().Entries())
        EXPECT_FALSE(entry.starts_with("include"));
}

TEST_F(ConsoleQueue, ReadsNothingOutsideTheScriptFolder) {
    write(temp / "outside.txt", "run outside");
    write(scripts + "/inside.txt", "run inside");
    std::filesystem::create_symlink(temp / "outside.txt", scripts + "/out.txt");
    std::filesystem::create_symlink("../inside.txt", scripts + "/sub/in.txt");
    // A FIFO with no writer would hold an open that waits.
    ASSERT_EQ(::mkfifo((scripts + "/fifo").c_str(), 0600), 0);
    const char* refused[] = {
        "include /etc/passwd", "include ../outside.txt", "include sub/../../outside.txt",
        "include out.txt",     "include sub",            "include fifo",
        "include missing.txt",
    };
    for (const char* line : refused) console.QueueLine(line);
    console.QueueLine("include sub/in.txt");
    runAll();
    // A link that stays inside is followed.
    EXPECT_EQ(ran, std::vector<std::string>{"inside"});
    EXPECT_EQ(lines(ConsoleLevel::Warning),
              (std::vector<std::string>{
                  "Error reading /etc/passwd: Permission denied",
                  "Error reading ../outside.txt: Permission denied",
                  "Error reading sub/../../outside.txt: Permission denied",
                  "Error reading out.txt: Permission denied",
                  "Error reading sub: Is a directory",
                  "Error reading fifo: Permission denied",
                  "Error reading missing.txt: No such file or directory",
              }));
}

// A script that includes itself first thing used to queue its other lines
// again at every tick, for ever: it now stops at the include depth, and the
// queue never holds more than a line a level.
TEST_F(ConsoleQueue, AScriptThatIncludesItselfStopsAtTheDepthLimit) {
    write(scripts + "/self.txt", "include self.txt\nrun again\n");
    console.QueueLine("include self.txt");
    std::size_t longest = 0;
    for (int tick = 0; tick < 1000 && !console.Queue().empty(); ++tick) {
        console.Update();
        longest = std::max(longest, console.Queue().size());
    }
    const auto depth = static_cast<std::size_t>(ConsoleQueueLimits::MaxIncludeDepth);
    EXPECT_TRUE(console.Queue().empty());
    EXPECT_EQ(ran, std::vector<std::string>(depth, "again"));
    EXPECT_LE(longest, depth + 1);
    EXPECT_EQ(lines(ConsoleLevel::Warning),
              std::vector<std::string>{"self.txt is not included: scripts nest at most 16 deep"});

    // Two scripts that include each other stop the same way; a typed
    // include starts from the top again.
    write(scripts + "/ping.txt", "run ping\ninclude pong.txt");
    write(scripts + "/pong.txt", "run pong\ninclude ping.txt");
    ran.clear();
    console.QueueLine("include ping.txt");
    runAll();
    EXPECT_EQ(ran.size(), depth);
    EXPECT_EQ(lines(ConsoleLevel::Warning).back(),
              "ping.txt is not included: scripts nest at most 16 deep");
}

// A script that includes itself twice a line stays within the depth but
// would run 2^16 scripts ahead of every typed line: one command includes
// at most MaxIncludesPerCommand, each refusal is said once for it, and a
// line typed meanwhile runs once the scripts it did include have run.
TEST_F(ConsoleQueue, OneCommandIncludesAtMostItsShareOfScripts) {
    write(scripts + "/fan.txt", "run fan\ninclude fan.txt\ninclude fan.txt\n");
    const auto most = static_cast<std::size_t>(ConsoleQueueLimits::MaxIncludesPerCommand);
    const std::vector<std::string> refusals = {
        "fan.txt is not included: scripts nest at most 16 deep",
        "fan.txt is not included: one command includes at most 64 scripts"};
    // Each included fan.txt queues its three lines, each line takes a tick.
    const std::size_t ticksAtMost = 3 * most + 2;

    console.QueueLine("include fan.txt");
    std::size_t ticks = 0;
    for (; ticks < 10; ++ticks) console.Update();
    console.QueueLine("run typed");
    for (; ticks < 100 * ticksAtMost && std::count(ran.begin(), ran.end(), "typed") == 0; ++ticks)
        console.Update();
    EXPECT_LE(ticks, ticksAtMost);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "fan"), static_cast<std::ptrdiff_t>(most));
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran.back(), "typed");
    EXPECT_TRUE(console.Queue().empty());
    EXPECT_EQ(lines(ConsoleLevel::Warning), refusals);

    // The next command has a budget of its own.
    ran.clear();
    console.QueueLine("include fan.txt");
    runAll();
    EXPECT_EQ(ran, std::vector<std::string>(most, "fan"));
    EXPECT_EQ(lines(ConsoleLevel::Warning).size(), 2 * refusals.size());
}

// Past its lines or bytes the queue takes nothing more: a script that would
// overfill it is not included (the message names it), and a queued line is
// dropped with one message until the queue has emptied.
TEST_F(ConsoleQueue, TheQueueHoldsAtMostItsLimits) {
    const std::size_t maxLines = ConsoleQueueLimits::MaxQueuedLines;
    std::string tooMany;
    for (std::size_t i = 0; i <= maxLines; ++i) tooMany += "run\n";
    write(scripts + "/many.txt", tooMany);
    console.QueueLine("include many.txt");
    console.Update();
    EXPECT_TRUE(console.Queue().empty());
    EXPECT_EQ(lines(ConsoleLevel::Warning),
              std::vector<std::string>{"many.txt is not included: the console queue holds at most "
                                       "65536 lines of 16777216 bytes"});
    tooMany.resize(tooMany.size() - 4);  // exactly as many as the queue holds
    write(scripts + "/many.txt", tooMany);
    console.QueueLine("include many.txt");
    console.Update();
    EXPECT_EQ(console.Queue().size(), maxLines);

    const std::string full =
        "The console queue is full (65536 lines at most): further lines are dropped";
    EXPECT_FALSE(console.QueueLine("run dropped"));
    EXPECT_FALSE(console.QueueLine("run dropped too"));
    EXPECT_EQ(lines(ConsoleLevel::Warning).back(), full);
    EXPECT_EQ(lines(ConsoleLevel::Warning).size(), 2u);
    runAll();
    EXPECT_EQ(ran.size(), maxLines);
    EXPECT_EQ(console.QueuedBytes(), 0u);

    // Bytes count as well: one line past them is dropped, one within them runs.
    EXPECT_FALSE(console.QueueLine(std::string(ConsoleQueueLimits::MaxQueuedBytes + 1, 'x')));
    EXPECT_EQ(lines(ConsoleLevel::Warning).size(), 3u);
    EXPECT_TRUE(console.QueueLine("run " + std::string(1024, 'y')));
    EXPECT_EQ(console.QueuedBytes(), 1028u);
}

TEST_F(ConsoleQueue, ReadsNothingWithoutTheScriptFolder) {
    console.SetScriptFolder(FilePath(temp / "none"));
    console.QueueLine("include a.txt");
    console.Update();
    EXPECT_EQ(lines(ConsoleLevel::Warning),
              std::vector<std::string>{"Error reading a.txt: No such file or directory"});
}

}  // namespace
}  // namespace mrth
