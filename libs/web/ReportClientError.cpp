/*
 * Passes an error text and its frames to the reporter, the first overload asking the reporter for
 * its enabled state and the second doing the work.
 */
#include "web/ReportClientError.h"

namespace mrth {

void ReportClientError(ErrorReporter& reporter, const std::string& text,
                       std::span<void* const> frames) {
    ReportClientError(reporter, ErrorReporter::IsEnabled(), text, frames);
}

void ReportClientError(ErrorReporter& reporter, bool reporterEnabled, const std::string& text,
                       std::span<void* const> frames) {
    // Without a base address there is nowhere to send to, so the text is dropped silently.
    if (!reporterEnabled || reporter.BaseUrl().empty()) return;
    reporter.Report(text.c_str(), frames);
}

}  // namespace mrth
