#include "IdleApplication.h"

#include "core/Clock.h"

namespace mrth {

void IdleApplication::OnFrame() {
    // Sleep to the next frame time; a late frame restarts the schedule from
    // now instead of hurrying to catch up.
    constexpr std::uint64_t PeriodNs = 1'000'000'000 / FramesPerSecond;
    Clock& clock = ProcessClock();
    const std::uint64_t now = clock.NowNanoseconds();
    if (now - m_pacedNs >= PeriodNs) {
        m_pacedNs = now;
        return;
    }
    m_pacedNs += PeriodNs;
    clock.SleepUntil(m_pacedNs);
}

}  // namespace mrth
