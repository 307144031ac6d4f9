#pragma once
// A one-shot event: once set it stays set, and every wait returns at once.
// Safe for any number of waiters and setters. An event may live on a
// waiter's stack: Set wakes the waiters before it releases the mutex, so a
// waiter that returns and destroys the event never races the wake.

#include <condition_variable>
#include <mutex>

namespace mrth {

class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Wait();
    bool IsSet() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_set = false;
};

}  // namespace mrth
