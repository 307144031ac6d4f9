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

// A precise sleep: the kernel may wake it at most PreciseTimerSlackNs
// late, and it wakes PreciseSpinNs early to wait out the rest awake.
constexpr int PreciseTimerSlackNs = 1'000;
constexpr std::uint64_t PreciseSpinNs = 200'000;

// The same, returning within a microsecond or so of the deadline unless
// the host wakes the thread more than PreciseSpinNs late (a frame's
// pacing: every late wake-up is an uneven frame). It spins up to
// PreciseSpinNs of each sleep.
void SleepUntilMonotonicPrecise(std::uint64_t deadlineNanoseconds);

}  // namespace mrth::os
