/*
 * Prints the fatal context reports, the path cut to start at "libs/", and stops the program after
 * each.
 */
#include "hal/render/ContextReport.h"

#include <cstring>

#include "core/Report.h"

namespace mrth::render {
namespace {

// Reports name the file from the source root, as the build's paths vary.
const char* FromSourceRoot(const char* file) {
    // The first match counts: "/build/libs/hal/A.cpp" becomes "libs/hal/A.cpp".
    const char* const libs = std::strstr(file, "libs/");
    return libs != nullptr ? libs : file;
}

}  // namespace

void ReportContextFailure(const char* file, unsigned line, const char* function,
                          const std::string& reason) {
    if (reason.empty()) {
        ReportMessage(FromSourceRoot(file), line, 0, "after %s()", function);
    } else {
        ReportMessage(FromSourceRoot(file), line, 0, "after %s() - %s", function, reason.c_str());
    }
    StopProgram();
}

void ReportContextFatal(const char* file, unsigned line, const char* message) {
    // Passed as an argument, not as the format, so a percent sign in the message prints unchanged.
    ReportMessage(FromSourceRoot(file), line, 0, "%s", message);
    StopProgram();
}

}  // namespace mrth::render
