/*
 * Turns reports into text on standard error. The three handler methods share one routine, which
 * writes the formatted message, if there is one, on its own line and then a line with the place
 * and the failed expression. No state is kept between calls.
 */
#include "core/StderrReportHandler.h"

#include <cstdio>
#include <cstring>

#include "platform/os/OsConsole.h"

namespace mrth {
namespace {

// Fixed buffers: this runs on failed allocations, so it must not allocate.
constexpr std::size_t LineChars = 2048;

void WriteText(const char* text) {
    os::WriteAll(os::Stream::Error, text, std::strlen(text));
}

void WriteReport(const char* expression, const char* file, unsigned line, const char* format,
                 std::va_list args) {
    char buffer[LineChars];
    if (format != nullptr) {
        // Formatting leaves a va_list unusable, so a copy is consumed and the caller's list stays
        // intact.
        std::va_list copy;
        va_copy(copy, args);
        // A message over 2047 characters is cut to fit; the newline is written separately and so
        // survives the cut.
        std::vsnprintf(buffer, sizeof(buffer), format, copy);
        va_end(copy);
        WriteText(buffer);
        WriteText("\n");
    }
    if (expression != nullptr) {
        std::snprintf(buffer, sizeof(buffer), "%s(%d): %s\n", file, static_cast<int>(line),
                      expression);
    } else {
        std::snprintf(buffer, sizeof(buffer), "%s(%d)\n", file, static_cast<int>(line));
    }
    WriteText(buffer);
}

}  // namespace

void StderrReportHandler::Assert(const char* expression, const char* file, unsigned line,
                                 const char* format, std::va_list args) {
    WriteReport(expression, file, line, format, args);
}

// The banner has no newline, so the report's first line continues it. The skip count is ignored,
// and the method returns after printing.
void StderrReportHandler::Fatal(const char* expression, const char* file, unsigned line, unsigned,
                                const char* format, std::va_list args) {
    WriteText("** FATAL ERROR **");
    WriteReport(expression, file, line, format, args);
}

void StderrReportHandler::Trap(const char* expression, const char* file, unsigned line,
                               const char* format, std::va_list args) {
    WriteReport(expression, file, line, format, args);
}

}  // namespace mrth
