#pragma once
// The one way game code reports an error of its own: sent while the
// process's reporter is enabled and has a base address, else dropped.

#include <span>
#include <string>

#include "web/ErrorReporter.h"

namespace mrth {

// Sends text (and frames, innermost first, when given) through reporter on
// the calling thread.
void ReportClientError(ErrorReporter& reporter, const std::string& text,
                       std::span<void* const> frames = {});

// The same with the reporter's enabled state given, for callers that test
// a state other than the process's (tests).
void ReportClientError(ErrorReporter& reporter, bool reporterEnabled, const std::string& text,
                       std::span<void* const> frames = {});

}  // namespace mrth
