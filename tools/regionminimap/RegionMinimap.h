#pragma once
// The builder's sample region as a new user sees it: its three map squares
// decoded and built into a scene with the sample floor definitions (textured
// floors in their textures' average colours), and the minimap image the
// scene paints of one plane.
#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/world/TileBuilder.h"

namespace mrth::tarnwick {
class Scene;
}

namespace mrth::test {

enum class SampleLocations { Skip, Place };

// Clears the scene and the region's grids, then decodes and builds the
// sample squares into them, with their locations when asked (the sample
// definitions and models then stay installed). False when a square does
// not decode. The colour palette is built at brightness 0.8 unless colours
// are given.
//
// A client's palette and floor tint take steps of the shared generator: a
// program trial sets the palette from a seed and reads the tint its build
// took, and passes both here. The palette is then built at the brightness
// from the seed, and the floors with the tint (the generator seeded so that
// the build's step of the tint is zero).
struct SampleRegionColours {
    double brightness = 0.8;
    std::int32_t paletteSeed = 1;
    tarnwick::FloorTint tint{0, 0};
};
bool BuildSampleRegion(tarnwick::Scene& scene, SampleLocations locations = SampleLocations::Skip,
                       const SampleRegionColours* colours = nullptr);

// The plane's minimap, block x block pixels a tile, north up: tile (x, y)
// at column x x block and row (103 - y) x block. Unpainted pixels stay 0.
std::vector<std::uint32_t> PaintRegionMinimap(const tarnwick::Scene& scene, std::int32_t plane,
                                              std::int32_t block);

// PaintRegionMinimap of plane 0 at 4 pixels a tile, as a PNG file.
std::vector<std::uint8_t> SampleRegionMinimapPng();

}  // namespace mrth::test
