// A program that crashes on purpose, for the crash handler's tests:
//
//   mrth_crash_probe <mode> <data folder> <record fd>
//
// The product data folder lies below <data folder>. The listener writes the
// crash log there and one record per report to <record fd>: "crash:" and the
// report's text, ended by a zero byte. Other steps add records of their own.

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "core/AppReportHandler.h"
#include "core/CrashListener.h"
#include "core/CrashReport.h"
#include "core/GuardedSection.h"
#include "core/MainFunction.h"
#include "core/Report.h"
#include "core/Thread.h"
#include "core/ThreadRecord.h"
#include "platform/CrashLogListener.h"
#include "platform/FileLocations.h"
#include "platform/os/OsFiles.h"
#include "platform/os/OsSignals.h"

// Our handler, not the sanitizer's, must see every crash signal.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0";
}

namespace mrth::probe {
namespace {

int s_recordFd = -1;

void WriteRecord(const char* kind, const std::string& text) {
    std::string record = kind;
    record += ':';
    record += text;
    record += '\0';
    (void)os::WriteFile(s_recordFd, record.data(), record.size());
}

class ProbeListener final : public CrashListener {
public:
    enum class Behaviour { Record, FaultInside };

    explicit ProbeListener(Behaviour behaviour) : m_behaviour(behaviour) {}

    void OnException(const std::exception& exception) override { m_log.OnException(exception); }

