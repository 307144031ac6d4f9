/*
 * Plays a location's animation on demand: each model request first moves the frame on to the asked
 * cycle, then builds the model for that frame. No work happens between requests, so the stored
 * frame and the cycle it began carry all the timing. Once a sequence runs out it is released, and
 * later requests build the model without one. The clock pointer and the model counter are shared
 * by all instances.
 */
#include "tarnwick/morvith3/world/AnimatedLocation.h"

#include <algorithm>

#include "core/LcgRandom.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/world/LocationFootprint.h"
#include "tarnwick/morvith3/world/SpotAnimationSequence.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick {
namespace {

// Not owned: whatever it points at must stay alive while getModel() can be called.
const std::int32_t* g_animatedLocationClock = nullptr;
std::uint64_t g_animatedModels = 0;

// A missing or zero length counts as one cycle, so stepping always ends.
std::int32_t locationFrameLength(const SeqType& sequence, std::int32_t frame) {
    return std::max(spotAnimationFrameLength(sequence, frame), 1);
}

}  // namespace

void AnimatedLocation::setClock(const std::int32_t* clock) {
    g_animatedLocationClock = clock;
}

std::uint64_t AnimatedLocation::animatedModels() {
    return g_animatedModels;
}

AnimatedLocation::AnimatedLocation(std::int32_t id, std::int32_t shape, std::int32_t rotation,
                                   std::int32_t plane, std::int32_t x, std::int32_t y,
                                   std::int32_t animationId, bool randomStart,
                                   const std::shared_ptr<Renderable>& previous, std::int32_t cycle)
    : m_id(id), m_shape(shape), m_rotation(rotation), m_plane(plane), m_x(x), m_y(y) {
    if (animationId == -1) return;
    m_sequence = getSeqType(animationId);
    m_frame = 0;
    // Starting one cycle back makes the first request at this cycle count as one elapsed cycle. A
    // first frame of length 3 set up at cycle 10 then shows for 10, 11 and 12.
    m_frameStart = cycle - 1;
    if (m_sequence->m_replayMode == 0) {
        const auto* running = dynamic_cast<const AnimatedLocation*>(previous.get());
        if (running != nullptr && running->m_sequence == m_sequence) {
            // Taking both values over keeps the animation in step when the location is replaced,
            // instead of jumping back to its start.
            m_frame = running->m_frame;
            m_frameStart = running->m_frameStart;
            return;
        }
    }
    if (!randomStart || m_sequence->m_loopOffset == -1) return;
    if (m_sequence->isSkeletal()) {
        m_frame = (LcgNextDraw() * m_sequence->getSkeletalFrameCount()) >> 15;
        return;
    }
    const auto count = static_cast<std::int32_t>(m_sequence->m_frameIds.size());
    if (count == 0) return;
    m_frame = (LcgNextDraw() * count) >> 15;
    // Moves the start back by less than the frame's length, so the chosen frame is entered partway
    // through but is not already over.
    m_frameStart -= (LcgNextDraw() * locationFrameLength(*m_sequence, m_frame)) >> 15;
}

// Needs a sequence to be set, and may release it when the animation ends.
void AnimatedLocation::advance(std::int32_t cycle) {
    const SeqType& sequence = *m_sequence;
    std::int32_t elapsed = cycle - m_frameStart;
    // Limits the catching up of a looping sequence after a long gap. One without a positive loop
    // offset is not limited, so it can run through to its end.
    if (elapsed > 100 && sequence.m_loopOffset > 0) elapsed = 100;
    if (sequence.isSkeletal()) {
        const std::int32_t count = sequence.getSkeletalFrameCount();
        // Skeletal frames last one cycle each, so the whole elapsed time becomes frames and no
        // remainder is kept.
        m_frame += elapsed;
        elapsed = 0;
        if (m_frame >= count) {
            m_frame = count - sequence.m_loopOffset;
            if (m_frame < 0 || m_frame > count) m_sequence.reset();
        }
    } else {
        const auto count = static_cast<std::int32_t>(sequence.m_frameIds.size());
        while (elapsed > locationFrameLength(sequence, m_frame)) {
            elapsed -= locationFrameLength(sequence, m_frame);
            ++m_frame;
            if (m_frame >= count) {
                // Steps back by the loop offset: with 3 frames and an offset of 2, passing frame 2
                // leads to frame 1. An offset of 0 or -1 leaves the frame out of range, which ends
                // the sequence.
                m_frame -= sequence.m_loopOffset;
                if (m_frame < 0 || m_frame >= count) {
                    m_sequence.reset();
                    // The reference above may no longer be valid after the release, so the loop
                    // must not test another frame length.
                    break;
                }
            }
        }
    }
    // Carries the unused cycles over, so frame timing does not depend on how often models are
    // requested.
    m_frameStart = cycle - elapsed;
}

std::shared_ptr<Model> AnimatedLocation::getModel() {
    // Without a clock, the frame's own start is used, which adds no elapsed cycles.
    return getModel(g_animatedLocationClock != nullptr ? *g_animatedLocationClock : m_frameStart);
}

std::shared_ptr<Model> AnimatedLocation::getModel(std::int32_t cycle) {
    if (m_sequence) {
        ++g_animatedModels;
        advance(cycle);
    }
    std::shared_ptr<const LocType> type = getLocType(m_id);
    if (!type->m_transforms.empty()) {
        type = type->getMultiLoc();
        if (!type) return nullptr;
    }
    const LocationFootprint at =
        locationFootprint(*type, m_x, m_y, m_rotation,
                          [this](std::int32_t x, std::int32_t y) { return getTileHeight(x, y); });
    // The animated result is a shared work model the caller only reads.
    return std::const_pointer_cast<Model>(type->getAnimatedModel(
        m_shape, m_rotation, m_plane, at.fineX, at.height, at.fineY, m_sequence.get(), m_frame));
}

std::int32_t AnimatedLocation::getTileHeight(std::int32_t x, std::int32_t y) const {
    // The qualification is needed because the member's name hides the free function here.
    return tarnwick::getTileHeight(m_plane, x, y);
}

}  // namespace mrth::tarnwick
