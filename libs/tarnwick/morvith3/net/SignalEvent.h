#pragma once
// Wakes one sleeping worker: a flag set under a mutex. A set made while
// nobody waits is kept, so the next wait returns at once; wait clears it.
// Any thread may set; one thread waits.

#include <condition_variable>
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

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_set = false;
};

}  // namespace mrth::tarnwick
