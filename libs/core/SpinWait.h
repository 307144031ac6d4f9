#pragma once
// A bounded spin for hand-offs that are usually answered within a few
// microseconds: cheaper than the sleep and the wake that ends it, and it
// gives up (for the caller to sleep) once that is no longer likely.

#include <chrono>
#include <cstdint>
#include <thread>

#include "core/SpinMutex.h"

namespace mrth {

// Looks at ready() until it holds (true) or about `nanoseconds` of steady
// time have passed (false). A short run of pauses first; then each look
// yields, so the thread that will answer gets the processor when the two
// share one.
template <class Ready>
bool SpinFor(Ready&& ready, std::int64_t nanoseconds) {
    constexpr int PausedLooks = 64;
    for (int look = 0; look < PausedLooks; ++look) {
        if (ready()) return true;
        CpuRelax();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(nanoseconds);
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return ready();
        std::this_thread::yield();
    }
}

}  // namespace mrth
