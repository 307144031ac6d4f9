#pragma once
// An interface frame drawn headless at 765 x 503 through the interface
// drawing walk: filled, blended, gradient and outlined rectangles, text in
// the project font, a tiled and a scaled sprite, thin and thick lines, a
// circle and a ring, an older-format layer with its scroll bar, a coloured
// cube as a model component and the debug overlay. The golden image of the
// interface-drawing tests (interfacecard FILE writes it).

#include <cstdint>
#include <vector>

namespace mrth::test {

constexpr std::int32_t InterfaceCardWidth = 765;
constexpr std::int32_t InterfaceCardHeight = 503;

// The card's pixels, row-major ARGB. Rebuilds the 3D palette from a fixed
// generator state.
std::vector<std::uint32_t> InterfaceCardPixels();
std::vector<std::uint8_t> InterfaceCardPng();

}  // namespace mrth::test
