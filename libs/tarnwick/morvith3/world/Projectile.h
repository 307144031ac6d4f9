#pragma once
// A spot animation flying from a start tile toward a point along a ballistic
// curve. Positions are doubles so fractional motion per tick adds up without
// drift.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/model/Renderable.h"

namespace mrth::tarnwick {

class SeqType;

class Projectile final : public Renderable {
public:
    // Launch angle units: 2 pi / 256.
    static constexpr double SlopeRadians = 0.02454369;
    // Radians to the 2048-step circle.
    static constexpr double AngleUnitsPerRadian = 325.949;

    Projectile(std::int32_t spotAnimId, std::int32_t plane, std::int32_t startX,
               std::int32_t startY, std::int32_t startHeight, std::int32_t startCycle,
               std::int32_t endCycle, std::int32_t slope, std::int32_t startDistance,
               std::int32_t targetIndex, std::int32_t endHeight);

    // Aims at a point; called at creation and every frame while the target lives.
    void setDestination(std::int32_t targetX, std::int32_t targetY, std::int32_t targetHeight,
                        std::int32_t cycle);
    void step(std::int32_t ticks);

    // The spot animation's model at the current frame, tilted by the pitch.
    std::shared_ptr<Model> getModel() override;
    bool isModel() const override { return false; }
    bool isModelData() const override { return false; }
    bool isDynamicObject() const override { return false; }

    std::int32_t m_plane;
    std::int32_t m_startX;
    std::int32_t m_startY;
    std::int32_t m_startHeight;
    std::int32_t m_endHeight;
    std::int32_t m_startCycle;
    std::int32_t m_endCycle;
    std::int32_t m_slope;
    std::int32_t m_startDistance;
    // 0 none, n > 0 NPC n - 1, n < 0 player -n - 1.
    std::int32_t m_targetIndex;
    bool m_moving = false;
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;
    std::int32_t m_yaw = 0;
    std::int32_t m_pitch = 0;
    std::int32_t m_spotAnimId;
    double m_velocityX = 0.0;
    double m_velocityY = 0.0;
    double m_horizontalSpeed = 0.0;
    double m_velocityZ = 0.0;
    double m_accelerationZ = 0.0;
    std::shared_ptr<const SeqType> m_sequence;
    std::int32_t m_frame = 0;
    std::int32_t m_frameCycle = 0;
};

}  // namespace mrth::tarnwick
