#pragma once
// What a world-map component shows once its area has loaded, for a player
// standing on the area's origin: the world map driven as a client's tick
// and frames drive it (a follow of the player and a loading step a tick,
// a draw and the cache's ageing a frame) until no square is left to paint.
// worldmapinfo --view writes it; the program trial compares the component
// on the presented canvas with that image.

#include <cstdint>

#include "worldmapinfo/WorldMapRig.h"

namespace mrth::test {

// Width x height pixels, the map's own first area; empty pixels when the
// area does not load.
[[nodiscard]] WorldMapImage DrawPlayerView(WorldMapRig& rig, std::int32_t width,
                                           std::int32_t height);

}  // namespace mrth::test
