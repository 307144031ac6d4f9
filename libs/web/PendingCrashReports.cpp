#include "web/PendingCrashReports.h"

#include "platform/FileLocations.h"
#include "web/ErrorReporter.h"

namespace mrth {

PendingCrashReport SendPendingCrashReport() {
    // The frames of a process that has ended mean nothing now: the text
    // carries the resolved stack.
    return SendPendingCrashReport(
        GetProductDataFolder(), ErrorReporter::IsEnabled(),
        [](const std::string& text) { ErrorReporter::Report(text, nullptr, 0); });
}

}  // namespace mrth
