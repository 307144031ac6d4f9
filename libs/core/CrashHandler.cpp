/*
 * Turns a fatal signal into one report and then lets that signal end the process. Both handlers
 * take the crash lock first, pass the signal on if nobody would receive a report, and otherwise
 * arm an alarm, report and finish in EndBySignal. A processor fault goes to the guarded section
 * before the listener, and FaultRecord::reported keeps the second from repeating the first. The
 * lock stays held after a report, so other failing threads wait until the process is gone; only
 * PassOn releases it.
 */
#include "core/CrashHandler.h"

#include <atomic>
#include <cstdio>

#include "core/CrashListener.h"
#include "core/CrashReport.h"
#include "core/StringUtils.h"
#include "core/ThreadRecord.h"
#include "platform/os/OsBacktrace.h"
#include "platform/os/OsProcess.h"
#include "platform/os/OsThread.h"

namespace mrth {
namespace {

// SIGABRT is not in this list because it has a handler of its own; code that walks the list to
// install or restore actions must deal with it separately.
constexpr int FaultSignals[] = {
    os::SignalSegmentation,  os::SignalBus,  os::SignalIllegalInstruction,
    os::SignalFloatingPoint, os::SignalTrap,
};

// Uninstall does not clear this, so a later Install does nothing.
std::atomic<bool> s_installed{false};
void* s_mainSignalStack = nullptr;  // the main thread's; kept for the process

// The crash lock: the id of the thread that reports, 0 when none does. Not a
// mutex, so that the owner faulting again is seen instead of hanging.
std::atomic<std::uint64_t> s_reportingThread{0};

// Trivial thread-local data, read inside the handler.
constinit thread_local std::uintptr_t t_stackGuardLow = 0;
// A high bound of 0 means that no guard is recorded for this thread.
constinit thread_local std::uintptr_t t_stackGuardHigh = 0;

// Returns false only when the calling thread already holds the lock; otherwise it returns once the
// lock is taken.
bool TakeCrashLock() {
    const std::uint64_t self = CurrentThreadId();
    std::uint64_t expected = 0;
    while (!s_reportingThread.compare_exchange_weak(expected, self, std::memory_order_acquire)) {
        if (expected == self) return false;
        // The failed exchange wrote the holder's id into expected. Without this reset the next try
        // would match that id and take the lock from its holder.
        expected = 0;
        // Another thread reports and then ends the process.
        os::YieldThread();
    }
    return true;
}

void ReleaseCrashLock() {
    s_reportingThread.store(0, std::memory_order_release);
}

// A second fault on the reporting thread: end now, without a report.
void EndOnReentry(int signal) {
    // The default action has to be in place before the raise, or the signal would come back to our
    // handler.
    os::RestoreDefaultSignalAction(signal);
    os::RaiseSignal(signal);
}

// After reporting: the signal again, now with its default action. Raised
// inside the handler it is delivered as the handler returns.
void EndBySignal(int signal) {
    // Every crash signal is reset, not just this one, so a different fault on the way out does not
    // enter the handlers either.
    CrashHandler::RemoveHandlers();
    os::RaiseSignal(signal);
}

// No one to report to: the process ends as it would without us (a processor
// fault happens again as the handler returns, now for the earlier action).
void PassOn(const os::FaultInfo& fault) {
    // The earlier actions go back before the lock is released and before the signal can occur
    // again, so its next delivery no longer reaches our handlers.
    for (const int signal : FaultSignals) os::RestorePreviousSignalAction(signal);
    os::RestorePreviousSignalAction(os::SignalAbort);
    ReleaseCrashLock();
    // A signal that does not recur by itself would be lost on return, so it is raised; raising one
    // that does recur would ask for it twice.
    if (!fault.refaultsOnReturn) os::RaiseSignal(fault.signal);
}

// Compares against the calling thread's own bounds, so it must run on the thread that faulted. The
// range is half open: with a guard of 0x7000 to 0x8000, address 0x7FF8 counts as overflow and
// 0x8000 does not.
bool IsStackOverflow(const os::FaultInfo& fault) {
    return fault.signal == os::SignalSegmentation && t_stackGuardHigh != 0 &&
           fault.address >= t_stackGuardLow && fault.address < t_stackGuardHigh;
}

// The leading space lets the text follow the exception's name directly, as in "access violation
// reading (0x10)".
const char* AccessText(os::FaultAccess access) {
    switch (access) {
        case os::FaultAccess::Read:
            return " reading";
        case os::FaultAccess::Write:
            return " writing";
        case os::FaultAccess::Execute:
            return " because of data execution prevention";
        case os::FaultAccess::Other:
            break;
    }
    return " at";
}

}  // namespace

void CrashHandler::Install() {
    // The exchange lets just one caller through, even if two arrive together.
    if (s_installed.exchange(true, std::memory_order_acq_rel)) return;
    // Done before any handler is in place, so that a crash does not have to do the warming up.
    os::WarmBacktrace();
    // After a stack overflow the normal stack has no room for a handler, so the alternate one must
    // exist before the handlers do.
    s_mainSignalStack = os::InstallAlternateSignalStack();
    PrepareThread();
    for (const int signal : FaultSignals) {
        os::InstallCrashSignalHandler(signal, &CrashHandler::OnFault);
    }
    os::InstallCrashSignalHandler(os::SignalAbort, &CrashHandler::OnSignal);
}

void CrashHandler::RemoveHandlers() {
    for (const int signal : FaultSignals) os::RestoreDefaultSignalAction(signal);
    os::RestoreDefaultSignalAction(os::SignalAbort);
}

void CrashHandler::Uninstall() {
    // Without an Install there are no earlier actions to go back to.
    if (!s_installed.load(std::memory_order_acquire)) return;
    for (const int signal : FaultSignals) os::RestorePreviousSignalAction(signal);
    os::RestorePreviousSignalAction(os::SignalAbort);
}

void CrashHandler::PrepareThread() {
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
    // On failure the bounds keep their values, zero on a new thread, and a fault there is
    // described as an ordinary access violation.
    if (!os::CurrentThreadStackGuard(low, high)) return;
    t_stackGuardLow = low;
    t_stackGuardHigh = high;
}

void CrashHandler::OnSignal(const os::FaultInfo& fault) {
    // A failed lock means that reporting itself crashed on this thread; trying to report again
    // could loop.
    if (!TakeCrashLock()) {
        EndOnReentry(fault.signal);
        return;
    }
    CrashListener* const listener = CurrentCrashListener();
    if (listener == nullptr) {
        PassOn(fault);
        return;
    }
    // Armed only once there is someone to report to, so a signal that is passed on leaves no alarm
    // behind.
    os::ArmProcessAlarm(ReportAlarmSeconds);
    void* frames[CrashReport::MaxFrames];
    const int count = CrashReport::CaptureFaultFrames(fault, frames, CrashReport::MaxFrames);
    char message[128];
    const int length = std::snprintf(message, sizeof message, "A fatal signal occured: %s (0x%08X)",
                                     SignalName(fault.signal), static_cast<unsigned>(fault.signal));
    // A code of 0 or less marks a signal sent by a process; our own id is left out, as abort()
    // sends the signal to itself. snprintf returns the length it wanted, so a truncated message
    // must be excluded: the offset would lie past the buffer and the remaining size would wrap
    // around.
    if (fault.code <= 0 && fault.senderProcess != 0 &&
        fault.senderProcess != os::CurrentProcessId() && length > 0 &&
        static_cast<std::size_t>(length) < sizeof message) {
        std::snprintf(message + length, sizeof message - static_cast<std::size_t>(length),
                      " sent by process %d", fault.senderProcess);
    }
    CrashReport report(frames, count, message);
    listener->OnCrash(report);
    EndBySignal(fault.signal);
}

void CrashHandler::OnFault(const os::FaultInfo& fault) {
    if (!TakeCrashLock()) {
        EndOnReentry(fault.signal);
        return;
    }
    const GuardedSection* const section = GuardedSection::Current();
    // Either receiver is enough: a guarded section gets its report even when no listener is set.
    if (CurrentCrashListener() == nullptr && section == nullptr) {
        PassOn(fault);
        return;
    }
    os::ArmProcessAlarm(ReportAlarmSeconds);
    FaultRecord record{fault, false};
    // The section must come first, because it marks the record that UnhandledFilter then checks.
    if (section != nullptr) GuardedFilter(record, section->Context(), section->Notifier());
    UnhandledFilter(record);
    EndBySignal(fault.signal);
}

void CrashHandler::GuardedFilter(FaultRecord& record, void* context, CrashNotifier notifier) {
    // The description goes through "%s" because it contains the thread's name, where a percent
    // sign would otherwise be read as a format.
    CrashReport report(record.fault, "%s", DescribeException(record.fault).c_str());
    if (notifier != nullptr) {
        // True would ask to resume after the section; a signal handler cannot
        // unwind there, so the answer changes nothing: the process ends.
        (void)notifier(report, context);
    }
    // Set even when the section has no notifier, so the listener is not called for a fault inside
    // any guarded section.
    record.reported = true;
}

void CrashHandler::UnhandledFilter(FaultRecord& record) {
    if (record.reported) return;
    CrashListener* const listener = CurrentCrashListener();
    if (listener == nullptr) return;
    CrashReport report(record.fault, "%s", DescribeException(record.fault).c_str());
    listener->OnCrash(report);
}

std::string CrashHandler::DescribeException(const os::FaultInfo& fault, const char* threadName,
                                            std::uint64_t threadId, bool stackOverflow) {
    std::string text;
    if (threadName != nullptr) {
        AssignFormat(text, "%s: ", threadName);
    } else {
        AssignFormat(text, "Thread-%i: ", static_cast<int>(threadId));
    }
    // Tested first, so an overflow is named as such and not as an access violation at a guard
    // address.
    if (stackOverflow) {
        text += "stack overflow";
        return text;
    }
    if (fault.code <= 0) {
        // kill or raise: the address fields mean nothing, the sender does.
        char sent[64];
        std::snprintf(sent, sizeof sent, "signal %d sent by process %d", fault.signal,
                      fault.senderProcess);
        text += sent;
        return text;
    }
    text += ExceptionName(fault.kind);
    if (fault.kind == os::FaultKind::AccessViolation) {
        // 0x%lx: glibc prints a null %p as "(nil)". A fault without an
        // address must not read as one at 0.
        char access[96];
        // The longest text fits: 37 characters for execution prevention, 4 for " (0x", 16 hex
        // digits, the bracket and the final zero make 59 of 96.
        if (fault.addressKnown) {
            std::snprintf(access, sizeof access, "%s (0x%lx)", AccessText(fault.access),
                          static_cast<unsigned long>(fault.address));
        } else {
            std::snprintf(access, sizeof access, "%s (address unknown)", AccessText(fault.access));
        }
        text += access;
    }
    return text;
}

std::string CrashHandler::DescribeException(const os::FaultInfo& fault) {
    // The name, the id and the stack guard are those of the calling thread, so this is right only
    // on the thread that faulted.
    return DescribeException(fault, ReportedThreadName(), CurrentThreadId(), IsStackOverflow(fault));
}

const char* CrashHandler::ExceptionName(os::FaultKind kind) {
    switch (kind) {
        case os::FaultKind::AccessViolation:
            return "access violation";
        case os::FaultKind::Misalignment:
            return "datatype Misalignment";
        case os::FaultKind::InPageError:
            return "in-page error";
        case os::FaultKind::PrivateInstruction:
            return "private instruction";
        case os::FaultKind::IllegalInstruction:
            return "illegal instruction";
        case os::FaultKind::FloatDivideByZero:
            return "float divide by zero";
        case os::FaultKind::FloatOverflow:
            return "float overflow";
        case os::FaultKind::FloatUnderflow:
            return "float underflow";
        case os::FaultKind::FloatInexact:
            return "inexact float result";
        case os::FaultKind::FloatInvalid:
            return "invalid float operation";
        case os::FaultKind::SubscriptOutOfRange:
            return "array bounds exceeded";
        case os::FaultKind::IntegerDivideByZero:
            return "integer divide by zero";
        case os::FaultKind::IntegerOverflow:
            return "integer overflow";
        case os::FaultKind::Breakpoint:
            return "breakpoint";
        case os::FaultKind::SingleStep:
            return "single step";
        case os::FaultKind::Unknown:
            break;
    }
    return "unknown";
}

// Signals without a case, such as SIGBUS, read "Unknown"; OnSignal prints the number beside the
// name, so they can still be told apart.
const char* CrashHandler::SignalName(int signal) {
    switch (signal) {
        case 2:
            return "SIGINT";
        case 4:
            return "SIGILL";
        case 6:
            return "SIGABRT";
        case 8:
            return "SIGFPE";
        case 11:
            return "SIGSEGV";
        case 15:
            return "SIGTERM";
        default:
            return "Unknown";
    }
}

}  // namespace mrth
