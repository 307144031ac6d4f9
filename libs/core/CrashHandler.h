#pragma once
// The crash handler: a processor fault or SIGABRT on any thread becomes one
// crash report (message and the failing thread's call stack) for the crash
// listener; the process then ends by the same signal.
//
// Handlers run on the thread's alternate signal stack. One crash is reported
// at a time; a thread that faults again while it reports is not reported
// again, and an alarm ends the process if reporting hangs.

#include <cstdint>
#include <string>

#include "core/GuardedSection.h"
#include "platform/os/OsSignals.h"

namespace mrth {

class CrashReport;

class CrashHandler {
public:
    // Reporting that takes longer than this ends the process.
    static constexpr unsigned ReportAlarmSeconds = 20;

    // Once, from the heap's static initialiser on the main thread: warms the
    // stack capture, gives the main thread its alternate signal stack, and
    // installs the fault handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and
    // SIGTRAP and OnSignal for SIGABRT.
    static void Install();
    // After a report: every crash signal back to its default action, so the
    // stop that follows ends the process without a second report.
    static void RemoveHandlers();
    // The exit step: the actions that were in place before Install.
    static void Uninstall();

    // Records the calling thread's stack guard, so that a fault there reads
    // "stack overflow". Install does it for the main thread and the thread
    // wrapper for every thread it starts.
    static void PrepareThread();

    // SIGABRT: "A fatal signal occured: <name> (0x<number>)", followed by
    // " sent by process <id>" when another process sent it.
    static void OnSignal(const os::FaultInfo& fault);
    // A processor fault, through the guarded section (if any) and then the
    // unhandled path.
    static void OnFault(const os::FaultInfo& fault);

    // One fault as the filters see it; reported is set once a guarded
    // section's notifier has had the report.
    struct FaultRecord {
        os::FaultInfo fault;
        bool reported = false;
    };
    static void GuardedFilter(FaultRecord& record, void* context, CrashNotifier notifier);
    // Reports to the listener unless the record is already reported.
    static void UnhandledFilter(FaultRecord& record);

    // "<thread name>: " (or "Thread-<id>: "), the exception's name and, for
    // an access violation, " reading", " writing", " because of data
    // execution prevention" or " at" with " (0x<address>)", or " (address
    // unknown)" when the system gave none. A signal that a
    // process sent (kill, raise) is no processor fault: "signal <number>
    // sent by process <id>" takes the place of the exception's name.
    static std::string DescribeException(const os::FaultInfo& fault, const char* threadName,
                                         std::uint64_t threadId, bool stackOverflow);
    // The same for the calling thread.
    static std::string DescribeException(const os::FaultInfo& fault);
    static const char* ExceptionName(os::FaultKind kind);
    static const char* SignalName(int signal);
};

}  // namespace mrth
