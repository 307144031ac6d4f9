#include "platform/os/OsClock.h"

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

}  // namespace mrth::os
