/*
 * Flies a spot animation along a curve that meets its target when the cycles left run out.
 * setDestination works out the velocities and the vertical acceleration, and step then moves the
 * position, turns the angles and advances the animation frame. The first aim must come before the
 * first step, because the velocities start at zero. getModel reads the frame and pitch that step
 * leaves behind.
 */
#include "tarnwick/morvith3/world/Projectile.h"

#include <algorithm>
#include <cmath>

#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/config/SpotAnimType.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/world/SpotAnimationSequence.h"

namespace mrth::tarnwick {

namespace {

std::int32_t angleUnits(double radians) {
    return static_cast<std::int32_t>(std::trunc(radians * Projectile::AngleUnitsPerRadian));
}

}  // namespace

Projectile::Projectile(std::int32_t spotAnimId, std::int32_t plane, std::int32_t startX,
                       std::int32_t startY, std::int32_t startHeight, std::int32_t startCycle,
                       std::int32_t endCycle, std::int32_t slope, std::int32_t startDistance,
                       std::int32_t targetIndex, std::int32_t endHeight)
    : m_plane(plane),
      m_startX(startX),
      m_startY(startY),
      m_startHeight(startHeight),
      m_endHeight(endHeight),
      m_startCycle(startCycle),
      m_endCycle(endCycle),
      m_slope(slope),
      m_startDistance(startDistance),
      m_targetIndex(targetIndex),
      m_spotAnimId(spotAnimId),
      m_sequence(spotAnimationSequence(spotAnimId)) {}

// Until the first step, each call launches afresh from the start point. In flight it keeps the
// current position and vertical velocity, so the path bends to the new point without a jump.
void Projectile::setDestination(std::int32_t targetX, std::int32_t targetY,
                                std::int32_t targetHeight, std::int32_t cycle) {
    if (!m_moving) {
        m_z = m_startHeight;
        const double dx = static_cast<double>(targetX) - m_startX;
        const double dy = static_cast<double>(targetY) - m_startY;
        const double length = std::sqrt(dx * dx + dy * dy);
        // A target on the start point gives no direction: launch from the start.
        m_x = m_startX;
        m_y = m_startY;
        if (length > 0.0) {
            // With dx 300, dy 400 and a start distance of 50, the length is 500 and the launch
            // point moves by (30, 40).
            m_x += m_startDistance * dx / length;
            m_y += m_startDistance * dy / length;
        }
    }
    // An end before the aiming cycle would divide by zero or fly backwards.
    const double n = std::max<std::int64_t>(1, static_cast<std::int64_t>(m_endCycle) - cycle + 1);
    m_velocityX = (targetX - m_x) / n;
    m_velocityY = (targetY - m_y) / n;
    m_horizontalSpeed = std::sqrt(m_velocityX * m_velocityX + m_velocityY * m_velocityY);
    // Slope 32 is 45 degrees, so the vertical velocity becomes minus the horizontal speed, which
    // must already be set here.
    if (!m_moving) m_velocityZ = -std::tan(m_slope * SlopeRadians) * m_horizontalSpeed;
    // Solves target = z + v * n + a * n * n / 2 for a: from z 0 with v -10, target 0 and n 10, a
    // is 2.
    m_accelerationZ = 2.0 * (targetHeight - m_z - m_velocityZ * n) / (n * n);
}

void Projectile::step(std::int32_t ticks) {
    m_moving = true;
    const double t = ticks;
    m_x += m_velocityX * t;
    m_y += m_velocityY * t;
    // Uses the velocity from before this step, so it must run before the velocity is updated.
    m_z += (m_accelerationZ * 0.5 * t + m_velocityZ) * t;
    m_velocityZ += m_accelerationZ * t;
    // The mask wraps negative angles into 0..2047: motion along +y gives 0 - 1024, which becomes
    // 1024.
    m_yaw = (angleUnits(std::atan2(m_velocityX, m_velocityY)) - 1024) & 2047;
    m_pitch = angleUnits(std::atan2(m_velocityZ, m_horizontalSpeed)) & 2047;

    if (!m_sequence) return;
    const SeqType& sequence = *m_sequence;
    if (sequence.isSkeletal()) {
        const std::int32_t count = sequence.getSkeletalFrameCount();
        m_frame += ticks;
        // With 20 frames and a loop offset of 5, play resumes at 15; an offset of 0 gives 20,
        // which the next check turns into 0.
        if (m_frame >= count) m_frame = count - sequence.m_loopOffset;
        if (m_frame < 0 || m_frame >= count) m_frame = 0;
        return;
    }
    const auto count = static_cast<std::int32_t>(sequence.m_frameIds.size());
    m_frameCycle += ticks;
    // Frames of no length still take a tick, so the loop always ends.
    for (std::int32_t length = std::max(1, spotAnimationFrameLength(sequence, m_frame));
         length < m_frameCycle; length = std::max(1, spotAnimationFrameLength(sequence, m_frame))) {
        // Time left over carries on: a counter of 4 on a frame of length 3 leaves 1 for the next
        // frame.
        m_frameCycle -= length;
        ++m_frame;
        if (m_frame >= count) {
            m_frame -= sequence.m_loopOffset;
            if (m_frame < 0 || m_frame >= count) m_frame = 0;
        }
    }
}

std::shared_ptr<Model> Projectile::getModel() {
    const auto model = getSpotAnimType(m_spotAnimId)->getModel(m_sequence ? m_frame : -1);
    if (model) model->rotateX(m_pitch);
    return model;
}

}  // namespace mrth::tarnwick
