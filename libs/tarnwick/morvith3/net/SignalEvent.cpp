#include "tarnwick/morvith3/net/SignalEvent.h"

#include <algorithm>
#include <chrono>

namespace mrth::tarnwick {

void SignalEvent::set() {
    const std::lock_guard lock(m_mutex);
    m_set = true;
    // Notified under the mutex: the waiter may destroy the event once it wakes.
    m_wake.notify_one();
}

void SignalEvent::wait() {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_set; });
    m_set = false;
}

bool SignalEvent::waitFor(std::uint64_t timeoutNanoseconds) {
    // The timeout is a bound on a wait, not a measured time: callers read
    // the process clock for their deadlines. Capped so the system clock's
    // deadline cannot overflow.
    constexpr std::uint64_t MaxWaitNanoseconds = 24ull * 3600 * 1000000000;
    const std::chrono::nanoseconds timeout(
        static_cast<std::int64_t>(std::min(timeoutNanoseconds, MaxWaitNanoseconds)));
    std::unique_lock lock(m_mutex);
    if (!m_wake.wait_for(lock, timeout,
                         [this] { return m_set; }))
        return false;
    m_set = false;
    return true;
}

}  // namespace mrth::tarnwick
