#pragma once
// The process clock seam: every pace, tick, timer and timeout reads time here,
// so tests can run them on a fake clock.

#include <cstdint>

namespace mrth {

inline constexpr std::uint64_t NanosecondsPerMillisecond = 1'000'000;

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic nanoseconds; never decreases.
    virtual std::uint64_t NowNanoseconds() const = 0;
    // Sleeps until NowNanoseconds() reaches the deadline.
    virtual void SleepUntil(std::uint64_t deadlineNanoseconds) = 0;
    // The same for a sleep that must end on time (frame pacing): the
    // system clock wakes it without the host's usual deferral.
    virtual void SleepUntilPrecise(std::uint64_t deadlineNanoseconds) {
        SleepUntil(deadlineNanoseconds);
    }
};

// The current process clock: the system's monotonic clock unless a test
// installed another.
Clock& ProcessClock();

// Installs a clock for the whole process; null restores the system clock.
// The caller keeps the clock alive while it is installed.
void SetProcessClock(Clock* clock);

inline std::uint64_t NowNanoseconds() { return ProcessClock().NowNanoseconds(); }

// Installs a clock for a scope (tests).
class ScopedProcessClock {
public:
    explicit ScopedProcessClock(Clock& clock) { SetProcessClock(&clock); }
    ~ScopedProcessClock() { SetProcessClock(nullptr); }
    ScopedProcessClock(const ScopedProcessClock&) = delete;
    ScopedProcessClock& operator=(const ScopedProcessClock&) = delete;
};

}  // namespace mrth
