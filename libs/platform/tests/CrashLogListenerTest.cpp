/*
 * Runs the crash listener and the pending-report sender on real files in temporary folders. An
 * exception leaves a log and a pending text in the folder, and a later send looks for that pending
 * file, so the tests can plant or read either side alone. The last two tests check the context
 * text, with its build line, UTC time and list of running threads.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Event.h"
#include "core/Thread.h"
#include "core/ThreadRecord.h"
#include "platform/CrashContext.h"
#include "platform/CrashLogListener.h"
#include "testsupport/Fifo.h"
#include "testsupport/TempDir.h"
#include "testsupport/FileBytes.h"

namespace mrth {
namespace {

using test::ReadFileText;

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller goes on. Empty text still creates the file, which the empty report case needs.
void WriteWhole(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const std::string& path) {
    return std::ifstream(path).good();
}

TEST(CrashLogListener, CrashLogIsReplacedWithCrLfLines) {
    const test::TempDir temp;
    // The folder is made when the listener prepares its paths.
    CrashLogListener listener(FilePath((temp / "product/folder").c_str()));
    const std::string path = temp / "product/folder/CrashLogDump.txt";
    EXPECT_EQ(listener.CrashLogPath(), path);

    // Longer than the write buffer, so the translation crosses chunks.
    std::string text(5000, 'x');
    // Each of the three newlines gains a carriage return, the blank line's too, and no final
    // newline is added: 5014 bytes in, 5017 out.
    text += "\nline two\n\nend";
    listener.WriteCrashLog(text.data(), text.size());
    std::string expected(5000, 'x');
    expected += "\r\nline two\r\n\r\nend";
    EXPECT_EQ(ReadFileText(path), expected);

    // Far shorter than the first text, so an append or an overwrite without truncation would leave
    // old bytes behind.
    const std::string shorter = "short\n";
    listener.WriteCrashLog(shorter.data(), shorter.size());
    EXPECT_EQ(ReadFileText(path), "short\r\n");
}

TEST(CrashLogListener, ExceptionLeavesTheStackInTheLogAndTheTextToSend) {
    const test::TempDir temp;
    CrashLogListener listener(FilePath(temp.Path().c_str()));
    listener.OnException(std::runtime_error("boom"));
    const std::string log = ReadFileText(temp / "CrashLogDump.txt");
    // A search from position 0 backwards can match only at the start, so this tests a prefix.
    EXPECT_EQ(log.rfind(",-- callstack (Thread: ", 0), 0u) << log;
    EXPECT_NE(log.find("\r\n| "), std::string::npos) << log;
    // Unlike the log, the pending text starts with the exception's message and keeps bare
    // newlines.
    const std::string pending = ReadFileText(temp / "CrashLogDump.pending");
    EXPECT_EQ(pending.rfind("boom\n,-- callstack (Thread: ", 0), 0u) << pending;
}

TEST(CrashLogListener, PendingReportIsSentAtTheNextStart) {
    struct Case {
        const char* name;
        bool present;
        std::size_t bytes;
        bool enabled;
        PendingCrashReport result;
        bool sent;
        bool markerLeft;
    };
    // A refused report loses its marker, so it can't come back at each start, while a disabled one
    // stays for later. One byte over the limit is enough to refuse.
    const Case cases[] = {
        {"none waiting", false, 0, true, PendingCrashReport::None, false, false},
        {"sent", true, 300, true, PendingCrashReport::Sent, true, false},
        {"empty report", true, 0, true, PendingCrashReport::Sent, true, false},
        {"reporting disabled", true, 300, false, PendingCrashReport::Kept, false, true},
        {"too large", true, MaxPendingReportBytes + 1, true, PendingCrashReport::Refused, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir temp;
        const std::string marker = temp / CrashLogListener::PendingReportFileName;
        const std::string text(c.bytes, 'r');
        if (c.present) WriteWhole(marker, text);
        std::vector<std::string> sent;
        const PendingCrashReport result =
            SendPendingCrashReport(FilePath(temp.Path().c_str()), c.enabled,
                                   [&sent](const std::string& report) { sent.push_back(report); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Exists(marker), c.markerLeft);
        if (c.sent) {
            // Stops here on a wrong count, before sent[0] could read an empty vector.
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], text);
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
    {
        SCOPED_TRACE("a FIFO in its place is not waited on");
        const test::TempDir temp;
        // A plain blocking open of a FIFO for reading waits for a writer, which would hang the
        // start.
        test::Fifo fifo(temp / CrashLogListener::PendingReportFileName);
        ASSERT_TRUE(fifo.Made());
        PendingCrashReport result = PendingCrashReport::None;
        EXPECT_TRUE(fifo.EndsWithoutWaiting([&] {
            result = SendPendingCrashReport(FilePath(temp.Path().c_str()), true,
                                            [](const std::string&) {});
        }));
        EXPECT_EQ(result, PendingCrashReport::Refused);
    }
}

TEST(CrashContext, GivesTheTimeInUtc) {
    struct Case {
        std::int64_t seconds;
        const char* line;
    };
    // Second -1 needs rounding down, to day -1 and second 86399; division towards zero would give
    // day 0.
    const Case cases[] = {
        {0, "Time: 1970-01-01 00:00:00 UTC"},
        {951782400, "Time: 2000-02-29 00:00:00 UTC"},  // leap day of a century
        {1798069424, "Time: 2026-12-23 23:43:44 UTC"},
        {4102444799, "Time: 2099-12-31 23:59:59 UTC"},
        {-1, "Time: 1969-12-31 23:59:59 UTC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::string text = CrashContextText(c.seconds);
        EXPECT_NE(text.find(std::string("\n") + c.line + "\n"), std::string::npos) << text;
        EXPECT_EQ(text.rfind("Build: ", 0), 0u) << text;
    }
}

TEST(CrashContext, ListsEveryThreadWithItsFullName) {
    // Longer than the 15 characters the system keeps.
    const std::string longName = "Context test thread with a long name";
    // The thread's body uses both events by reference, so they are declared before it and outlive
    // it.
    Event named;
    Event done;
    Thread thread;
    ASSERT_TRUE(thread.Start(longName, [&] {
        named.Set();
        done.Wait();
    }));
    // From here until done is set the thread stays alive inside its body, so the list must contain
    // it.
    named.Wait();
    const std::string text = CrashContextText(0);
    EXPECT_NE(text.find("  " + std::to_string(thread.Id()) + " " + longName + "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  " + std::to_string(CurrentThreadId()) + " "), std::string::npos) << text;
    char name[MaxThreadNameChars + 1];
    EXPECT_TRUE(FindThreadName(thread.Id(), name, sizeof name));
    EXPECT_EQ(name, longName);
    // Must come before Join, which would otherwise wait forever.
    done.Set();
    ASSERT_TRUE(thread.Join());
    // An ended thread is no longer listed by its name.
    EXPECT_EQ(CrashContextText(0).find(longName), std::string::npos);
}

}  // namespace
}  // namespace mrth
