#include "platform/os/OsClock.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace mrth::os {

std::uint64_t MonotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * NanosecondsPerSecond +
           static_cast<std::uint64_t>(now.tv_nsec);
}

void SleepUntilMonotonic(std::uint64_t deadlineNanoseconds) {
    timespec deadline{};
    deadline.tv_sec = static_cast<time_t>(deadlineNanoseconds / NanosecondsPerSecond);
    deadline.tv_nsec = static_cast<long>(deadlineNanoseconds % NanosecondsPerSecond);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void SleepUntilMonotonicPrecise(std::uint64_t deadlineNanoseconds) {
    // The kernel may defer a sleeper's wake-up by the thread's timer slack
    // (50 us by default) to batch timers, and a busy host wakes it later
    // still: the sleep ends a little early, the rest is waited out awake.
    if (deadlineNanoseconds > PreciseSpinNs) {
        const int previous = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
        const bool tightened = previous > PreciseTimerSlackNs &&
                               ::prctl(PR_SET_TIMERSLACK, PreciseTimerSlackNs, 0, 0, 0) == 0;
        SleepUntilMonotonic(deadlineNanoseconds - PreciseSpinNs);
        if (tightened) (void)::prctl(PR_SET_TIMERSLACK, previous, 0, 0, 0);
    }
    while (MonotonicNanoseconds() < deadlineNanoseconds) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

}  // namespace mrth::os
