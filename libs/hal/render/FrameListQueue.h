#pragma once
// Hands frames from the recording thread to a context's render thread: two
// frame lists, one being recorded while the other is replayed, swapped at a
// reusable two-party barrier. EndFrame blocks there until the render thread
// has finished the previous frame, so at most one frame is recorded ahead.
//
// The barrier has two parties: the render thread and one other thread at a
// time (the main thread submitting frames, or a thread waking the render
// thread for a synchronous request while the main thread submits none).
// Stop releases whoever waits at the barrier and makes every later meeting
// return at once.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "hal/render/FrameCommandList.h"

namespace mrth::render {

class FrameListQueue {
public:
    static constexpr std::size_t ListCount = 2;

    FrameListQueue() = default;
    FrameListQueue(const FrameListQueue&) = delete;
    FrameListQueue& operator=(const FrameListQueue&) = delete;

    // Render thread: the next list to replay, or null when woken for a
    // request or stopped.
    FrameCommandList* WaitForFrame();
    // Recording thread: hands the record list over and takes the other one.
    void SubmitFrame();
    // Any thread: brings a render thread waiting for a frame back to serve a
    // request, meeting it at the barrier.
    void Wake();
    // Any thread: the same without waiting. A render thread waiting for a
    // frame leaves the barrier and returns no frame; one busy replaying
    // returns no frame from its next wait instead.
    void Interrupt();
    // A hint for a render thread lingering outside the barrier: a party
    // waits there for it (a frame is being submitted).
    bool HasWaitingParty() const { return m_partyWaiting.load(std::memory_order_relaxed); }
    // Nothing to give back: lists are reset when taken for recording.
    void ReleaseReplayed() {}

    FrameCommandList& RecordList() { return m_lists[m_record.load(std::memory_order_acquire)]; }
    FrameCommandList& List(std::size_t index) { return m_lists[index]; }

    // Stops for good: releases the barrier and wakes every waiter of the
    // lists' frames, which will not be replayed now.
    void Stop();
    bool IsStopped() const { return m_stop.load(std::memory_order_acquire); }

private:
    enum class Meeting { Met, Stopped, Interrupted };
    // Stopped when the queue was stopped before or while waiting; an
    // interruptible party leaves the barrier when interrupted.
    Meeting Meet(bool interruptible);
    bool Meet() { return Meet(false) == Meeting::Met; }

    FrameCommandList m_lists[ListCount];
    std::atomic<std::size_t> m_replay{0};
    std::atomic<std::size_t> m_record{1};

    std::mutex m_barrierLock;
    std::condition_variable m_barrierWake;
    // Changed under m_barrierLock; atomic for a waiting party's look
    // before it sleeps.
    std::atomic<std::uint64_t> m_generation{0};
    int m_partiesLeft = 2;
    std::atomic<bool> m_interrupted{false};

    std::atomic<bool> m_partyWaiting{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_wake{false};
    std::atomic<bool> m_busy{false};
};

}  // namespace mrth::render
