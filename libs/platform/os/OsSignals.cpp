#include "platform/os/OsSignals.h"
#include "platform/os/OsSystem.h"

#include <pthread.h>
#include <signal.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace mrth::os {
namespace {

static_assert(SignalIllegalInstruction == SIGILL && SignalTrap == SIGTRAP &&
              SignalAbort == SIGABRT && SignalBus == SIGBUS && SignalFloatingPoint == SIGFPE &&
              SignalSegmentation == SIGSEGV);

constexpr int SignalSlots = 65;

// Written while installing (static initialisation, one thread), read by the
// trampoline on any thread.
std::atomic<CrashSignalHandler> s_handlers[SignalSlots];
struct sigaction s_previous[SignalSlots];
std::atomic<bool> s_hasPrevious[SignalSlots];

// Written by the quit handler; lock-free, so safe there.
std::atomic<bool> s_quitSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void QuitSignalHandler(int) {
    s_quitSignalled.store(true, std::memory_order_release);
}

bool ValidSlot(int signal) {
    return signal > 0 && signal < SignalSlots;
}

// Below this an instruction address is a null pointer's, never code.
constexpr std::uintptr_t NullPageBytes = 4096;

// The word at address, or false when it cannot be read: read by the
// kernel, so a bad address fails the call instead of faulting again.
bool ReadWord(std::uintptr_t address, std::uintptr_t& word) {
    iovec local{&word, sizeof word};
    iovec remote{reinterpret_cast<void*>(address), sizeof word};
    return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) ==
           static_cast<ssize_t>(sizeof word);
}

// A call into the null page leaves its return address where the stack
// pointer points (x86-64) or in the link register (AArch64). The context
// is made to look as if that call had returned, so that an unwinder
// stepping through the signal frame starts in the caller; what it was
// before is kept for Restore.
class UnwindStart {
public:
    UnwindStart(void* context, FaultInfo& info) : m_uc(static_cast<ucontext_t*>(context)) {
        info.unwindPc = info.pc;
        if (m_uc == nullptr || info.pc >= NullPageBytes || info.code <= 0) return;
#if defined(__x86_64__)
        std::uintptr_t returnAddress = 0;
        if (!ReadWord(info.sp, returnAddress) || returnAddress < NullPageBytes) return;
        m_pc = m_uc->uc_mcontext.gregs[REG_RIP];
        m_sp = m_uc->uc_mcontext.gregs[REG_RSP];
        m_uc->uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(returnAddress);
        m_uc->uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(info.sp + sizeof returnAddress);
        info.unwindPc = returnAddress;
        m_moved = true;
#elif defined(__aarch64__)
        const std::uintptr_t returnAddress = m_uc->uc_mcontext.regs[30];
        if (returnAddress < NullPageBytes) return;
        m_pc = m_uc->uc_mcontext.pc;
        m_uc->uc_mcontext.pc = returnAddress;
        info.unwindPc = returnAddress;
        m_moved = true;
#endif
    }
    // The context as the fault left it: returning resumes (and faults) there.
    void Restore() {
        if (!m_moved) return;
#if defined(__x86_64__)
        m_uc->uc_mcontext.gregs[REG_RIP] = m_pc;
        m_uc->uc_mcontext.gregs[REG_RSP] = m_sp;
#elif defined(__aarch64__)
        m_uc->uc_mcontext.pc = m_pc;
#endif
    }

private:
    ucontext_t* m_uc;
    bool m_moved = false;
#if defined(__x86_64__)
    greg_t m_pc = 0;
    greg_t m_sp = 0;
#else
    std::uint64_t m_pc = 0;
#endif
};

void ReadContext(const void* context, FaultInfo& info) {
    if (context == nullptr) return;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    info.pc = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    info.sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    info.pageFaultBits = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_ERR]);
#elif defined(__aarch64__)
    info.pc = static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
    info.sp = static_cast<std::uintptr_t>(uc->uc_mcontext.sp);
#else
    (void)uc;
#endif
}

extern "C" void CrashSignalTrampoline(int signal, siginfo_t* siginfo, void* context) {
    const int savedErrno = errno;
    const CrashSignalHandler handler =
        ValidSlot(signal) ? s_handlers[signal].load(std::memory_order_acquire) : nullptr;
    FaultInfo info;
    info.signal = signal;
    if (siginfo != nullptr) {
        info.code = siginfo->si_code;
        info.address = reinterpret_cast<std::uintptr_t>(siginfo->si_addr);
        // kill, sigqueue, tgkill and raise name their sender; faults do not.
        if (siginfo->si_code <= 0) info.senderProcess = siginfo->si_pid;
    }
    ReadContext(context, info);
    info.addressKnown = FaultAddressKnown(signal, info.code);
    info.kind = DecodeFaultKind(signal, info.code);
    info.access = DecodeFaultAccess(signal, info.code, info.pageFaultBits);
    info.refaultsOnReturn = info.code > 0 && signal != SIGTRAP && signal != SIGABRT;
    UnwindStart unwind(context, info);
    if (handler != nullptr) {
        handler(info);
        unwind.Restore();
    } else {
        unwind.Restore();
        // Installed for no one: end as the system would.
        RestoreDefaultSignalAction(signal);
        if (!info.refaultsOnReturn) RaiseSignal(signal);
    }
    errno = savedErrno;
}

}  // namespace

