/*
 * SleepUntil records the deadline, then moves the time forward to it; a deadline already past is
 * recorded too but leaves the time unchanged.
 */
#include "testsupport/FakeClock.h"

namespace mrth::test {

void FakeClock::SleepUntil(std::uint64_t deadlineNanoseconds) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sleeps.push_back(deadlineNanoseconds);
    }
    std::uint64_t now = m_now.load();
    while (now < deadlineNanoseconds && !m_now.compare_exchange_weak(now, deadlineNanoseconds)) {
    }
}

std::vector<std::uint64_t> FakeClock::Sleeps() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sleeps;
}

}  // namespace mrth::test
