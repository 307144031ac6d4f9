/*
 * Samples the process clock once per tick and derives from it the delta and the time since a base.
 * Each value is its own relaxed atomic, so a reader on another thread may see values of two
 * neighbouring ticks mixed.
 */
#include "platform/FrameClock.h"

#include "core/Clock.h"

namespace mrth {

FrameClock& FrameClock::Process() {
    static FrameClock clock;
    return clock;
}

void FrameClock::Tick() {
    const std::uint64_t now = NowNanoseconds();
    // Still the time of the tick before: m_nowNs is replaced only after the delta is taken.
    const std::uint64_t previous = NowNs();
    if (NowMs() != 0 && now >= previous) {
        const auto delta = static_cast<std::int64_t>(now - previous);
        m_deltaNs.store(delta, std::memory_order_relaxed);
        m_deltaSeconds.store(delta == 0 ? MinimumDeltaSeconds : static_cast<double>(delta) * 1e-9,
                             std::memory_order_relaxed);
    } else {
        // First tick, or time went backwards: start again from here and keep
        // the last delta.
        m_baseNs.store(static_cast<std::int64_t>(now), std::memory_order_relaxed);
        m_deltaSeconds.store(MinimumDeltaSeconds, std::memory_order_relaxed);
    }
    m_nowNs.store(now, std::memory_order_relaxed);
    m_nowMs.store(now / 1'000'000, std::memory_order_relaxed);
    // Reads the base after a restart has stored it, so such a tick gives 0.
    m_sinceBaseSeconds.store(static_cast<double>(static_cast<std::int64_t>(now) - BaseNs()) * 1e-9,
                             std::memory_order_relaxed);
}

}  // namespace mrth
