#pragma once
// The start-up step that sends the report a crash left behind.

#include "platform/CrashLogListener.h"

namespace mrth {

// Hands the report waiting in the product data folder to
// ErrorReporter::Report while reporting is enabled. The application calls it
// at start, once the reporter's address is configured.
[[nodiscard]] PendingCrashReport SendPendingCrashReport();

}  // namespace mrth
