#pragma once
// File paths waiting for a screenshot: the logic thread queues, the main
// thread takes them after a present and writes the presented frame to each.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace mrth::tarnwick {

class ScreenshotQueue {
public:
    void push(std::string path) {
        const std::lock_guard lock(m_mutex);
        m_paths.push_back(std::move(path));
    }
    // Every queued path, in order; the queue is left empty.
    std::vector<std::string> takeAll() {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_paths, {});
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_paths;
};

}  // namespace mrth::tarnwick
