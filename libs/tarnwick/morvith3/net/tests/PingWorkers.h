#pragma once
// A connected stream asks the process's ping manager about its peer. The
// manager's workers ("Ping <slot>") end on their own once the stream is gone
// and their echo is done; nobody joins them. A test that counts heap calls,
// which sees every thread's, waits for them first (and, when its own streams
// ran while it counted, before it stops counting).

#include <chrono>

#include "testsupport/ProcessThreads.h"

namespace mrth::test {

[[nodiscard]] inline bool WaitForPingWorkersToEnd() {
    return WaitForThreadsToEnd("Ping ", std::chrono::seconds(30));
}

}  // namespace mrth::test
