#pragma once
// A row of 36 x 32 item icons drawn through the software icon renderer: a
// coloured cube, a textured pyramid, then the builder's plain sword, noted
// sword, coins by the hundred and bought sword over the builder's real
// models. The committed golden image is this card.

#include <cstdint>
#include <memory>
#include <vector>

namespace mrth::tarnwick {
class Model;
}

namespace mrth::test {

constexpr std::int32_t IconCardIcons = 6;
constexpr std::int32_t IconCardWidth = 36 * IconCardIcons;
constexpr std::int32_t IconCardHeight = 32;

// A cube of side 80 around its origin: six colours, gouraud and flat faces.
std::shared_ptr<tarnwick::Model> ColouredCube();
// A square pyramid of base 80 and height 90 with its four sides textured
// (textures 0-3, two through a coordinate set) and a flat base.
std::shared_ptr<tarnwick::Model> TexturedPyramid();

// The card's pixels, row-major ARGB. Rebuilds the HSL palette from a fixed
// generator state; the texture provider and the icon renderer are left
// uninstalled afterwards.
std::vector<std::uint32_t> IconCardPixels();
std::vector<std::uint8_t> IconCardPng();

}  // namespace mrth::test
