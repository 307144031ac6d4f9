#pragma once
// Holds a mutex for a scope, or nothing: for objects that lock only when
// they are shared between threads.

#include <mutex>

namespace mrth {

class OptionalLock {
public:
    // mutex may be null: then nothing is locked.
    explicit OptionalLock(std::mutex* mutex) : m_mutex(mutex) {
        if (m_mutex != nullptr) m_mutex->lock();
    }
    OptionalLock(std::mutex& mutex, bool lock) : OptionalLock(lock ? &mutex : nullptr) {}
    ~OptionalLock() {
        if (m_mutex != nullptr) m_mutex->unlock();
    }
    OptionalLock(const OptionalLock&) = delete;
    OptionalLock& operator=(const OptionalLock&) = delete;

private:
    std::mutex* m_mutex;
};

}  // namespace mrth
