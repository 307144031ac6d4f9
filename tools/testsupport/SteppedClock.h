#pragma once
// A process clock that moves only when the test moves it. A sleep waits
// until the time has reached its deadline, so a program paced by the clock
// runs one step each time the test moves the time on; the test sees how
// many threads sleep precisely (a frame loop's pacing) and until when, to
// step a running program frame by frame.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/Clock.h"

namespace mrth::test {

class SteppedClock final : public Clock {
public:
    explicit SteppedClock(std::uint64_t startNanoseconds) : m_now(startNanoseconds) {}

    std::uint64_t NowNanoseconds() const override;
    void SleepUntil(std::uint64_t deadlineNanoseconds) override;
    // Counted apart: the frame loop's pacing sleeps so.
    void SleepUntilPrecise(std::uint64_t deadlineNanoseconds) override;

    // Moves the time on (never back) and wakes the sleeps it passes.
    void AdvanceTo(std::uint64_t nanoseconds);
    void Advance(std::uint64_t nanoseconds);

    // Waits, in real time up to timeout, until a precise sleep waits for a
    // deadline after now; false after the time given.
    bool WaitForPreciseSleeper(std::chrono::milliseconds timeout) const;
    // The earliest deadline precise sleeps wait for now; 0 with none.
    std::uint64_t PreciseDeadline() const;

private:
    void Sleep(std::uint64_t deadline, bool precise);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::uint64_t m_now;
    std::uint32_t m_preciseSleepers = 0;
    std::uint64_t m_preciseDeadline = 0;
};

}  // namespace mrth::test
