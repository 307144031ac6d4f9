#pragma once
// A toast handler that writes down what it hears, for tests to wait on.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ToastHandler.h"

namespace mrth::test {

class RecordingToastHandler final : public ToastHandler {
public:
    void onAction(std::int32_t index) override { Record("action " + std::to_string(index)); }
    void onActivated() override { Record("activated"); }
    void onDismissed(ToastDismissal reason) override {
        Record("dismissed " + std::to_string(static_cast<int>(reason)));
    }
    void onFailed() override { Record("failed"); }

    // The events so far, after waiting (at most 10 s) for count of them.
    std::vector<std::string> WaitFor(std::size_t count) {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(10),
                           [&] { return m_events.size() >= count; });
        return m_events;
    }

    std::vector<std::string> Events() {
        const std::lock_guard lock(m_lock);
        return m_events;
    }

private:
    void Record(std::string event) {
        const std::lock_guard lock(m_lock);
        m_events.push_back(std::move(event));
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

}  // namespace mrth::test
