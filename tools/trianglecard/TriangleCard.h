#pragma once
// The software rasteriser's test card, exact to the pixel: flat triangles
// of both windings with tied and clipped rows (top left), gouraud with
// block colours (top middle) and per pixel with blended and shifted flat
// triangles over it (top right), and along the bottom a checker quad in
// perspective through slots 9 and 10 with a 128 and a 64 texture provider
// over the cache builder's sample textures. The committed golden image is
// this card.

#include <cstdint>
#include <vector>

#include "cachebuilder/SampleConfig.h"

namespace mrth::test {

constexpr std::int32_t TriangleCardWidth = 384;
constexpr std::int32_t TriangleCardHeight = 256;

// The card's pixels, row-major ARGB. Rebuilds the HSL palette from a fixed
// generator state and replaces the process-wide texture provider (left
// empty afterwards).
std::vector<std::uint32_t> TriangleCardPixels();

// The files of the sample textures' archive and of their sprites' archive.
std::vector<ConfigFile> SampleTextureArchiveFiles();
std::vector<ConfigFile> SampleTextureSpriteFiles();

// The card as an 8-bit RGBA PNG file.
std::vector<std::uint8_t> TriangleCardPng();

}  // namespace mrth::test
