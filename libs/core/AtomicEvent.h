#pragma once
// A one-shot event on one atomic word: Set stores and wakes through the
// kernel's futex only when someone sleeps; Wait spins for a few
// microseconds before it sleeps. For hand-offs where the waiter is usually
// answered within that (a request served by another thread): a sleep and
// its wake cost more than the spin.
//
// May live on the waiter's stack: Set touches the word only by its atomic
// store; the wake that follows is by address and reads nothing.

#include <atomic>
#include <cstdint>

#include "core/SpinWait.h"

namespace mrth {

class AtomicEvent {
public:
    AtomicEvent() = default;
    AtomicEvent(const AtomicEvent&) = delete;
    AtomicEvent& operator=(const AtomicEvent&) = delete;

    void Set() {
        m_state.store(1, std::memory_order_release);
        m_state.notify_all();
    }
    void Wait() const {
        if (SpinFor([this] { return IsSet(); }, SpinNanoseconds)) return;
        while (m_state.load(std::memory_order_acquire) == 0)
            m_state.wait(0, std::memory_order_acquire);
    }
    bool IsSet() const { return m_state.load(std::memory_order_acquire) != 0; }

private:
    static constexpr std::int64_t SpinNanoseconds = 20'000;
    std::atomic<std::uint32_t> m_state{0};
};

}  // namespace mrth
