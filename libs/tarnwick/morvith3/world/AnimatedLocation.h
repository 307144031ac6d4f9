#pragma once
// A location that computes its model each frame: an animated one, or one
// whose definition changes with the player's variables. Logic thread only.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/model/Renderable.h"

namespace mrth::tarnwick {

class SeqType;

class AnimatedLocation final : public Renderable {
public:
    // Animation id -1: none. previous is the renderable the location had
    // before; a sequence of restart mode 0 takes over its frame when it is
    // an AnimatedLocation playing the same sequence.
    AnimatedLocation(std::int32_t id, std::int32_t shape, std::int32_t rotation, std::int32_t plane,
                     std::int32_t x, std::int32_t y, std::int32_t animationId, bool randomStart,
                     const std::shared_ptr<Renderable>& previous, std::int32_t cycle);

    // The model at the scene clock the client keeps current.
    std::shared_ptr<Model> getModel() override;
    std::shared_ptr<Model> getModel(std::int32_t cycle);
    bool isModel() const override { return false; }
    bool isModelData() const override { return false; }
    bool isDynamicObject() const override { return true; }

    std::int32_t getTileHeight(std::int32_t x, std::int32_t y) const;

    std::int32_t id() const { return m_id; }
    std::int32_t shape() const { return m_shape; }
    std::int32_t rotation() const { return m_rotation; }
    std::int32_t plane() const { return m_plane; }
    std::int32_t x() const { return m_x; }
    std::int32_t y() const { return m_y; }
    const SeqType* sequence() const { return m_sequence.get(); }
    std::int32_t frame() const { return m_frame; }
    std::int32_t frameStart() const { return m_frameStart; }

    // The clock getModel() reads; the client points it at its scene clock.
    static void setClock(const std::int32_t* clock);
    // Models made of a running animation so far (logic thread): a frame
    // that drew one changes with the cycles.
    static std::uint64_t animatedModels();

private:
    void advance(std::int32_t cycle);

    std::int32_t m_id;
    std::int32_t m_shape;
    std::int32_t m_rotation;
    std::int32_t m_plane;
    std::int32_t m_x;
    std::int32_t m_y;
    std::shared_ptr<const SeqType> m_sequence;
    std::int32_t m_frame = 0;
    std::int32_t m_frameStart = 0;
};

}  // namespace mrth::tarnwick
