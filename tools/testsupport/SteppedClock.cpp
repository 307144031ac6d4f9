/*
 * Holds a time that moves only through its advancing calls, guarded by one mutex and one condition
 * variable. Sleepers block on that variable until the time reaches their deadline. An arriving
 * precise sleeper notifies it too, so a test can wait for a sleeper, read its deadline and move
 * the time there.
 */
#include "testsupport/SteppedClock.h"

#include <algorithm>

namespace mrth::test {

std::uint64_t SteppedClock::NowNanoseconds() const {
    const std::lock_guard lock(m_mutex);
    return m_now;
}

void SteppedClock::Sleep(std::uint64_t deadline, bool precise) {
    std::unique_lock lock(m_mutex);
    if (m_now >= deadline) return;
    if (precise) {
        // The first sleeper sets the deadline outright, since the 0 of an idle clock would win the
        // min; sleeps to 500 and then 300 give 300.
        m_preciseDeadline = m_preciseSleepers == 0 ? deadline : std::min(m_preciseDeadline, deadline);
        ++m_preciseSleepers;
        m_changed.notify_all();
    }
    m_changed.wait(lock, [&] { return m_now >= deadline; });
    if (precise && --m_preciseSleepers == 0) m_preciseDeadline = 0;
}

void SteppedClock::SleepUntil(std::uint64_t deadlineNanoseconds) {
    Sleep(deadlineNanoseconds, false);
}

void SteppedClock::SleepUntilPrecise(std::uint64_t deadlineNanoseconds) {
    Sleep(deadlineNanoseconds, true);
}

void SteppedClock::AdvanceTo(std::uint64_t nanoseconds) {
    const std::lock_guard lock(m_mutex);
    m_now = std::max(m_now, nanoseconds);
    m_changed.notify_all();
}

void SteppedClock::Advance(std::uint64_t nanoseconds) {
    const std::lock_guard lock(m_mutex);
    m_now += nanoseconds;
    m_changed.notify_all();
}

bool SteppedClock::WaitForPreciseSleeper(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        // A passed sleeper stays counted until its thread runs again, so the count alone could
        // report a sleep already over.
        return m_preciseSleepers > 0 && m_preciseDeadline > m_now;
    });
}

std::uint64_t SteppedClock::PreciseDeadline() const {
    const std::lock_guard lock(m_mutex);
    return m_preciseDeadline;
}

}  // namespace mrth::test
