/*
 * Routes fatal reports to a replaceable handler and ends the process. The handler and the hook sit
 * in atomics, so they can be swapped while other threads report. The two Report functions pass
 * their arguments on unformatted, whereas FatalError formats the text itself, logs it, calls the
 * hook and then aborts.
 */
#include "core/Report.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/LogManager.h"
#include "core/StderrReportHandler.h"

namespace mrth {
namespace {

// Initialised at compile time, so static constructors in other units can already report through
// it.
constinit StderrReportHandler s_stderrReporter;
std::atomic<ReportHandler*> s_current{nullptr};
std::atomic<FatalErrorHook> s_fatalHook{nullptr};

constexpr std::size_t FatalMessageChars = 2048;

}  // namespace

ReportHandler& StderrReporter() { return s_stderrReporter; }

ReportHandler& CurrentReportHandler() {
    ReportHandler* handler = s_current.load(std::memory_order_acquire);
    // Null stands for the stderr reporter, so callers get a usable handler before anything is
    // installed.
    return handler != nullptr ? *handler : s_stderrReporter;
}

ReportHandler* SetReportHandler(ReportHandler* handler) {
    // The exchange is one atomic step, so of two threads installing at once, each gets the handler
    // it actually replaced.
    ReportHandler* previous = s_current.exchange(handler, std::memory_order_acq_rel);
    return previous != nullptr ? previous : &s_stderrReporter;
}

void ReportAssert(const char* expression, const char* file, unsigned line, unsigned skip,
                  const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    CurrentReportHandler().Fatal(expression, file, line, skip, format, args);
    va_end(args);
}

void ReportMessage(const char* file, unsigned line, unsigned skip, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    CurrentReportHandler().Fatal(nullptr, file, line, skip, format, args);
    va_end(args);
}

void FatalError(const char* file, unsigned line, const char* format, ...) {
    char fixed[FatalMessageChars];
    std::va_list args;
    va_start(args, format);
    // The first vsnprintf consumes args, so a second pass needs its own copy.
    std::va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(fixed, sizeof(fixed), format, args);
    va_end(args);
    const char* message = fixed;
    std::string grown;
    // The needed length excludes the terminator: 2047 characters still fit the fixed buffer, 2048
    // do not.
    if (needed >= static_cast<int>(sizeof(fixed))) {
        grown.resize(static_cast<std::size_t>(needed));
        std::vsnprintf(grown.data(), grown.size() + 1, format, copy);
        message = grown.c_str();
    }
    va_end(copy);
    // Passed through "%s" so that percent signs in the finished message are not read as
    // conversions.
    LogManager::Instance().Log(0, LogManager::FatalLevel, file, line, "%s", message);
    if (const FatalErrorHook hook = s_fatalHook.load(std::memory_order_acquire)) {
        hook(message, 2, file);
    }
    std::abort();
}

__attribute__((no_sanitize("null", "address"))) void StopProgram() {
    // A volatile pointer keeps the compiler from seeing the null store (GCC
    // would turn a literal one into an illegal instruction), and a volatile
    // store keeps an optimised build from dropping it as dead before the
    // abort; the crash handler needs an access fault at address 0.
    volatile int* volatile target = nullptr;
    *target = static_cast<int>(0xf0faf0fa);
    // Reached only if the store does not fault; the function must not return.
    std::abort();
}

void SetFatalErrorHook(FatalErrorHook hook) { s_fatalHook.store(hook, std::memory_order_release); }

FatalErrorHook CurrentFatalErrorHook() { return s_fatalHook.load(std::memory_order_acquire); }

}  // namespace mrth
