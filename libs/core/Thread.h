#pragma once
// The one way the program starts a thread. Before the body runs, the new
// thread gets its own alternate signal stack (the crash handler's handlers
// run on it, so even a stack overflow can be reported) and its name: the
// full name in our thread record (log prefix, crash reports), the first 15
// characters for the OS. Threads are joined by their owners.

#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/Event.h"

namespace mrth {

class Thread {
public:
    Thread() = default;
    // A thread still running is joined; on the thread itself it is detached.
    ~Thread();
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs body on a new thread named name and returns once the thread has
    // recorded its id. False when a thread is already held or the OS refuses
    // a new one (the body then never runs).
    template <class Body>
    [[nodiscard]] bool Start(std::string name, Body&& body);

    bool Joinable() const { return m_thread.joinable(); }
    // The thread's kernel id; 0 when no thread is held.
    std::uint64_t Id() const { return m_id; }
    const std::string& Name() const { return m_name; }

    // Waits for the thread to end and clears the handle and id. False when no
    // thread is held or when called on the thread itself.
    [[nodiscard]] bool Join();

private:
    struct Launch {
        const char* name = nullptr;
        std::uint64_t id = 0;
        Event started;
    };
    // First step on the new thread; launch is not touched after it.
    static void Enter(Launch& launch);
    void Release();

    std::thread m_thread;
    std::uint64_t m_id = 0;
    std::string m_name;
};

// What a thread started through Thread gets before its body, for a thread
// started another way (a detached helper, a library's thread): its own
// alternate signal stack (kept until the thread ends), the stack guard the
// crash handler reads, and its name. First thing on that thread.
void EnterThread(const char* name);

// Joins the thread: false when it is not joinable or is the calling thread.
[[nodiscard]] bool JoinThread(Thread& thread);

template <class Body>
bool Thread::Start(std::string name, Body&& body) {
    if (m_thread.joinable()) return false;
    Launch launch;
    launch.name = name.c_str();
    try {
        m_thread = std::thread([&launch, body = std::forward<Body>(body)]() mutable {
            Enter(launch);
            body();
        });
    } catch (const std::system_error&) {
        return false;
    }
    launch.started.Wait();
    m_id = launch.id;
    m_name = std::move(name);
    return true;
}

}  // namespace mrth
