#pragma once
// The host's monotonic clock. Everything else reads time through
// core/Clock.h, which tests can replace with a fake clock.

#include <cstdint>

namespace mrth::os {

constexpr std::uint64_t NanosecondsPerSecond = 1'000'000'000;

// Nanoseconds of CLOCK_MONOTONIC.
std::uint64_t MonotonicNanoseconds();

// Sleeps until the monotonic clock reaches the deadline (absolute, so
// repeated sleeps do not drift). Returns at once for a past deadline.
void SleepUntilMonotonic(std::uint64_t deadlineNanoseconds);

}  // namespace mrth::os
