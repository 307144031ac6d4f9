#pragma once
// Starting helper programs that run on their own (a browser for a link).

#include <string>
#include <vector>

namespace mrth::os {

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts argv[0], looked up on PATH, with argv as its arguments and no
    // shell between. True once it started; the caller does not wait for it.
    [[nodiscard]] virtual bool Launch(const std::vector<std::string>& argv) = 0;
};

// The host's launcher: posix_spawnp, the child reaped in the background.
Launcher& SpawnLauncher();

// As SpawnLauncher().Launch, giving the child's process id (for tests that
// watch it being reaped). pid is left alone on failure.
[[nodiscard]] bool SpawnReaped(const std::vector<std::string>& argv, int& pid);

}  // namespace mrth::os
