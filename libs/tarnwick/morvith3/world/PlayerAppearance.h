#pragma once
// What a player looks like: the twelve equipment slots, the five colours,
// the body type, an NPC disguise and the extra byte of the appearance block.
// The body model is built from it by the model part of the game; until that
// exists this holds the decoded fields only.

#include <array>
#include <cstdint>

namespace mrth::tarnwick {

struct PlayerAppearance {
    static constexpr std::size_t SlotCount = 12;
    static constexpr std::size_t ColourCount = 5;

    std::array<std::int32_t, SlotCount> slots{};
    std::array<std::int32_t, ColourCount> colours{};
    std::int32_t bodyType = 0;
    std::int32_t npcTransformId = -1;
    std::int32_t extraByte = -1;
};

}  // namespace mrth::tarnwick
