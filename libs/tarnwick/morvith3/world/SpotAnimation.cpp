/*
 * Steps a spot animation through its sequence once and supplies the model for the current frame.
 * The constructor looks the sequence up, step moves the frame on by the elapsed ticks, and
 * getModel asks the type for that frame. Without a sequence the animation is finished from the
 * start.
 */
#include "tarnwick/morvith3/world/SpotAnimation.h"

#include "core/ProfileScope.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/config/SpotAnimType.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/world/SpotAnimationSequence.h"

namespace mrth::tarnwick {
namespace {

const ProfileScope s_spotAnimScope("Scene", "SpotAnims");

}  // namespace

SpotAnimation::SpotAnimation(std::int32_t spotAnimId, std::int32_t plane, std::int32_t x,
                             std::int32_t y, std::int32_t height, std::int32_t delay,
                             std::int32_t cycle)
    : m_startCycle(cycle + delay),
      m_plane(plane),
      m_x(x),
      m_y(y),
      m_height(height),
      m_spotAnimId(spotAnimId),
      m_sequence(spotAnimationSequence(spotAnimId)) {
    // Set in the body because m_finished is declared before m_sequence and would be initialised
    // first.
    m_finished = !m_sequence;
}

void SpotAnimation::step(std::int32_t ticks) {
    if (m_finished) return;
    const SeqType& sequence = *m_sequence;
    if (sequence.isSkeletal()) {
        m_frame += ticks;
        if (m_frame >= sequence.getSkeletalFrameCount()) m_finished = true;
        return;
    }
    const auto count = static_cast<std::int32_t>(sequence.m_frameIds.size());
    m_frameCycle += ticks;
    // The comparison is strict and leftover ticks carry over: with lengths 3 and 4, a first step
    // of 5 moves to frame 1 with 2 ticks left. One large step can pass several frames.
    while (m_frameCycle > spotAnimationFrameLength(sequence, m_frame)) {
        m_frameCycle -= spotAnimationFrameLength(sequence, m_frame);
        ++m_frame;
        if (m_frame >= count) {
            m_finished = true;
            return;
        }
    }
}

std::shared_ptr<Model> SpotAnimation::getModel() {
    // After the end m_frame lies past the last frame, so -1 is passed instead.
    return getSpotAnimType(m_spotAnimId)->getModel(m_finished ? -1 : m_frame);
}

}  // namespace mrth::tarnwick