    void OnCrash(CrashReport& report) override;

private:
    Behaviour m_behaviour;
    CrashLogListener m_log;
};

}  // namespace

// Named functions, kept out of line and exported, so the stack names them.
__attribute__((noinline, no_sanitize("null", "address"))) void WriteNull() {
    volatile int* volatile target = nullptr;
    *target = 1;
}

// Bit 63 set and bit 47 clear: no address of the x86-64 space, so the
// processor raises a general protection fault that names no address.
__attribute__((noinline, no_sanitize("null", "address"))) void WriteNonCanonical() {
    volatile int* volatile target = reinterpret_cast<int*>(std::uintptr_t{1} << 63);
    *target = 1;
}

__attribute__((noinline)) void CrashThroughTwoCalls(int depth) {
    if (depth > 0) {
        CrashThroughTwoCalls(depth - 1);
    } else {
        WriteNull();
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

using Procedure = void (*)();
Procedure volatile s_nothing = nullptr;

// Calls through a null function pointer: the processor jumps to 0.
__attribute__((noinline)) void CallThroughNull() {
    s_nothing();
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

__attribute__((noinline)) void AbortNow() {
    std::abort();
}

__attribute__((noinline, no_sanitize("undefined"))) int DivideByZero(int divisor) {
    const volatile int by = divisor;
    return 7 / by;
}

__attribute__((noinline)) void IllegalInstruction() {
    __builtin_trap();
}

__attribute__((noinline)) void Breakpoint() {
    asm volatile("int3");
}

volatile int s_neverReached = -1;

__attribute__((noinline)) int Recurse(int depth) {
    if (depth == s_neverReached) return 0;
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}

namespace {

void ProbeListener::OnCrash(CrashReport& report) {
    if (m_behaviour == Behaviour::FaultInside) {
        WriteRecord("entered", report.Message());
        WriteNull();
    }
    m_log.OnCrash(report);
    WriteRecord("crash", report.Text());
}

// Runs body on a named thread we start and waits for it (it never ends).
template <class Body>
void OnNamedThread(const char* name, Body body) {
    Thread thread;
    if (!thread.Start(name, body)) std::exit(3);
    (void)thread.Join();
}

bool NotifierAnswer = false;

bool RecordingNotifier(CrashReport& report, void* context) {
    WriteRecord("notifier", report.Message());
    // As the disk-cache writers do: the listener gets the report.
    if (CrashListener* listener = CurrentCrashListener()) listener->OnCrash(report);
    *static_cast<int*>(context) = 1;
    return NotifierAnswer;
}

void RecordingHook(const char* message, int kind, const char*) {
    WriteRecord("hook", std::string(message) + "|" + std::to_string(kind));
}

bool AllCrashSignalsDefault() {
    const int signals[] = {os::SignalSegmentation,  os::SignalBus,  os::SignalIllegalInstruction,
                           os::SignalFloatingPoint, os::SignalTrap, os::SignalAbort};
    for (const int signal : signals) {
        if (!os::HasDefaultSignalAction(signal)) return false;
    }
    return true;
}

}  // namespace

// Called by main: the last frame of a main-thread stack.
__attribute__((noinline)) int Run(std::string_view mode) {
    if (mode == "null-write") {
        OnNamedThread("Logic thread", [] { CrashThroughTwoCalls(2); });
    } else if (mode == "no-listener") {
        SetCrashListener(nullptr);
        WriteNull();
    } else if (mode == "abort") {
        AbortNow();
    } else if (mode == "fatal-error") {
        SetFatalErrorHook(&RecordingHook);
        FatalError("libs/platform/tests/CrashProbe", 77, "fatal %s", "probe");
    } else if (mode == "divide") {
        OnNamedThread("Worker 2", [] { std::printf("%d\n", DivideByZero(0)); });
    } else if (mode == "illegal") {
        IllegalInstruction();
    } else if (mode == "breakpoint") {
        Breakpoint();
    } else if (mode == "two-threads") {
        std::atomic<int> ready{0};
        const auto body = [&ready] {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            WriteNull();
        };
        Thread first;
        Thread second;
        if (!first.Start("Faulting A", body) || !second.Start("Faulting B", body)) return 3;
        (void)first.Join();
        (void)second.Join();
    } else if (mode == "non-canonical-write") {
        OnNamedThread("Logic thread", [] { WriteNonCanonical(); });
    } else if (mode == "null-call") {
        OnNamedThread("Logic thread", [] { CallThroughNull(); });
    } else if (mode == "report-assert" || mode == "report-assert-unnamed") {
        const AppReportHandler reporter;
        ReportAssert("count > 0", "libs/platform/tests/CrashProbe", 42, 0, "broken %d", 7);
        WriteRecord("handlers", AllCrashSignalsDefault() ? "default" : "ours");
        StopProgram();
    } else if (mode == "listener-fault") {
        AbortNow();
    } else if (mode == "stack-overflow") {
        OnNamedThread("Worker 1", [] { std::printf("%d\n", Recurse(0)); });
    } else if (mode == "guarded" || mode == "guarded-resume") {
        NotifierAnswer = mode == "guarded-resume";
        OnNamedThread("SQLCache-0", [] {
            static int failed = 0;
            RunGuarded(&RecordingNotifier, &failed, [] { WriteNull(); });
        });
    } else if (mode == "foreign-stack-overflow") {
        // A thread not started through Thread, prepared as the folder
        // picker's and the notification thread are.
        std::thread foreign([] {
            EnterThread("Folder Browser thread");
            std::printf("%d\n", Recurse(0));
        });
        foreign.join();
    } else if (mode == "wait-for-kill") {
        // Another named thread runs beside; the test sends the signal.
        Thread watcher;
        std::atomic<bool> started{false};
        if (!watcher.Start("Watcher thread", [&started] {
                started.store(true);
                for (;;) ::pause();
            })) {
            return 3;
        }
        while (!started.load()) {
        }
        WriteRecord("ready", std::to_string(::getpid()));
        for (;;) ::pause();
    } else {
        return 2;
    }
    return 0;
}

}  // namespace mrth::probe

int main(int argc, char** argv) {
    mrth::SetMainFunctionAddress(reinterpret_cast<const void*>(&main));
    if (argc != 4) return 2;
    const std::string_view mode = argv[1];
    // The program's main thread names itself only once its frame loop runs.
    if (mode != "report-assert-unnamed") mrth::SetCurrentThreadName("Main");
    mrth::probe::s_recordFd = std::atoi(argv[3]);
    const mrth::FilePath dataFolder(argv[2]);
    mrth::FilePath idFile = dataFolder;
    idFile.Append("random.dat");
    if (!mrth::SetFileLocations(dataFolder, idFile)) return 4;
    using Behaviour = mrth::probe::ProbeListener::Behaviour;
    static mrth::probe::ProbeListener listener(mode == "listener-fault" ? Behaviour::FaultInside
                                                                        : Behaviour::Record);
    mrth::SetCrashListener(&listener);
    return mrth::probe::Run(mode);
}
