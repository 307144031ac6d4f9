#pragma once
// Fatal reporting. ReportAssert and ReportMessage hand a report to the
// current reporter and return; the caller then stops the program with
// StopProgram. FatalError formats, calls the error-report hook and aborts.

#include <cstdarg>

namespace mrth {

class ReportHandler {
public:
    virtual ~ReportHandler() = default;
    // expression and format may be null. args is the format's argument list.
    virtual void Assert(const char* expression, const char* file, unsigned line,
                        const char* format, std::va_list args) = 0;
    // skip: extra stack frames to leave out of a captured call stack.
    virtual void Fatal(const char* expression, const char* file, unsigned line, unsigned skip,
                       const char* format, std::va_list args) = 0;
    virtual void Trap(const char* expression, const char* file, unsigned line, const char* format,
                      std::va_list args) = 0;
};

// The current reporter (the stderr reporter until an application installs its own).
ReportHandler& CurrentReportHandler();
// Makes handler current and returns the previous one; null restores the stderr reporter.
ReportHandler* SetReportHandler(ReportHandler* handler);
// The process's stderr reporter, always available.
ReportHandler& StderrReporter();

void ReportAssert(const char* expression, const char* file, unsigned line, unsigned skip,
                  const char* format, ...) __attribute__((format(printf, 5, 6)));
void ReportMessage(const char* file, unsigned line, unsigned skip, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

[[noreturn]] void FatalError(const char* file, unsigned line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Ends the process by writing 0xf0faf0fa to address 0; the crash handler
// turns the access fault into a report unless one was already made.
[[noreturn]] void StopProgram();

// The error-report hook FatalError calls with (message, 2, file); installed
// by the error reporter once its address is configured.
using FatalErrorHook = void (*)(const char* message, int kind, const char* file);
void SetFatalErrorHook(FatalErrorHook hook);
FatalErrorHook CurrentFatalErrorHook();

}  // namespace mrth
