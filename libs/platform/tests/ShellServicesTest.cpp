/*
 * Tests text conversion, URL opening, process spawning and clipboard access at their edges.
 * Conversion and URL opening run over case tables, with a launcher that records argv in place of
 * starting a browser. The spawn test starts real processes and watches them through their process
 * id, so it depends on the host having a "true" program.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ShellServices.h"
#include "platform/Utf16.h"
#include "platform/os/OsLauncher.h"

namespace mrth {
namespace {

TEST(Utf8ToUtf16, ConvertsLeniently) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string units;
        std::size_t walked;
    };
    // Overlong "C1 81" still decodes: (1 << 6) | 1 = 0x41, "A". U+1F600 less 0x10000 is 0xF600,
    // whose upper and lower ten bits give D83D and DE00. "F7 BF BF BF" makes 0x1FFFFF, past
    // 0x10FFFF, so it yields no units although all four bytes count as walked.
    const Case cases[] = {
        {"ascii", "Ab", u"Ab", 2},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC", 5},
        {"four bytes to a pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00", 4},
        {"encoded surrogate dropped", "a\xED\xA0\x80z", u"az", 5},
        {"NUL stops", std::string("ab\0cd", 5), u"ab", 2},
        // The end counts as a following non-continuation byte.
        {"truncated lead at the end", "A\xE2\x82", u"A\u0082", 3},
        {"lone lead at the end", "A\xE2", u"A\u0002", 2},
        {"overlong passes", "\xC1\x81", u"A", 2},
        {"above the range waits", "\xF7\xBF\xBF\xBF", u"", 4},
        {"empty", "", u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old text in the output shows that the call replaces it, even for empty input.
        std::u16string out = u"stale";
        EXPECT_EQ(Utf8ToUtf16(c.bytes.data(), c.bytes.size(), out), c.walked);
        EXPECT_EQ(out, c.units);
    }
}

class ShellRecordingLauncher final : public os::Launcher {
public:
    bool Launch(const std::vector<std::string>& argv) override {
        launches.push_back(argv);
        return true;
    }
    std::vector<std::vector<std::string>> launches;
};

// The scheme match is case-sensitive and anchored at the first character. An accepted URL stays
// one argv element, so its spaces and semicolons split nothing.
TEST(OpenUrlInBrowser, OpensOnlyWebLinksWithArgvOnly) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"http://example.test/a b", true}, {"https://example.test/?q=1;rm -rf", true},
        {"HTTP://example.test/", false},   {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},    {"", false},
        {" http://example.test/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ShellRecordingLauncher launcher;
        EXPECT_EQ(OpenUrlInBrowser(c.url, launcher), c.opened);
        if (c.opened) {
            EXPECT_EQ(launcher.launches,
                      (std::vector<std::vector<std::string>>{{"xdg-open", c.url}}));
        } else {
            EXPECT_TRUE(launcher.launches.empty());
        }
    }
}

TEST(SpawnLauncher, StartsWithoutShellAndReaps) {
    int pid = 0;
    ASSERT_TRUE(os::SpawnReaped({"true"}, pid));
    ASSERT_GT(pid, 0);
    // Reaped in the background: the process id disappears.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Signal 0 delivers nothing and only tests whether the process exists. An exited child that
    // was not waited for still answers 0, so the loop ends early only after reaping.
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(kill(pid, 0), 0);

    int unused = 0;
    EXPECT_FALSE(os::SpawnReaped({"no-such-program-anywhere"}, unused));
    // A shell line is one program name here, not a command.
    EXPECT_FALSE(os::SpawnReaped({"true; false"}, unused));
    EXPECT_FALSE(os::SpawnReaped({}, unused));
}

// The result starts as true so that false must come from the call, and join comes before the read
// so the two threads never touch it at once.
TEST(SetClipboardText, OffTheMainThreadWithoutApplicationFails) {
    bool result = true;
    std::thread other([&result] { result = SetClipboardText("abc", 3); });
    other.join();
    EXPECT_FALSE(result);
}

}  // namespace
}  // namespace mrth
