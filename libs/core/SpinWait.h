#pragma once
// A bounded spin for hand-offs that are usually answered within a few
// microseconds: cheaper than the sleep and the wake that ends it, and it
// gives up (for the caller to sleep) once that is no longer likely.

#include <chrono>
#include <cstdint>

#include "core/SpinMutex.h"

namespace mrth {

// Looks at ready() until it holds (true) or about `nanoseconds` of steady
// time have passed (false). The clock is read once every few looks.
template <class Ready>
bool SpinFor(Ready&& ready, std::int64_t nanoseconds) {
    constexpr int LooksPerClockRead = 32;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(nanoseconds);
    for (;;) {
        for (int look = 0; look < LooksPerClockRead; ++look) {
            if (ready()) return true;
            CpuRelax();
        }
        if (std::chrono::steady_clock::now() >= deadline) return ready();
    }
}

}  // namespace mrth
