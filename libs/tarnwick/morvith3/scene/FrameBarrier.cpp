/*
 * Makes a group of threads wait for each other, phase by phase. One 64-bit word holds both the
 * parties and the missing arrivals, so the two change in a single atomic step. arriveAndWait takes
 * one arrival off, and so can release; whoever takes the last one runs complete(), which refills
 * the count and moves the phase the others watch in waitForPhaseAfter.
 */
#include "tarnwick/morvith3/scene/FrameBarrier.h"

#include <algorithm>
#include <utility>

#include "core/MainThreadPump.h"
#include "core/SpinWait.h"
#include "core/ThreadRecord.h"
#include "platform/os/OsFutex.h"

namespace mrth::tarnwick {
namespace {

// The largest number that fits the 32-bit half each count has in the state word.
constexpr std::uint64_t MaxParties = 0xFFFF'FFFFu;
constexpr std::int64_t NoLimit = -1;

}  // namespace

FrameBarrier::FrameBarrier(std::function<void()> completion, std::uint64_t parties)
    : m_configuredParties(std::clamp<std::uint64_t>(parties, 1, MaxParties)),
      m_state(Pack(m_configuredParties, m_configuredParties)),
      m_completion(std::move(completion)) {}

void FrameBarrier::complete() {
    m_generation.fetch_add(1, std::memory_order_relaxed);
    if (m_completion) m_completion();
    std::uint64_t state = m_state.load(std::memory_order_relaxed);
    // A release() during the completion may lower the parties, so the refill retries with the
    // fresh value: if (2, 0) became (1, 0), it stores (1, 1) and does not bring the second party
    // back.
    while (!m_state.compare_exchange_weak(state, Pack(Parties(state), Parties(state)),
                                          std::memory_order_release, std::memory_order_relaxed)) {
    }
    // Sequentially consistent with the sleepers' count: either this sees a
    // sleeper, or the sleeper's kernel wait sees the phase moved.
    m_phase.fetch_add(1, std::memory_order_seq_cst);
    if (m_sleepers.load(std::memory_order_seq_cst) != 0) os::FutexWakeAll(m_phase);
}

void FrameBarrier::waitForPhaseAfter(std::uint32_t phase) {
    const auto moved = [this, phase] { return m_phase.load(std::memory_order_acquire) != phase; };
    if (SpinFor(moved, SpinNanoseconds)) return;
    const bool mainThread = IsMainThread();
    const std::int64_t slice =
        mainThread ? std::chrono::nanoseconds(MainThreadSlice).count() : NoLimit;
    m_sleepers.fetch_add(1, std::memory_order_seq_cst);
    // A return from the kernel wait proves nothing by itself, as a slice may have run out, so the
    // phase is checked again each time.
    while (m_phase.load(std::memory_order_seq_cst) == phase) {
        os::FutexWait(m_phase, phase, slice);
        if (mainThread && !moved()) PumpMainThread();
    }
    // The last look saw the phase moved: the completer's frames are seen too.
    m_sleepers.fetch_sub(1, std::memory_order_relaxed);
}

void FrameBarrier::arriveAndWait() {
    if (isReleased()) return;
    // Read before arriving: this phase cannot end without this arrival.
    const std::uint32_t phase = m_phase.load(std::memory_order_acquire);
    const std::uint64_t before = m_state.fetch_sub(1, std::memory_order_acq_rel);
    // fetch_sub answers the value before the step: with two parties the first arrival sees 2 and
    // waits, the second sees 1 and completes.
    if (Remaining(before) == 1) {
        complete();
        return;
    }
    waitForPhaseAfter(phase);
}

void FrameBarrier::release() {
    // Only the first call gets past here, so a repeated release takes no second party away.
    if (m_released.exchange(true, std::memory_order_acq_rel)) return;
    std::uint64_t state = m_state.load(std::memory_order_acquire);
    for (;;) {
        const std::uint64_t parties = Parties(state);
        const std::uint64_t remaining = Remaining(state);
        // At least one party stays, so the count never refills to 0. With the other thread
        // waiting, (2, 1) becomes (1, 0) and this call completes the phase; with nobody there, (2,
        // 2) becomes (1, 1).
        const std::uint64_t fewer = parties > 1 ? parties - 1 : parties;
        // A completion under way opens the next phase without this party.
        const std::uint64_t next = Pack(fewer, remaining == 0 ? 0 : remaining - 1);
        if (m_state.compare_exchange_weak(state, next, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
            if (remaining == 1) complete();
            return;
        }
    }
}

void FrameBarrier::reset() {
    m_state.store(Pack(m_configuredParties, m_configuredParties), std::memory_order_release);
    m_released.store(false, std::memory_order_release);
}

std::uint64_t FrameBarrier::waiting() const {
    const std::uint64_t state = m_state.load(std::memory_order_acquire);
    const std::uint64_t remaining = Remaining(state);
    // While a completion runs, nothing is missing and nobody counts as waiting; (2, 1) gives 1.
    return remaining == 0 ? 0 : Parties(state) - remaining;
}

}  // namespace mrth::tarnwick
