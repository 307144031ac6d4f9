#pragma once
// Location files of the maps archive ("l" groups, plain once deciphered)
// and the placement of each location into the scene, the terrain shadow
// and occlusion grids and the collision maps by its shape.
//
// File: summed-smart id deltas from -1 (0 ends the file); per id,
// unsigned-smart position deltas from 0 adding delta - 1 (0 ends the id),
// each followed by an attribute byte: shape << 2 | rotation. A position is
// plane << 12 | x << 6 | y inside the square.
//
// A file is walked whole before anything is placed: one that ends early,
// or whose id runs past 32 bits, is refused with one log line. Logic
// thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tarnwick/morvith3/config/LocRef.h"
#include "tarnwick/morvith3/config/LocationShapes.h"
#include "tarnwick/morvith3/world/TerrainDecoder.h"

namespace mrth::tarnwick {

class CollisionMap;
class SceneLocationTarget;


// One entry of a location file.
struct LocationEntry {
    std::int32_t id;
    std::int32_t position;
    std::int32_t shape;
    std::int32_t rotation;
};

// Every entry of a whole file in file order; empty when the file is
// refused.
std::optional<std::vector<LocationEntry>> readLocationFile(std::span<const std::uint8_t> file);

// Locations whose models are not all in the models archive, one per id at
// its first position inside 1..102; 0 for a refused file.
std::int32_t countLocsAwaitingModels(std::span<const std::uint8_t> file, std::int32_t localX,
                                     std::int32_t localY);

// Places every location of a square at its region origin; false when the
// file is refused (nothing placed).
bool decodeLocations(std::vector<LocRef>& placed, std::span<const std::uint8_t> file,
                     std::int32_t localX, std::int32_t localY, SceneLocationTarget& scene,
                     CollisionMaps& maps, std::int32_t cycle);

// Places the locations of one 8 x 8 template zone turned into an instanced
// region's zone.
bool decodeZoneLocations(std::vector<LocRef>& placed, std::span<const std::uint8_t> file,
                         std::int32_t plane, std::int32_t localX, std::int32_t localY,
                         std::int32_t templatePlane, std::int32_t templateX, std::int32_t templateY,
                         std::int32_t rotation, SceneLocationTarget& scene, CollisionMaps& maps,
                         std::int32_t cycle);

// True when the scene took the location (a centrepiece also needs its
// shadow). Collision is added even when the scene refuses.
bool addLocation(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t id,
                 std::int32_t rotation, std::int32_t shape, SceneLocationTarget& scene,
                 CollisionMap* map, std::int32_t cycle);

// A location placed at run time: heights from heightPlane, the scene, tag
// and collision on level; shadows, occlusion and lowestPlane untouched.
// An empty LocRef when nothing was placed.
LocRef addChangedLocation(std::int32_t level, std::int32_t heightPlane, std::int32_t x,
                          std::int32_t y, std::int32_t id, std::int32_t rotation,
                          std::int32_t shape, std::int32_t animationOverride,
                          SceneLocationTarget& scene, CollisionMap& map, std::int32_t cycle);

bool isLocModelReady(std::int32_t id, std::int32_t shape);

}  // namespace mrth::tarnwick
