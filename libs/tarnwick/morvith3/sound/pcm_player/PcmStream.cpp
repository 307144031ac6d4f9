#include "tarnwick/morvith3/sound/pcm_player/PcmStream.h"

#include <utility>

#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::tarnwick {

PcmStream::~PcmStream() = default;

void PcmStream::Unlink() {
    // First: the list's reference may be the last one, and a poller that
    // sees the flag clear may drop its own (the list's keeps it alive).
    m_inMixer.store(false, std::memory_order_release);
    Detach();
}

void PcmStream::Detach() {
    if (m_prev == nullptr) return;
    // The list's reference may be the last one: this lives to the end.
    const std::shared_ptr<PcmStream> self = std::move(m_prev->m_next);
    PcmStream* const before = m_prev;
    before->m_next = std::move(m_next);
    if (before->m_next) before->m_next->m_prev = before;
    m_prev = nullptr;
}

void PcmStream::ClearActive() {
    m_active = false;
    if (m_sound) m_sound->counter = 0;
    for (std::shared_ptr<PcmStream> sub = FirstSubStream(); sub; sub = NextSubStream()) {
        sub->ClearActive();
    }
}

}  // namespace mrth::tarnwick
