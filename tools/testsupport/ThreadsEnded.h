#pragma once
// Waits for threads that end on their own, which nobody joins, to be gone
// before a test looks at process-wide state they touch (the heap counters
// see every thread's calls).

#include <chrono>
#include <string_view>

namespace mrth::test {

// Waits up to limit until no thread of the process has an OS-visible name
// that starts with namePrefix; true when none is left.
[[nodiscard]] bool WaitForThreadsToEnd(std::string_view namePrefix,
                                       std::chrono::milliseconds limit);

}  // namespace mrth::test
