// The crash handler end to end: each case runs the crash probe program in a
// mode that crashes, and reads back the records its listener wrote to a
// pipe, the signal that ended it and the crash log it left.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/WildcardMatch.h"
#include "testsupport/TempDir.h"
#include "testsupport/FileBytes.h"

extern char** environ;

namespace mrth {
namespace {

struct ProbeRun {
    bool ran = false;
    int signal = 0;  // the signal that ended it, 0 when it exited
    int exitCode = -1;
    std::vector<std::string> records;  // "kind:text"
    std::string output;                // its standard output and error
};

using test::ReadFileText;

// With signalWhenReady, the probe gets that signal from this process once it
// has said it is ready.
ProbeRun RunProbe(const std::string& mode, const test::TempDir& temp, int signalWhenReady = 0) {
    ProbeRun run;
    int records[2];
    if (::pipe2(records, O_CLOEXEC) != 0) return run;
    const std::string outputPath = temp / "probe-output.txt";
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, records[1], 3);
    ::posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string program = MRTH_CRASH_PROBE;
    const std::string data = temp / "data";
    if (::mkdir(data.c_str(), 0700) != 0 && errno != EEXIST) return run;
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(mode.c_str()),
                               const_cast<char*>(data.c_str()), const_cast<char*>("3"), nullptr};
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(records[1]);
    if (spawned != 0) {
        ::close(records[0]);
        return run;
    }
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(records[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
        if (signalWhenReady != 0 && bytes.find("ready:") != std::string::npos) {
            ::kill(pid, signalWhenReady);
            signalWhenReady = 0;
        }
    }
    ::close(records[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.ran = true;
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    std::size_t start = 0;
    for (std::size_t end = bytes.find('\0'); end != std::string::npos;
         start = end + 1, end = bytes.find('\0', start)) {
        run.records.push_back(bytes.substr(start, end - start));
    }
    run.output = ReadFileText(outputPath) + "\n(exit code " + std::to_string(run.exitCode) + ")";
    return run;
}

std::vector<std::string> RecordsOf(const ProbeRun& run, const std::string& kind) {
    std::vector<std::string> texts;
    for (const std::string& record : run.records) {
        if (record.compare(0, kind.size() + 1, kind + ":") == 0) {
            texts.push_back(record.substr(kind.size() + 1));
        }
    }
    return texts;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string CrashLogIn(const test::TempDir& temp) {
    return ReadFileText(temp / "data/Vethra Valdrenn/CrashLogDump.txt");
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Expects the run ended by signal after exactly one crash report, and
// hands that report out.
void ExpectOneCrash(const ProbeRun& run, int signal, std::string& report) {
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.signal, signal);
    const auto crashes = RecordsOf(run, "crash");
    ASSERT_EQ(crashes.size(), 1u);
    report = crashes[0];
}

TEST(CrashHandler, NullWriteOnANamedThreadGivesOneReportAndTheCrashLog) {
    const test::TempDir temp;
    const ProbeRun run = RunProbe("null-write", temp);
    SCOPED_TRACE(run.output);
    std::string text;
    ASSERT_NO_FATAL_FAILURE(ExpectOneCrash(run, SIGSEGV, text));
    const auto lines = Lines(text);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Logic thread: access violation writing (0x0)");
    EXPECT_TRUE(WildcardMatch(",-- callstack (Thread: #* Logic thread) (Main function: *) --*",
                              lines[1].c_str()))
        << lines[1];
    EXPECT_EQ(lines[1].find("(Main function: 0)"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].size(), 79u);
    EXPECT_EQ(lines.back(), "`" + std::string(78, '-'));
    // The faulting function first, then its callers, each with its module.
    EXPECT_TRUE(WildcardMatch("| %%%%%%%%%%%%, mrth_crash_probe: mrth::probe::WriteNull() + #*",
                              lines[2].c_str()))
        << lines[2];
    EXPECT_NE(lines[3].find("mrth::probe::CrashThroughTwoCalls(int)"), std::string::npos)
        << lines[3];
    // The files add the build, the time and the threads after the report.
    const std::string log = CrashLogIn(temp);
    EXPECT_EQ(log.rfind(WithCrLf(text) + "\r\nBuild: ", 0), 0u) << log;
    const std::string pending = ReadFileText(temp / "data/Vethra Valdrenn/CrashLogDump.pending");
    EXPECT_EQ(pending.rfind(text + "\nBuild: ", 0), 0u) << pending;
    EXPECT_NE(pending.find(" Logic thread\n"), std::string::npos) << pending;
    EXPECT_NE(pending.find(" Main\n"), std::string::npos) << pending;
}

// A pointer outside the address space faults without an address: the report
// says so rather than naming address 0.
TEST(CrashHandler, AFaultWithoutAnAddressSaysItIsUnknown) {
    const test::TempDir temp;
    const ProbeRun run = RunProbe("non-canonical-write", temp);
    SCOPED_TRACE(run.output);
    std::string text;
    ASSERT_NO_FATAL_FAILURE(ExpectOneCrash(run, SIGSEGV, text));
    const auto lines = Lines(text);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Logic thread: access violation at (address unknown)");
    EXPECT_NE(lines[2].find("mrth::probe::WriteNonCanonical()"), std::string::npos) << lines[2];
}

// A call through a null function pointer faults at address 0, where no
// unwinding can start: the stack is followed from the call's return
// address at the stack pointer, so the caller and its callers show.
TEST(CrashHandler, ACallThroughANullPointerShowsItsCallers) {
    const test::TempDir temp;
    const ProbeRun run = RunProbe("null-call", temp);
    SCOPED_TRACE(run.output);
    std::string text;
    ASSERT_NO_FATAL_FAILURE(ExpectOneCrash(run, SIGSEGV, text));
    const auto lines = Lines(text);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("Logic thread: access violation", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("(0x0)"), std::string::npos) << lines[0];
    EXPECT_TRUE(WildcardMatch("| 00000000000#*", lines[2].c_str())) << lines[2];
    EXPECT_NE(lines[3].find("mrth::probe::CallThroughNull()"), std::string::npos) << lines[3];
    EXPECT_GE(lines.size(), 6u) << "and the callers above it";
}

// A signal another process sends is no fault of ours: the report names the
// sender, and says which build crashed, when, and what ran.
TEST(CrashHandler, SignalSentByAnotherProcessNamesItsSender) {
    const test::TempDir temp;
    const ProbeRun run = RunProbe("wait-for-kill", temp, SIGSEGV);
    SCOPED_TRACE(run.output);
    std::string text;
    ASSERT_NO_FATAL_FAILURE(ExpectOneCrash(run, SIGSEGV, text));
    const auto lines = Lines(text);
    ASSERT_FALSE(lines.empty());
    const std::string sender = "signal 11 sent by process " + std::to_string(::getpid());
    EXPECT_TRUE(lines[0] == "Main: " + sender || lines[0] == "Watcher thread: " + sender)
        << lines[0];
    EXPECT_EQ(text.find("access violation"), std::string::npos);

    const std::string pending = ReadFileText(temp / "data/Vethra Valdrenn/CrashLogDump.pending");
    EXPECT_EQ(pending.rfind(text + "\n", 0), 0u);
    const std::string context = pending.substr(text.size() + 1);
    const auto contextLines = Lines(context);
    ASSERT_GE(contextLines.size(), 5u) << context;
    EXPECT_TRUE(WildcardMatch("Build: #*.#* *, branch *, commit *", contextLines[0].c_str()))
        << contextLines[0];
    EXPECT_TRUE(WildcardMatch("Time: 20##-##-## ##:##:## UTC", contextLines[1].c_str()))
        << contextLines[1];
    EXPECT_EQ(contextLines[2].rfind("Threads: ", 0), 0u);
    EXPECT_NE(context.find(" Main\n"), std::string::npos) << context;
    EXPECT_NE(context.find(" Watcher thread\n"), std::string::npos) << context;
    EXPECT_EQ(CrashLogIn(temp), WithCrLf(pending));
}

TEST(CrashHandler, WithoutAListenerTheProcessEndsAsItWouldWithoutUs) {
    const test::TempDir temp;
    const ProbeRun run = RunProbe("no-listener", temp);
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.signal, SIGSEGV);
    EXPECT_TRUE(run.records.empty());
    EXPECT_EQ(CrashLogIn(temp), "");
}

TEST(CrashHandler, AbortGivesOneSignalReportCutBeforeMain) {
    const test::TempDir temp;
    const ProbeRun run = RunProbe("abort", temp);
    SCOPED_TRACE(run.output);
    std::string text;
    ASSERT_NO_FATAL_FAILURE(ExpectOneCrash(run, SIGABRT, text));
    const auto lines = Lines(text);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "A fatal signal occured: SIGABRT (0x00000006)");
    EXPECT_NE(text.find(": mrth::probe::AbortNow()"), std::string::npos) << text;
    // The last frame is the one just inside main; main and what called it are cut.
    const std::string& last = lines[lines.size() - 2];
    EXPECT_NE(last.find(": mrth::probe::Run("), std::string::npos) << text;
    EXPECT_EQ(text.find(": main"), std::string::npos) << text;
}

TEST(CrashHandler, FatalErrorCallsItsHookThenReportsOnce) {
    const test::TempDir temp;
    const ProbeRun run = RunProbe("fatal-error", temp);
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.signal, SIGABRT);
    ASSERT_EQ(run.records.size(), 2u);
    EXPECT_EQ(run.records[0], "hook:fatal probe|2");
    EXPECT_EQ(run.records[1].rfind("crash:A fatal signal occured: SIGABRT (0x00000006)\n", 0), 0u)
        << run.records[1];
}

TEST(CrashHandler, TwoThreadsFaultingTogetherGiveOneReport) {
    const test::TempDir temp;
    const ProbeRun run = RunProbe("two-threads", temp);
    SCOPED_TRACE(run.output);
    std::string text;
    ASSERT_NO_FATAL_FAILURE(ExpectOneCrash(run, SIGSEGV, text));
    const std::string first = Lines(text).at(0);
    EXPECT_TRUE(first == "Faulting A: access violation writing (0x0)" ||
                first == "Faulting B: access violation writing (0x0)")
        << first;
}

TEST(CrashHandler, FatalReportRemovesTheHandlersSoTheStopAddsNoReport) {
    const test::TempDir temp;
    const ProbeRun run = RunProbe("report-assert", temp);
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.signal, SIGSEGV);
    ASSERT_EQ(run.records.size(), 2u);
    const auto lines = Lines(RecordsOf(run, "crash").at(0));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "libs/platform/tests/CrashProbe(42): count > 0 - broken 7");
    // The stack starts at the code that reported.
    EXPECT_NE(lines[2].find(": mrth::probe::Run("), std::string::npos) << lines[2];
    EXPECT_EQ(run.records[1], "handlers:default");
}

