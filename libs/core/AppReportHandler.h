#pragma once
// The application's reporter: current while the application object lives.
// A fatal report becomes a crash report handed to the crash listener.

#include <string>

#include "core/Report.h"

namespace mrth {

class LogManager;

class AppReportHandler final : public ReportHandler {
public:
    // Becomes the current reporter; destruction restores the previous one.
    AppReportHandler();
    ~AppReportHandler() override;
    AppReportHandler(const AppReportHandler&) = delete;
    AppReportHandler& operator=(const AppReportHandler&) = delete;

    void Assert(const char* expression, const char* file, unsigned line, const char* format,
                std::va_list args) override;
    void Fatal(const char* expression, const char* file, unsigned line, unsigned skip,
               const char* format, std::va_list args) override;
    void Trap(const char* expression, const char* file, unsigned line, const char* format,
              std::va_list args) override;

    // "<expression> - " then the message, or defaultText without a format.
    static std::string ComposeText(const char* expression, const char* format, std::va_list args,
                                   const char* defaultText);

private:
    LogManager* m_logManager;
    ReportHandler* m_previous;
};

}  // namespace mrth
