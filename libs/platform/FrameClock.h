#pragma once
// The frame clock: the process clock's time sampled once per frame by the
// main thread, so everything that reads it within a frame sees one time.
// Other threads may read it at any time.

#include <atomic>
#include <cstdint>

namespace mrth {

class FrameClock {
public:
    // Delta given for a first tick, a tick at an unchanged time and a tick
    // after time went backwards: never 0, so rates stay finite.
    static constexpr double MinimumDeltaSeconds = 0.000001;

    // The process-wide clock the frame loop ticks.
    static FrameClock& Process();

    // Samples the process clock (main thread).
    void Tick();

    std::uint64_t NowNs() const { return m_nowNs.load(std::memory_order_relaxed); }
    // 0 until the first tick.
    std::uint64_t NowMs() const { return m_nowMs.load(std::memory_order_relaxed); }
    std::int64_t DeltaNs() const { return m_deltaNs.load(std::memory_order_relaxed); }
    double DeltaSeconds() const { return m_deltaSeconds.load(std::memory_order_relaxed); }
    // Time of the first tick, or of the last tick at which time went backwards.
    std::int64_t BaseNs() const { return m_baseNs.load(std::memory_order_relaxed); }
    double SinceBaseSeconds() const { return m_sinceBaseSeconds.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> m_nowNs{0};
    std::atomic<std::uint64_t> m_nowMs{0};
    std::atomic<std::int64_t> m_deltaNs{0};
    std::atomic<double> m_deltaSeconds{0.0};
    std::atomic<std::int64_t> m_baseNs{0};
    std::atomic<double> m_sinceBaseSeconds{0.0};
};

}  // namespace mrth
