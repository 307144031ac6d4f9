/*
 * Starts helper programs with posix_spawnp and collects them in the background once they end. A
 * successful start hands the process id to one shared reaper, whose thread is created with the
 * first child and then polls for finished ones. Callers and that thread share the child list and
 * the stop flag under one mutex.
 */
#include "platform/os/OsLauncher.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace mrth::os {
namespace {

// Waits for started children so that none stays a zombie. One thread polls
// them every so often while any is left and sleeps otherwise; it is joined
// at process exit.
class ChildReaper {
public:
    ~ChildReaper() {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_stopping = true;
            m_wake.notify_all();
        }
        // Joined after the guard's scope ends, since Run needs the mutex to wake and see the flag.
        // Children still running are not waited for.
        if (m_thread.joinable()) m_thread.join();
    }

    void Add(pid_t pid) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_children.push_back(pid);
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
        m_wake.notify_all();
    }

private:
    static constexpr std::chrono::milliseconds PollInterval{100};

    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_children.empty(); });
            if (m_stopping) return;
            for (std::size_t i = 0; i < m_children.size();) {
                // Zero means still running; a process id and an error both drop the entry.
                if (waitpid(m_children[i], nullptr, WNOHANG) == 0) {
                    ++i;
                    continue;
                }
                // Reaped, or no longer ours to wait for.
                m_children[i] = m_children.back();
                // The last entry fills the gap and i stays put so that it is checked next: with
                // children 7, 8, 9 and 7 finished, the list becomes 9, 8 and 9 is looked at.
                m_children.pop_back();
            }
            if (!m_children.empty()) {
                // Only stopping ends this pause early; a child added meanwhile waits for the next
                // round.
                m_wake.wait_for(lock, PollInterval, [this] { return m_stopping; });
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<pid_t> m_children;
    bool m_stopping = false;
    std::thread m_thread;
};

ChildReaper& Reaper() {
    static ChildReaper reaper;
    return reaper;
}

class SpawningLauncher final : public Launcher {
public:
    bool Launch(const std::vector<std::string>& argv) override {
        int pid = 0;
        return SpawnReaped(argv, pid);
    }
};

}  // namespace

bool SpawnReaped(const std::vector<std::string>& argv, int& pid) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    // The pointers borrow argv's strings, which outlive the call.
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    pid_t child = 0;
    if (posix_spawnp(&child, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0) {
        return false;
    }
    Reaper().Add(child);
    pid = child;
    return true;
}

Launcher& SpawnLauncher() {
    static SpawningLauncher launcher;
    return launcher;
}

}  // namespace mrth::os
