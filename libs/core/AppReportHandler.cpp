#include "core/AppReportHandler.h"

#include <csignal>

#include "core/CallStackCapture.h"
#include "core/CrashHandler.h"
#include "core/CrashListener.h"
#include "core/CrashReport.h"
#include "core/LogManager.h"
#include "core/StringUtils.h"

namespace mrth {

AppReportHandler::AppReportHandler()
    : m_logManager(&LogManager::Instance()), m_previous(SetReportHandler(this)) {}

AppReportHandler::~AppReportHandler() {
    SetReportHandler(m_previous);
}

std::string AppReportHandler::ComposeText(const char* expression, const char* format,
                                          std::va_list args, const char* defaultText) {
    std::string text;
    if (expression != nullptr) {
        text += expression;
        text += " - ";
    }
    if (format != nullptr) {
        std::va_list copy;
        va_copy(copy, args);
        std::string message;
        AssignFormatV(message, format, copy);
        va_end(copy);
        text += message;
    } else {
        text += defaultText;
    }
    return text;
}

void AppReportHandler::Assert(const char* expression, const char*, unsigned, const char* format,
                              std::va_list args) {
    // Not fatal: the text only goes to the log, and the program goes on.
    std::string text = ComposeText(expression, format, args, "Assertion failed!");
    text += '\n';
    m_logManager->Log(0, 1, nullptr, 0, "%s", text.c_str());
}

void AppReportHandler::Fatal(const char* expression, const char* file, unsigned line,
                             unsigned skip, const char* format, std::va_list args) {
    // Without a listener nothing would record the report: fall back to the
    // stderr report so an early fatal error still leaves a trace.
    CrashListener* listener = CurrentCrashListener();
    if (listener == nullptr) {
        StderrReporter().Fatal(expression, file, line, skip, format, args);
        return;
    }
    const std::string text = ComposeText(expression, format, args, "Fatal error occured!");
    // Leaves out this function and ReportAssert (or ReportMessage): the stack
    // starts at the code that reported.
    void* frames[CrashReport::MaxFrames];
    const int count = CaptureStackBackTrace(skip + 2, CrashReport::MaxFrames, frames);
    CrashReport report(frames, count, file, static_cast<int>(line), text.c_str());
    listener->OnCrash(report);
    // The caller's stop that follows must end the process without a second report.
    CrashHandler::RemoveHandlers();
}

void AppReportHandler::Trap(const char*, const char*, unsigned, const char*, std::va_list) {
    std::raise(SIGTRAP);
}

}  // namespace mrth
