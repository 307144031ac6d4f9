#pragma once
// A value behind its own mutex: whole copies in and out, from any thread.
// For process-wide settings that one thread replaces while others read.

#include <mutex>
#include <utility>

namespace mrth {

template <typename T>
class GuardedValue {
public:
    void Set(T value) {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_value = std::move(value);
    }
    T Get() const {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_value;
    }

private:
    mutable std::mutex m_lock;
    T m_value{};
};

}  // namespace mrth
