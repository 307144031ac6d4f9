#include "tarnwick/morvith3/world/FrameChanges.h"

namespace mrth::tarnwick {
namespace {

// a - b as the cycle counter wraps: negative while a comes before b.
std::int32_t CyclesFrom(std::int32_t b, std::int32_t a) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

void FrameChanges::redrawAtCycle(std::int32_t cycle) {
    if (!m_atCycleAsked || CyclesFrom(m_atCycle, cycle) < 0) m_atCycle = cycle;
    m_atCycleAsked = true;
}

bool FrameChanges::frameDue(std::int32_t cycle) const {
    return m_changed || m_everyFrame || (m_atCycleAsked && CyclesFrom(m_atCycle, cycle) >= 0);
}

void FrameChanges::beginDrawnFrame() {
    m_changed = false;
    m_everyFrame = false;
    m_atCycleAsked = false;
    ++m_drawnFrames;
}

}  // namespace mrth::tarnwick
