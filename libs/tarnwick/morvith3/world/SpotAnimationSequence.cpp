/*
 * Looks up the sequence behind a spot animation and filters out unplayable ones, so a caller has a
 * single null to test for.
 */
#include "tarnwick/morvith3/world/SpotAnimationSequence.h"

#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/config/SpotAnimType.h"

namespace mrth::tarnwick {

std::shared_ptr<const SeqType> spotAnimationSequence(std::int32_t spotAnimId) {
    const auto spot = getSpotAnimType(spotAnimId);
    if (!spot || spot->m_sequenceId == -1) return nullptr;
    auto sequence = getSeqType(spot->m_sequenceId);
    // An empty frame list is accepted for a skeletal sequence, whose length comes from its
    // skeletal frame count instead.
    if (!sequence || (!sequence->isSkeletal() && sequence->m_frameIds.empty())) return nullptr;
    return sequence;
}

std::int32_t spotAnimationFrameLength(const SeqType& sequence, std::int32_t frame) {
    if (frame < 0 || static_cast<std::size_t>(frame) >= sequence.m_frameLengths.size()) return 0;
    return sequence.m_frameLengths[static_cast<std::size_t>(frame)];
}

}  // namespace mrth::tarnwick