FaultKind DecodeFaultKind(int signal, int code) {
    switch (signal) {
        case SIGSEGV:
            return FaultKind::AccessViolation;
        case SIGBUS:
            if (code == BUS_ADRALN) return FaultKind::Misalignment;
            if (code == BUS_ADRERR) return FaultKind::InPageError;
            return FaultKind::Unknown;
        case SIGILL:
            return code == ILL_PRVOPC ? FaultKind::PrivateInstruction
                                      : FaultKind::IllegalInstruction;
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV:
                    return FaultKind::IntegerDivideByZero;
                case FPE_INTOVF:
                    return FaultKind::IntegerOverflow;
                case FPE_FLTDIV:
                    return FaultKind::FloatDivideByZero;
                case FPE_FLTOVF:
                    return FaultKind::FloatOverflow;
                case FPE_FLTUND:
                    return FaultKind::FloatUnderflow;
                case FPE_FLTRES:
                    return FaultKind::FloatInexact;
                case FPE_FLTINV:
                    return FaultKind::FloatInvalid;
                case FPE_FLTSUB:
                    return FaultKind::SubscriptOutOfRange;
                default:
                    return FaultKind::Unknown;
            }
        case SIGTRAP:
            // x86 reports int3 as SI_KERNEL rather than TRAP_BRKPT.
            if (code == TRAP_BRKPT || code == SI_KERNEL) return FaultKind::Breakpoint;
            if (code == TRAP_TRACE) return FaultKind::SingleStep;
            return FaultKind::Unknown;
        default:
            return FaultKind::Unknown;
    }
}

bool FaultAddressKnown(int signal, int code) {
    return !((signal == SIGSEGV || signal == SIGBUS) && code == SI_KERNEL);
}

FaultAccess DecodeFaultAccess(int signal, int code, std::uint64_t pageFaultBits) {
    // Only a page fault carries the error code; SI_KERNEL is a protection
    // fault without one, and a sent signal has none.
    if (signal != SIGSEGV || code <= 0 || code == SI_KERNEL) return FaultAccess::Other;
    if ((pageFaultBits & (1u << 4)) != 0) return FaultAccess::Execute;
    if ((pageFaultBits & (1u << 1)) != 0) return FaultAccess::Write;
    return FaultAccess::Read;
}

bool InstallCrashSignalHandler(int signal, CrashSignalHandler handler) {
    if (!ValidSlot(signal) || handler == nullptr) return false;
    s_handlers[signal].store(handler, std::memory_order_release);
    struct sigaction action {};
    action.sa_sigaction = &CrashSignalTrampoline;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    if (::sigaction(signal, &action, &previous) != 0) return false;
    // Installing twice must not keep our own trampoline as "previous".
    if (!s_hasPrevious[signal].load(std::memory_order_acquire)) {
        s_previous[signal] = previous;
        s_hasPrevious[signal].store(true, std::memory_order_release);
    }
    return true;
}

void RestoreDefaultSignalAction(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

void RestorePreviousSignalAction(int signal) {
    if (!ValidSlot(signal) || !s_hasPrevious[signal].load(std::memory_order_acquire)) {
        RestoreDefaultSignalAction(signal);
        return;
    }
    ::sigaction(signal, &s_previous[signal], nullptr);
}

bool HasDefaultSignalAction(int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) return false;
    return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
}

void RaiseSignal(int signal) {
    ::raise(signal);
}

void ArmProcessAlarm(unsigned seconds) {
    RestoreDefaultSignalAction(SIGALRM);
    ::alarm(seconds);
}

void LatchQuitSignals() {
    struct sigaction action {};
    action.sa_handler = &QuitSignalHandler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // One sent before the program could catch it, while a parent kept it
    // blocked, is pending: it arrives now, and latches.
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGINT);
    sigaddset(&quit, SIGTERM);
    ::pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
}

bool QuitSignalled() {
    return s_quitSignalled.load(std::memory_order_acquire);
}

void ClearQuitSignal() {
    s_quitSignalled.store(false, std::memory_order_release);
}

bool CurrentThreadStackGuard(std::uintptr_t& low, std::uintptr_t& high) {
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return false;
    void* stackLow = nullptr;
    std::size_t stackBytes = 0;
    std::size_t guardBytes = 0;
    const bool known = ::pthread_attr_getstack(&attributes, &stackLow, &stackBytes) == 0 &&
                       ::pthread_attr_getguardsize(&attributes, &guardBytes) == 0;
    ::pthread_attr_destroy(&attributes);
    if (!known || stackLow == nullptr) return false;
    // The guard lies just below the usable stack. The main thread reports no
    // guard size: the system refuses to grow its stack past the limit, so the
    // page below the lowest usable address is where an overflow lands.
    const std::uintptr_t page = PageBytes();
    const std::uintptr_t guard = guardBytes > page ? guardBytes : page;
    high = reinterpret_cast<std::uintptr_t>(stackLow);
    low = high > guard ? high - guard : 0;
    return true;
}

}  // namespace mrth::os
