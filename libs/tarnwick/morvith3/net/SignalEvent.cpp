#include "tarnwick/morvith3/net/SignalEvent.h"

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

}  // namespace mrth::tarnwick
