#pragma once
// The title fire after 300 cycles from a fixed seed, drawn twice into a
// small raster as the title screen does: the golden image of the fire tests
// (flamecard FILE writes it).

#include <cstdint>
#include <vector>

namespace mrth::test {

constexpr std::int32_t FlameCardWidth = 300;
constexpr std::int32_t FlameCardHeight = 280;
constexpr std::int32_t FlameCardSeed = 20261217;
constexpr std::int32_t FlameCardCycles = 300;

std::vector<std::uint32_t> FlameCardPixels();
std::vector<std::uint8_t> FlameCardPng();

}  // namespace mrth::test
