/*
 * Declares a handler without data members of its own, whose overrides differ only in the banner
 * that a fatal report gets.
 */
#pragma once
// The default reporter: prints reports to standard error.

#include "core/Report.h"

namespace mrth {

class StderrReportHandler final : public ReportHandler {
public:
    // Being constexpr, it lets a static instance be constant-initialised, ready before dynamic
    // initialisers run.
    constexpr StderrReportHandler() = default;
    void Assert(const char* expression, const char* file, unsigned line, const char* format,
                std::va_list args) override;
    void Fatal(const char* expression, const char* file, unsigned line, unsigned skip,
               const char* format, std::va_list args) override;
    void Trap(const char* expression, const char* file, unsigned line, const char* format,
              std::va_list args) override;
};

}  // namespace mrth
