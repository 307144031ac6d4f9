#pragma once
// A set of callables registered by address. The registrants own the
// callables and remove them before destroying them. Firing offers the
// arguments to each callable in the set's order until one returns true.

#include <functional>
#include <mutex>
#include <unordered_set>

#include "core/Report.h"

namespace mrth {

template <typename Signature>
class CallbackList;

template <typename... Args>
class CallbackList<bool(Args...)> {
public:
    using Callback = std::function<bool(Args...)>;

    // An address already present is not added twice.
    void Add(const Callback* callback) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_callbacks.insert(callback);
    }

    void Remove(const Callback* callback) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_callbacks.erase(callback);
    }

    // Holds the list's mutex throughout, so a callable must not add to or
    // remove from the list that calls it. True when one consumed the event.
    bool Fire(Args... args) {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const Callback* callback : m_callbacks) {
            if (!*callback) FatalError(__FILE__, __LINE__, "bad function call");
            if ((*callback)(args...)) return true;
        }
        return false;
    }

    bool Contains(const Callback* callback) {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_callbacks.count(callback) != 0;
    }

    std::size_t Size() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_callbacks.size();
    }

private:
    std::mutex m_mutex;
    std::unordered_set<const Callback*> m_callbacks;
};

}  // namespace mrth
