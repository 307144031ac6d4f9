#include "core/Thread.h"

#include <atomic>

#include "core/CrashHandler.h"
#include "core/ThreadEntryHook.h"
#include "core/ThreadRecord.h"
#include "platform/os/OsThread.h"

namespace mrth {
namespace {

// Made first on each thread we start, so it is destroyed last: the
// alternate stack stays through the thread's other end-of-thread work.
struct SignalStackHolder {
    void* handle = nullptr;
    SignalStackHolder() = default;
    ~SignalStackHolder() { os::RemoveAlternateSignalStack(handle); }
    SignalStackHolder(const SignalStackHolder&) = delete;
    SignalStackHolder& operator=(const SignalStackHolder&) = delete;
};
thread_local SignalStackHolder t_signalStack;

std::atomic<void (*)()> g_entryHook{nullptr};

}  // namespace

void SetThreadEntryHook(void (*hook)()) {
    g_entryHook.store(hook, std::memory_order_release);
}

void EnterThread(const char* name) {
    // Without a stack of its own the thread still runs; a crash on it is then
    // reported from the thread's normal stack.
    if (t_signalStack.handle == nullptr) t_signalStack.handle = os::InstallAlternateSignalStack();
    os::ReleaseHostThreadStateAtExit();
    // So that running into the stack's guard reads as a stack overflow.
    CrashHandler::PrepareThread();
    SetCurrentThreadName(name);
    if (void (*const hook)() = g_entryHook.load(std::memory_order_acquire)) hook();
}

void Thread::Enter(Launch& launch) {
    EnterThread(launch.name);
    launch.id = CurrentThreadId();
    launch.started.Set();
}

Thread::~Thread() {
    Release();
}

Thread::Thread(Thread&& other) noexcept
    : m_thread(std::move(other.m_thread)),
      m_id(std::exchange(other.m_id, 0)),
      m_name(std::move(other.m_name)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        Release();
        m_thread = std::move(other.m_thread);
        m_id = std::exchange(other.m_id, 0);
        m_name = std::move(other.m_name);
    }
    return *this;
}

void Thread::Release() {
    if (!m_thread.joinable()) return;
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();
    } else {
        m_thread.join();
    }
    m_id = 0;
}

bool Thread::Join() {
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id()) return false;
    m_thread.join();
    m_id = 0;
    return true;
}

bool JoinThread(Thread& thread) {
    return thread.Join();
}

}  // namespace mrth
