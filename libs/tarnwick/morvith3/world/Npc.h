#pragma once
// A non-player character in view. Logic thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "tarnwick/morvith3/config/NpcHeadIconOverrides.h"
#include "tarnwick/morvith3/world/Actor.h"

namespace mrth::tarnwick {

class NpcType;

class Npc final : public Actor {
public:
    // Walk directions of the NPC stream, (dx, dy) by code.
    static constexpr std::array<std::array<std::int8_t, 2>, 8> DirectionDeltas{
        {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}}};
    static constexpr std::int32_t MaxWalkTiles = 8;

    explicit Npc(std::int32_t index) : m_index(index) {}

    // The type's body model with the current sequences and the colour
    // override due at cycle; empty without a type or while files load.
    std::shared_ptr<Model> getModel(std::int32_t cycle);
    // At the tick the scene last took the actor.
    std::shared_ptr<Model> getModel() override { return getModel(m_sceneCycle); }
    bool isNpc() const override { return true; }
    bool isVisible() const override { return m_type != nullptr; }
    bool isBusy(std::int32_t cycle, std::int32_t hintIndex) const override;

    // A step of up to 8 tiles walks; anything further, or teleport, jumps.
    void addPathStep(std::int32_t x, std::int32_t y, bool teleport);
    // Direction 0..7 (the caller reads 3 bits).
    void addPathStepInDirection(std::int32_t direction, std::int8_t speedKind);
    // Size, turn speed and the movement sequences from the type.
    void copyTypeAnimations();
    std::string getName() const;
    std::span<const std::int32_t> getHeadIconGroups() const;
    std::span<const std::int32_t> getHeadIconIndices() const;
    void setHeadIconOverride(std::int32_t slot, std::int32_t group, std::int32_t spriteIndex);
    void setHeadIcons(std::span<const std::int32_t> groups, std::span<const std::int32_t> indices);
    void clearHeadIconOverride() { m_headIconOverride.reset(); }

    std::string m_nameOverride;
    std::shared_ptr<const NpcType> m_type;
    std::int32_t m_index;
    std::int32_t m_extraId = -1;
    std::int64_t m_value64 = 0;
    std::uint8_t m_optionMask = 31;
    std::int32_t m_combatLevelOverride = -1;
    std::int32_t m_lastUpdateCycle = 0;
    std::unique_ptr<NpcHeadIconOverrides> m_headIconOverride;

private:
    // The override, made from the type's lists on first use; null without a type.
    NpcHeadIconOverrides* headIconOverride();
};

}  // namespace mrth::tarnwick
