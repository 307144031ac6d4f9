/*
 * Tests the reporting and logging paths by the text they print and by how the process ends.
 * Reports go to the current handler, which an AppReportHandler replaces for its lifetime. Output
 * is captured from stderr or stdout and compared exactly, while fatal paths run as death tests in
 * a child process. The log manager is shared state, so the test that enables it also disables it
 * again.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "core/AppReportHandler.h"
#include "core/ConsoleLogSink.h"
#include "core/LogManager.h"
#include "core/Report.h"
#include "core/StringUtils.h"
#include "core/ThreadRecord.h"

// Our crash path, not the sanitizer's, must see the stop at address 0.
extern "C" const char* __asan_default_options() { return "handle_segv=0"; }

namespace mrth {
namespace {

TEST(Report, ApplicationReportersNestAndRestore) {
    // Remembered first, so the end of the test can show that both scopes restored the handler they
    // found.
    ReportHandler* const outermost = &CurrentReportHandler();
    EXPECT_EQ(outermost, &StderrReporter());
    {
        AppReportHandler outer;
        EXPECT_EQ(&CurrentReportHandler(), &outer);
        {
            AppReportHandler inner;
            EXPECT_EQ(&CurrentReportHandler(), &inner);
        }
        EXPECT_EQ(&CurrentReportHandler(), &outer);
    }
    EXPECT_EQ(&CurrentReportHandler(), outermost);
}

TEST(Report, StderrReporterPrintsFatalReports) {
    testing::internal::CaptureStderr();
    ReportAssert("x > 0", "libs/core/Thing", 12, 0, "bad %d", 3);
    ReportMessage("libs/core/Other", 7, 0, "just %s", "this");
    // With neither expression nor format, only the prefix and the place remain; the ": " separator
    // appears only with an expression.
    ReportAssert(nullptr, "libs/core/Bare", 9, 0, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "** FATAL ERROR **bad 3\nlibs/core/Thing(12): x > 0\n"
              "** FATAL ERROR **just this\nlibs/core/Other(7)\n"
              "** FATAL ERROR **libs/core/Bare(9)\n");
}

TEST(Report, ApplicationReporterWithoutListenerFallsBackToStderr) {
    AppReportHandler reporter;
    testing::internal::CaptureStderr();
    ReportAssert("ok", "libs/core/Early", 3, 0, "during construction");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "** FATAL ERROR **during construction\nlibs/core/Early(3): ok\n");
}

TEST(Report, ComposedTextNamesExpressionThenMessage) {
    // ComposeText takes a va_list, so this variadic lambda builds one. The text is stored before
    // va_end, as args may not be used afterwards.
    const auto compose = [](const char* expression, const char* format, ...) {
        std::va_list args;
        va_start(args, format);
        std::string text = AppReportHandler::ComposeText(expression, format, args, "Default!");
        va_end(args);
        return text;
    };
    EXPECT_EQ(compose("a == b", "value %d", 4), "a == b - value 4");
    EXPECT_EQ(compose(nullptr, "value %d", 4), "value 4");
    // A null format selects the default text, still placed after the expression.
    EXPECT_EQ(compose("a", nullptr), "a - Default!");
}

// Writes to stderr because the death test matches its pattern against the child's stderr, and
// flushes before the abort that follows.
void RecordingHook(const char* message, int kind, const char* file) {
    std::fprintf(stderr, "hook<%s|%d|%s>\n", message, kind, file);
    std::fflush(stderr);
}

TEST(ReportDeathTest, FatalErrorCallsTheHookThenAborts) {
    EXPECT_EXIT(
        {
            SetFatalErrorHook(&RecordingHook);
            FatalError("libs/core/Fatal", 21, "broken %s %d", "state", 9);
        },
        testing::KilledBySignal(SIGABRT), "hook<broken state 9\\|2\\|libs/core/Fatal>");
}

TEST(ReportDeathTest, StopProgramFaultsAtAddressZero) {
    EXPECT_EXIT(StopProgram(), testing::KilledBySignal(SIGSEGV), "");
}

TEST(LogManager, ThreadPrefixes) {
    std::string prefix;
    LogManager::WriteThreadPrefix(prefix);
    EXPECT_EQ(prefix, "[MAIN]");

    std::string named;
    // Named on a separate thread so that the test's main thread keeps its "[MAIN]" prefix.
    std::thread([&] {
        SetCurrentThreadName("Logic thread");
        LogManager::WriteThreadPrefix(named);
    }).join();
    EXPECT_EQ(named, "[Logic thread]");

    std::string unnamed;
    std::string expected;
    std::thread([&] {
        LogManager::WriteThreadPrefix(unnamed);
        // Built on the same thread, since the prefix shows that thread's own id: hex, padded to at
        // least four digits.
        expected = MakeFormatted("[%04llX]", static_cast<unsigned long long>(CurrentThreadId()));
    }).join();
    EXPECT_EQ(unnamed, expected);
}

TEST(LogManager, DisabledEntryPointWritesNothing) {
    testing::internal::CaptureStdout();
    // Relies on logging being off at this point, so even a low level prints nothing.
    LogManager::Instance().Log(0, 2, "file", 1, "%s", "quiet");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    LogManager::Instance().SetEnabled(true);
    testing::internal::CaptureStdout();
    LogManager::Instance().Log(0, 5, "file", 1, "hello %d", 7);
    // Level 9 is dropped while 5 passes, so being enabled is not enough for a message to appear.
    LogManager::Instance().Log(0, 9, "file", 1, "%s", "above the maximum level");
    LogManager::Instance().SetEnabled(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[MAIN] hello 7\n");
}

TEST(ConsoleLogSink, ColoursByLevel) {
    // Levels share colours in bands: 1 with 2, 3 with 4, and 0, 5 and 9 together. Level 8 lies
    // between 5 and 9 but differs from them, so a plain range test would not do.
    EXPECT_STREQ(ConsoleLogSink::ColourOf(1), ConsoleLogSink::ColourOf(2));
    EXPECT_STREQ(ConsoleLogSink::ColourOf(3), ConsoleLogSink::ColourOf(4));
    EXPECT_STRNE(ConsoleLogSink::ColourOf(2), ConsoleLogSink::ColourOf(3));
    EXPECT_STREQ(ConsoleLogSink::ColourOf(5), ConsoleLogSink::ColourOf(9));
    EXPECT_STREQ(ConsoleLogSink::ColourOf(0), ConsoleLogSink::ColourOf(5));
    EXPECT_STRNE(ConsoleLogSink::ColourOf(8), ConsoleLogSink::ColourOf(5));
}

}  // namespace
}  // namespace mrth
