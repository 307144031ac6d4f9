#pragma once
// Crash signals on the host: handlers that run on the thread's alternate
// signal stack, the facts of a fault read from siginfo and the interrupted
// context, and ending the process by a signal.

#include <cstdint>

namespace mrth::os {

// Linux's signal numbers.
enum SignalNumber : int {
    SignalIllegalInstruction = 4,
    SignalTrap = 5,
    SignalAbort = 6,
    SignalBus = 7,
    SignalFloatingPoint = 8,
    SignalSegmentation = 11,
};

// What the processor (or the sender) says went wrong.
enum class FaultKind {
    AccessViolation,
    Misalignment,
    InPageError,
    PrivateInstruction,
    IllegalInstruction,
    FloatDivideByZero,
    FloatOverflow,
    FloatUnderflow,
    FloatInexact,
    FloatInvalid,
    SubscriptOutOfRange,
    IntegerDivideByZero,
    IntegerOverflow,
    Breakpoint,
    SingleStep,
    Unknown,
};

// For access violations: what the faulting instruction tried to do.
enum class FaultAccess { Read, Write, Execute, Other };

struct FaultInfo {
    int signal = 0;
    int code = 0;                     // si_code; 0 or less: sent by a process
    int senderProcess = 0;            // si_pid of a sent signal, else 0
    std::uintptr_t address = 0;       // si_addr: the faulting address
    // False when the system gives no address: a general protection fault
    // (a non-canonical pointer, SI_KERNEL) reports 0 in si_addr.
    bool addressKnown = true;
    std::uintptr_t pc = 0;            // the interrupted instruction
    std::uintptr_t sp = 0;            // the interrupted stack pointer
    // Where a backtrace of the fault starts: pc, or for a jump to an address
    // in the null page (a call through a null function pointer), the call's
    // return address (read at sp). While the handler runs the context the
    // unwinder steps through says so; it is restored afterwards.
    std::uintptr_t unwindPc = 0;
    std::uint64_t pageFaultBits = 0;  // the processor's page-fault error code
    FaultKind kind = FaultKind::Unknown;
    FaultAccess access = FaultAccess::Other;
    // A processor fault that happens again when the handler returns (the
    // instruction runs again); false for a signal sent by kill, raise or abort.
    bool refaultsOnReturn = false;
};

// The kind and access of a fault, from the signal, si_code and the
// page-fault error code (bit 1 write, bit 4 instruction fetch).
FaultKind DecodeFaultKind(int signal, int code);
// Whether si_addr holds the faulting address for this signal and si_code.
bool FaultAddressKnown(int signal, int code);
FaultAccess DecodeFaultAccess(int signal, int code, std::uint64_t pageFaultBits);

// Runs on the faulting thread, on its alternate signal stack when it has one.
using CrashSignalHandler = void (*)(const FaultInfo& info);

// Installs handler for signal (the action it replaces is kept for
// RestorePreviousSignalAction). False when the system refuses.
bool InstallCrashSignalHandler(int signal, CrashSignalHandler handler);
// The default action for signal.
void RestoreDefaultSignalAction(int signal);
// The action InstallCrashSignalHandler replaced (the default when none was kept).
void RestorePreviousSignalAction(int signal);
// True while signal has its default action.
bool HasDefaultSignalAction(int signal);
// Sends signal to the calling thread. Inside a handler of the same signal it
// stays pending until the handler returns, and is then delivered.
void RaiseSignal(int signal);
// Puts SIGALRM back to its default action and asks for it after seconds: the
// process then ends, whatever it is doing.
void ArmProcessAlarm(unsigned seconds);

// Catches SIGINT and SIGTERM from now on as a quit request that stays set:
// one that arrives while the program is still starting is not lost. The
// events subsystem, started later, leaves the two signals to these handlers.
// The two are unblocked on the calling thread (and so on the threads it
// starts later). Main thread, first thing at program start.
void LatchQuitSignals();
// Whether SIGINT or SIGTERM arrived since LatchQuitSignals (or the last
// ClearQuitSignal). Any thread.
bool QuitSignalled();
// Forgets an arrived quit signal (tests that run programs in one process).
void ClearQuitSignal();

// The calling thread's stack guard area [low, high): an access there is a
// stack overflow. False when the system does not tell.
bool CurrentThreadStackGuard(std::uintptr_t& low, std::uintptr_t& high);

}  // namespace mrth::os
