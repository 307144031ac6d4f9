#pragma once
// Polling wait for tests whose condition has no event to wait on (another
// thread's progress, the X server, a child process).

#include <chrono>
#include <functional>
#include <thread>

namespace mrth::test {

// Polls `done` every `interval` until it answers true or `patience` has
// passed; true when it answered true.
inline bool WaitUntil(std::chrono::steady_clock::duration patience,
                      const std::function<bool()>& done,
                      std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(interval);
    }
    return done();
}

}  // namespace mrth::test