// A fatal report on the main thread before the frame loop has named it
// still names it: "Main", not "(null)".
TEST(CrashHandler, TheMainThreadIsNamedBeforeItNamesItself) {
    const test::TempDir temp;
    const ProbeRun run = RunProbe("report-assert-unnamed", temp);
    ASSERT_TRUE(run.ran);
    const auto lines = Lines(RecordsOf(run, "crash").at(0));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(WildcardMatch(",-- callstack (Thread: #* Main) (Main function: *) --*",
                              lines[1].c_str()))
        << lines[1];
}

TEST(CrashHandler, AFaultInsideTheListenerEndsTheProcess) {
    const test::TempDir temp;
    const ProbeRun run = RunProbe("listener-fault", temp);
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.signal, SIGSEGV);
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0], "entered:A fatal signal occured: SIGABRT (0x00000006)");
}

TEST(CrashHandler, GuardedSectionReportsThroughItsNotifierOnly) {
    for (const char* mode : {"guarded", "guarded-resume"}) {
        SCOPED_TRACE(mode);
        const test::TempDir temp;
        const ProbeRun run = RunProbe(mode, temp);
        ASSERT_TRUE(run.ran);
        EXPECT_EQ(run.signal, SIGSEGV);
        ASSERT_EQ(run.records.size(), 2u);
        EXPECT_EQ(run.records[0], "notifier:SQLCache-0: access violation writing (0x0)");
        EXPECT_EQ(RecordsOf(run, "crash").size(), 1u);
    }
}

