#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/CrashLogListener.h"
#include "testsupport/TempDir.h"
#include "testsupport/FileBytes.h"

namespace mrth {
namespace {

using test::ReadFileText;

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
    text += "\nline two\n\nend";
    listener.WriteCrashLog(text.data(), text.size());
    std::string expected(5000, 'x');
    expected += "\r\nline two\r\n\r\nend";
    EXPECT_EQ(ReadFileText(path), expected);

    const std::string shorter = "short\n";
    listener.WriteCrashLog(shorter.data(), shorter.size());
    EXPECT_EQ(ReadFileText(path), "short\r\n");
}

TEST(CrashLogListener, ExceptionLeavesTheStackInTheLogAndTheTextToSend) {
    const test::TempDir temp;
    CrashLogListener listener(FilePath(temp.Path().c_str()));
    listener.OnException(std::runtime_error("boom"));
    const std::string log = ReadFileText(temp / "CrashLogDump.txt");
    EXPECT_EQ(log.rfind(",-- callstack (Thread: ", 0), 0u) << log;
    EXPECT_NE(log.find("\r\n| "), std::string::npos) << log;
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
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], text);
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
}

}  // namespace
}  // namespace mrth
