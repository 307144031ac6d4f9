#pragma once
// The 2D toolkit's sprite card: every sprite operation over opaque pixels
// (left half) and empty ones (right half), each band under its own clip.
// The committed golden image is this card.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/pix/PixToolkit.h"

namespace mrth::test {

constexpr std::int32_t SpriteCardWidth = 256;
constexpr std::int32_t SpriteCardHeight = 256;

// Draws the card into a toolkit bound to a SpriteCardWidth x
// SpriteCardHeight raster.
void DrawSpriteCard(tarnwick::PixToolkit& toolkit);

// The card's pixels, row-major ARGB.
std::vector<std::uint32_t> SpriteCardPixels();

// The card as an 8-bit RGBA PNG file.
std::vector<std::uint8_t> SpriteCardPng();

}  // namespace mrth::test
