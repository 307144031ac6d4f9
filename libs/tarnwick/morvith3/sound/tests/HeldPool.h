#pragma once
// A worker pool of one worker held by a first job until released: a job
// queued behind it cannot run, so a result that shows up before Release was
// made by the caller's own thread.
#include <future>

#include "core/TPSingleton.h"

namespace mrth::test {

class HeldPool {
public:
    HeldPool() {
        m_held = m_pool.Enqueue([gate = m_gate.get_future().share()] { gate.wait(); });
    }
    ~HeldPool() { Release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    TPSingleton& pool() { return m_pool; }
    void Release() {
        if (m_released) return;
        m_released = true;
        m_gate.set_value();
    }
    // Released, and every job queued so far has run (one worker: in order).
    void Drain() {
        Release();
        m_pool.Enqueue([] {}).wait();
    }

private:
    TPSingleton m_pool{1};
    std::promise<void> m_gate;
    std::future<void> m_held;
    bool m_released = false;
};

}  // namespace mrth::test
