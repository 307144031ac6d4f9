#include "hal/render/FrameListQueue.h"

#include "core/SpinWait.h"

namespace mrth::render {
namespace {

constexpr int BarrierParties = 2;

// A party arriving first looks this long for the other before it sleeps:
// the two meetings of a hand-over follow each other within microseconds,
// and a sleep with its wake costs more.
constexpr std::int64_t MeetSpinNanoseconds = 20'000;

}  // namespace

FrameListQueue::Meeting FrameListQueue::Meet(bool interruptible) {
    std::unique_lock lock(m_barrierLock);
    if (IsStopped()) return Meeting::Stopped;
    if (interruptible && m_interrupted.load(std::memory_order_relaxed)) {
        m_interrupted.store(false, std::memory_order_relaxed);
        return Meeting::Interrupted;
    }
    const std::uint64_t generation = m_generation.load(std::memory_order_relaxed);
    if (--m_partiesLeft == 0) {
        m_partyWaiting.store(false, std::memory_order_relaxed);
        m_partiesLeft = BarrierParties;
        m_generation.store(generation + 1, std::memory_order_release);
        m_barrierWake.notify_all();
        return Meeting::Met;
    }
    m_partyWaiting.store(true, std::memory_order_relaxed);
    const auto released = [&] {
        return m_generation.load(std::memory_order_acquire) != generation || IsStopped() ||
               (interruptible && m_interrupted.load(std::memory_order_acquire));
    };
    // Outside the lock, so the other party can arrive; what it changed is
    // read again under the lock below.
    lock.unlock();
    static_cast<void>(SpinFor(released, MeetSpinNanoseconds));
    lock.lock();
    // A plain wait, also on the main thread: the render thread never waits
    // for the main thread, and a task served here could reach this barrier
    // again as a third party.
    m_barrierWake.wait(lock, released);
    if (IsStopped()) return Meeting::Stopped;
    if (m_generation.load(std::memory_order_relaxed) != generation) return Meeting::Met;
    // Left before the other party came: it will wait for the next arrival.
    m_partyWaiting.store(false, std::memory_order_relaxed);
    ++m_partiesLeft;
    m_interrupted.store(false, std::memory_order_relaxed);
    return Meeting::Interrupted;
}

void FrameListQueue::Interrupt() {
    const std::lock_guard lock(m_barrierLock);
    m_interrupted.store(true, std::memory_order_release);
    m_barrierWake.notify_all();
}

FrameCommandList* FrameListQueue::WaitForFrame() {
    if (IsStopped()) return nullptr;
    if (Meet(true) != Meeting::Met) return nullptr;
    const bool woken = m_wake.load(std::memory_order_acquire);
    m_busy.store(false, std::memory_order_release);
    if (woken) {
        (void)Meet();
        return nullptr;
    }
    if (!Meet()) return nullptr;
    return &m_lists[m_replay.load(std::memory_order_acquire)];
}

void FrameListQueue::SubmitFrame() {
    if (IsStopped()) return;
    if (!Meet()) return;
    const std::size_t replay = m_replay.load(std::memory_order_acquire);
    m_replay.store(m_record.load(std::memory_order_acquire), std::memory_order_release);
    m_record.store(replay, std::memory_order_release);
    (void)Meet();
}

void FrameListQueue::Wake() {
    if (m_busy.load(std::memory_order_acquire) || IsStopped()) return;
    m_wake.store(true, std::memory_order_release);
    if (!Meet()) return;
    if (!Meet()) return;
    m_wake.store(false, std::memory_order_release);
}

void FrameListQueue::Stop() {
    {
        const std::lock_guard lock(m_barrierLock);
        m_stop.store(true, std::memory_order_release);
        ++m_generation;
        m_partiesLeft = BarrierParties;
        m_barrierWake.notify_all();
    }
    for (FrameCommandList& list : m_lists) list.Abandon();
}

}  // namespace mrth::render
