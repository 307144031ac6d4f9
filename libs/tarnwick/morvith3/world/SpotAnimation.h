/*
 * Holds the place, timing and playback state of one spot animation.
 */
#pragma once
// A spot animation played once on a fixed point of the world.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/model/Renderable.h"

namespace mrth::tarnwick {

class SeqType;

class SpotAnimation final : public Renderable {
public:
    SpotAnimation(std::int32_t spotAnimId, std::int32_t plane, std::int32_t x, std::int32_t y,
                  std::int32_t height, std::int32_t delay, std::int32_t cycle);

    void step(std::int32_t ticks);

    std::shared_ptr<Model> getModel() override;
    bool isModel() const override { return false; }
    bool isModelData() const override { return false; }
    bool isDynamicObject() const override { return false; }

    bool m_finished = false;
    // Creation cycle plus delay; step does not test it, so waiting for it is up to the caller.
    std::int32_t m_startCycle;
    std::int32_t m_plane;
    std::int32_t m_x;
    std::int32_t m_y;
    std::int32_t m_height;
    std::int32_t m_spotAnimId;
    // Null when there is nothing to play; m_finished is then true, which keeps step from
    // dereferencing it.
    std::shared_ptr<const SeqType> m_sequence;
    // Index into the frame ids, or the ticks played for a skeletal sequence.
    std::int32_t m_frame = 0;
    std::int32_t m_frameCycle = 0;
};

}  // namespace mrth::tarnwick
