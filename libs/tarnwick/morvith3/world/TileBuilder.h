#pragma once
// Turns the terrain grids of a decoded region into the scene: blocked
// floors, corner lights from slope and shadows, underlay colours blended
// over 10 x 10 tiles, floors with their minimap colours, visible levels,
// bridges and merged occluders.
//
// An underlay or overlay id without a definition counts as none: nothing
// joins the blending sums, and a tile left with neither is not built.

#include <cstdint>

#include "tarnwick/morvith3/world/FloorDefinitions.h"
#include "tarnwick/morvith3/world/TerrainDecoder.h"

namespace mrth::tarnwick {

class SceneBuildTarget;
class TextureColourSource;

inline constexpr std::int32_t HiddenFloorColour = 12345678;

// The minimap tint shifts kept between builds: 1000 until the first.
struct FloorTint {
    std::int32_t hueOffset = 1000;
    std::int32_t lightnessOffset = 1000;
};
FloorTint& floorTint();

// No texture source gives textured overlays no minimap colour.
void buildTiles(SceneBuildTarget& scene, CollisionMaps& maps, const FloorDefinitions& floors,
                TextureColourSource* textures);

std::int32_t adjustUnderlayLightness(std::int32_t hsl, std::int32_t light);
std::int32_t adjustOverlayLightness(std::int32_t hsl, std::int32_t light);

// The corner light table of the last build, [x][y] with side 105.
std::int32_t cornerLight(std::int32_t x, std::int32_t y);

}  // namespace mrth::tarnwick
