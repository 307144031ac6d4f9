#pragma once
// A mutex for critical sections of a few instructions (taking a cell from a
// pool): it spins a little, then yields, and never sleeps in the kernel.
// Meets the standard Lockable requirements.

#include <atomic>
#include <thread>

namespace mrth {

// Tells the processor the thread is spinning (cheaper for its sibling).
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

class SpinMutex {
public:
    SpinMutex() = default;
    SpinMutex(const SpinMutex&) = delete;
    SpinMutex& operator=(const SpinMutex&) = delete;

    void lock() noexcept {
        int spins = 0;
        while (m_locked.exchange(true, std::memory_order_acquire)) {
            while (m_locked.load(std::memory_order_relaxed)) {
                // The holder may have lost its processor: stop burning ours.
                if (++spins < SpinsBeforeYield) {
                    CpuRelax();
                } else {
                    std::this_thread::yield();
                }
            }
        }
    }
    bool try_lock() noexcept {
        return !m_locked.load(std::memory_order_relaxed) &&
               !m_locked.exchange(true, std::memory_order_acquire);
    }
    void unlock() noexcept { m_locked.store(false, std::memory_order_release); }

private:
    static constexpr int SpinsBeforeYield = 64;
    std::atomic<bool> m_locked{false};
};

}  // namespace mrth
