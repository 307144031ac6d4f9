#pragma once
// What the sample world's bodies are coloured with: the player
// appearance's recolour sources A, one for each of the five colour choices,
// so that a choice recolours its part (SampleBodies.cpp).

#include <cstdint>

namespace mrth::test {

struct BodyColours {
    static constexpr std::uint16_t Hair = 6798;
    static constexpr std::uint16_t Torso = 8741;
    static constexpr std::uint16_t Legs = 25238;
    static constexpr std::uint16_t Feet = 4626;
    static constexpr std::uint16_t Skin = 4550;
};

}  // namespace mrth::test
