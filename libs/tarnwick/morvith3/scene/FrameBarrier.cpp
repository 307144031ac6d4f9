#include "tarnwick/morvith3/scene/FrameBarrier.h"

#include <utility>

#include "core/MainThreadWait.h"

namespace mrth::tarnwick {

FrameBarrier::FrameBarrier(std::function<void()> completion, std::uint64_t parties)
    : m_configuredParties(parties == 0 ? 1 : parties),
      m_parties(m_configuredParties),
      m_remaining(m_configuredParties),
      m_completion(std::move(completion)) {}

void FrameBarrier::completeLocked() {
    ++m_generation;
    m_remaining = m_parties;
    if (m_completion) m_completion();
}

void FrameBarrier::arriveAndWait() {
    if (isReleased()) return;
    std::unique_lock lock(m_mutex);
    if (m_remaining <= 1) {
        completeLocked();
        // Woken under the mutex: the waiter's predicate is protected.
        m_wake.notify_all();
        return;
    }
    --m_remaining;
    const std::uint64_t arrived = m_generation;
    WaitOnMainThread(lock, m_wake, [this, arrived] { return m_generation != arrived; },
                     MainThreadSlice);
}

void FrameBarrier::release() {
    m_released.store(true, std::memory_order_release);
    const std::lock_guard lock(m_mutex);
    if (m_parties > 1) --m_parties;
    if (m_remaining <= 1) {
        completeLocked();
        m_wake.notify_all();
    } else {
        --m_remaining;
    }
}

void FrameBarrier::reset() {
    const std::lock_guard lock(m_mutex);
    m_parties = m_configuredParties;
    m_remaining = m_configuredParties;
    m_released.store(false, std::memory_order_release);
}

std::uint64_t FrameBarrier::generation() const {
    const std::lock_guard lock(m_mutex);
    return m_generation;
}

std::uint64_t FrameBarrier::waiting() const {
    const std::lock_guard lock(m_mutex);
    return m_parties - m_remaining;
}

}  // namespace mrth::tarnwick
