#pragma once
// Fatal reports of context creation, make-current and buffer swaps: a
// failure here leaves nothing to draw with, so each report stops the program.

#include <string>

namespace mrth::render {

// "after %s() - %s" with our failing call and the platform's reason
// ("after %s()" when it gave none), then StopProgram.
[[noreturn]] void ReportContextFailure(const char* file, unsigned line, const char* function,
                                       const std::string& reason);

// The message as it is, then StopProgram.
[[noreturn]] void ReportContextFatal(const char* file, unsigned line, const char* message);

}  // namespace mrth::render
