#pragma once
// Where the logic thread and the main thread meet once per frame. The last
// of the two parties to arrive runs the completion (under the mutex) and
// wakes the other. Once released, arrivals pass at once: shutdown releases
// it so that a thread waiting there returns.
//
// A wait on the main thread wakes in slices and pumps the main thread's
// events and queue between them, so the window never freezes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace mrth::tarnwick {

class FrameBarrier {
public:
    static constexpr std::chrono::milliseconds MainThreadSlice{5};

    // completion runs on the last arriver, with the mutex held.
    explicit FrameBarrier(std::function<void()> completion, std::uint64_t parties = 2);
    FrameBarrier(const FrameBarrier&) = delete;
    FrameBarrier& operator=(const FrameBarrier&) = delete;

    void arriveAndWait();
    // Sets released, takes one party away and, when the other party is
    // waiting, completes its generation (one last completion) and wakes it.
    void release();
    bool isReleased() const { return m_released.load(std::memory_order_acquire); }

    // Back to the unreleased state with all parties. Only while no thread
    // is at the barrier (an application started again in one process).
    void reset();

    std::uint64_t generation() const;
    // Parties waiting for the others now.
    std::uint64_t waiting() const;

private:
    void completeLocked();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::uint64_t m_configuredParties;
    std::uint64_t m_parties;
    std::uint64_t m_remaining;
    std::uint64_t m_generation = 0;
    std::function<void()> m_completion;
    std::atomic<bool> m_released{false};
};

}  // namespace mrth::tarnwick
