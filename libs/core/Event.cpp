/*
 * A flag under a mutex: Wait tests it before sleeping, so a Set that came earlier is not missed.
 */
#include "core/Event.h"

namespace mrth {

void Event::Set() {
    std::lock_guard lock(m_mutex);
    m_set = true;
    m_wake.notify_all();
}

void Event::Wait() {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_set; });
}

bool Event::IsSet() const {
    std::lock_guard lock(m_mutex);
    return m_set;
}

}  // namespace mrth
