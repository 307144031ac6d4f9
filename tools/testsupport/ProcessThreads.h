#pragma once
// The process's threads by their OS-visible names (the first 15 characters
// of what a thread is called): whether one runs, and a wait for threads that
// end on their own, which nobody joins, before a test looks at process-wide
// state they touch (the heap counters see every thread's calls).

#include <chrono>
#include <string_view>

namespace mrth::test {

// True when a thread of the process has a name that starts with namePrefix.
[[nodiscard]] bool AnyThreadNamed(std::string_view namePrefix);

// The same for another process, found by its id (false when it is gone).
[[nodiscard]] bool AnyThreadNamed(long processId, std::string_view namePrefix);

// Waits up to limit until no thread of the process has a name that starts
// with namePrefix; true when none is left.
[[nodiscard]] bool WaitForThreadsToEnd(std::string_view namePrefix,
                                       std::chrono::milliseconds limit);

}  // namespace mrth::test
