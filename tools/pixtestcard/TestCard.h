#pragma once
// The 2D toolkit's test card: every fill, line and shape operation drawn
// over empty pixels (right half) and opaque ones (left half), each band
// under its own clip so that shapes are cut on three sides. The committed
// golden image is this card; a change in any operation's pixels shows.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/pix/PixToolkit.h"

namespace mrth::test {

constexpr std::int32_t TestCardWidth = 256;
constexpr std::int32_t TestCardHeight = 336;

// Draws the card into a toolkit bound to a TestCardWidth x TestCardHeight
// raster.
void DrawTestCard(tarnwick::PixToolkit& toolkit);

// The card's pixels, row-major ARGB.
std::vector<std::uint32_t> TestCardPixels();

// ARGB pixels as an 8-bit RGBA PNG file (non-premultiplied, as drawn).
std::vector<std::uint8_t> ArgbPng(std::int32_t width, std::int32_t height,
                                  const std::vector<std::uint32_t>& pixels);

// The pixels of an 8-bit RGBA PNG file as ARGB; empty when the file does
// not decode or is not width x height.
std::vector<std::uint32_t> PngArgb(const std::vector<std::uint8_t>& file, std::int32_t width,
                                   std::int32_t height);

// The card as an 8-bit RGBA PNG file.
std::vector<std::uint8_t> TestCardPng();

// Writes a card's PNG file for a card-writing program: 0, or 1 with the
// reason on stderr under the program's name.
int WriteCardFile(const char* path, const std::vector<std::uint8_t>& png, const char* program);

}  // namespace mrth::test