TEST(CrashHandler, ProcessorFaultsAreNamed) {
    struct Case {
        const char* mode;
        int signal;
        const char* message;
        const char* frame;  // a frame the stack must show; null: not checked
    };
    const Case cases[] = {
        {"divide", SIGFPE, "Worker 2: integer divide by zero", nullptr},
        {"illegal", SIGILL, "Main: illegal instruction", nullptr},
        {"breakpoint", SIGTRAP, "Main: breakpoint", nullptr},
        // Unbounded recursion runs into the stack's guard.
        {"stack-overflow", SIGSEGV, "Worker 1: stack overflow", ": mrth::probe::Recurse(int)"},
        // The same on a thread not started through Thread, prepared as the
        // folder picker's and the notification thread are.
        {"foreign-stack-overflow", SIGSEGV, "Folder Browser thread: stack overflow",
         ": mrth::probe::Recurse(int)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const test::TempDir temp;
        const ProbeRun run = RunProbe(c.mode, temp);
        SCOPED_TRACE(run.output);
        std::string text;
        ASSERT_NO_FATAL_FAILURE(ExpectOneCrash(run, c.signal, text));
        EXPECT_EQ(Lines(text).at(0), c.message);
        if (c.frame != nullptr) {
            EXPECT_NE(text.find(c.frame), std::string::npos) << c.frame;
        }
    }
}

}  // namespace
}  // namespace mrth
