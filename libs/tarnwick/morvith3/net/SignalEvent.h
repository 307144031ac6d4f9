#pragma once
// Wakes one sleeping worker: a flag set under a mutex. A set made while
// nobody waits is kept, so the next wait returns at once; wait clears it.
// Any thread may set; one thread waits.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace mrth::tarnwick {

class SignalEvent {
public:
    SignalEvent() = default;
    SignalEvent(const SignalEvent&) = delete;
    SignalEvent& operator=(const SignalEvent&) = delete;

    void set();
    // Returns once the flag is set, and clears it.
    void wait();
    // As wait, but gives up after timeoutNanoseconds: true when the flag was
    // set (and is now cleared).
    [[nodiscard]] bool waitFor(std::uint64_t timeoutNanoseconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_set = false;
};

}  // namespace mrth::tarnwick
