#pragma once
// Helper programs run without a shell, their standard output captured.

#include <cstddef>
#include <string>
#include <vector>

namespace mrth::os {

enum class ChildRun {
    Exited,      // the program ran and exited; see ChildOutput
    NotStarted,  // not found on PATH, not executable, or no resources to start it
};

struct ChildOutput {
    int exitCode = -1;       // the program's exit code; -1 when a signal ended it
    std::string output;      // standard output, at most the byte limit
    bool truncated = false;  // the program wrote more than the limit
};

// Runs argv[0], looked up on PATH, with argv as its arguments; standard input
// and standard error are /dev/null. Reads its standard output to the end,
// keeping at most maxOutputBytes, and waits for it to exit.
[[nodiscard]] ChildRun RunCapturingOutput(const std::vector<std::string>& argv,
                                          std::size_t maxOutputBytes, ChildOutput& result);

}  // namespace mrth::os
