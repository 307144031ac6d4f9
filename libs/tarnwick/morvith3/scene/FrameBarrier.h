#pragma once
// Where the logic thread and the main thread meet once per frame. The last
// of the parties to arrive runs the completion and wakes the others. Once
// released, arrivals pass at once: shutdown releases it so that a thread
// waiting there returns.
//
// No lock: an arrival is one atomic step on the count, and the completion
// has the frames to itself because every other party is waiting for the
// phase it then opens. A waiter looks for the phase for a few microseconds
// (a hand-over that is already under way) and then sleeps on it in the
// kernel; the completer wakes it only when one sleeps.
//
// A wait on the main thread wakes in slices and pumps the main thread's
// events and queue between them, so the window never freezes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace mrth::tarnwick {

class FrameBarrier {
public:
    static constexpr std::chrono::milliseconds MainThreadSlice{5};
    // How long an arrival looks for the others before it sleeps: the length
    // of a hand-over between two running threads, far under a frame.
    static constexpr std::int64_t SpinNanoseconds = 5'000;

    // completion runs on the last arriver, before any other party returns.
    explicit FrameBarrier(std::function<void()> completion, std::uint64_t parties = 2);
    FrameBarrier(const FrameBarrier&) = delete;
    FrameBarrier& operator=(const FrameBarrier&) = delete;

    void arriveAndWait();
    // Sets released, takes one party away and, when the other party is
    // waiting, completes its phase (one last completion) and wakes it.
    void release();
    bool isReleased() const { return m_released.load(std::memory_order_acquire); }

    // Back to the unreleased state with all parties. Only while no thread
    // is at the barrier (an application started again in one process).
    void reset();

    // Completions so far.
    std::uint64_t generation() const { return m_generation.load(std::memory_order_acquire); }
    // Parties waiting for the others now.
    std::uint64_t waiting() const;

private:
    // The count: parties in the high half, arrivals still missing in the
    // current phase in the low half. Missing 0 while a completion runs.
    static constexpr unsigned PartiesShift = 32;
    static constexpr std::uint64_t Pack(std::uint64_t parties, std::uint64_t remaining) {
        return parties << PartiesShift | remaining;
    }
    static constexpr std::uint64_t Parties(std::uint64_t state) { return state >> PartiesShift; }
    static constexpr std::uint64_t Remaining(std::uint64_t state) {
        return state & ((std::uint64_t{1} << PartiesShift) - 1);
    }

    // The last arriver: the completion, then the next phase opened with
    // the parties there are by then, and the sleepers woken.
    void complete();
    void waitForPhaseAfter(std::uint32_t phase);

    std::uint64_t m_configuredParties;
    std::atomic<std::uint64_t> m_state;
    // Moves on at every completion; the word waiters sleep on.
    std::atomic<std::uint32_t> m_phase{0};
    std::atomic<std::uint32_t> m_sleepers{0};
    std::atomic<std::uint64_t> m_generation{0};
    std::function<void()> m_completion;
    std::atomic<bool> m_released{false};
};

}  // namespace mrth::tarnwick
