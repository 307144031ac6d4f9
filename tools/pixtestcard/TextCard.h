#pragma once
// The bitmap fonts' text card, in the project font (tools/cachebuilder
// FontWriter): colours, shadows, strike and underline, icons, alpha over
// empty and opaque pixels, boxes in every alignment, right-aligned text,
// the wave, wave2 and shake effects at fixed cycles, a masked draw and the
// kerned long-form font. The committed golden image is this card.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/pix/PixToolkit.h"

namespace mrth::test {

constexpr std::int32_t TextCardWidth = 256;
constexpr std::int32_t TextCardHeight = 256;

// Draws the card into a toolkit bound to a TextCardWidth x TextCardHeight
// raster. Sets the icon table and leaves it empty again.
void DrawTextCard(tarnwick::PixToolkit& toolkit);

std::vector<std::uint32_t> TextCardPixels();
std::vector<std::uint8_t> TextCardPng();

}  // namespace mrth::test
