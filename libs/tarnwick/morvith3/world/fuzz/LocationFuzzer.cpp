// Hostile location files through counting and placement over a real scene
// and collision maps. The first byte chooses:
//   0: a whole square at (b1, b2)
//   1: a zone: plane b1 at (b2, b3), template plane b4 at (b5, b6),
//      rotation b7
// Positions are steps of 8 from -8; the file follows the eight header
// bytes. Whatever the bytes, nothing is read past the file and nothing is
// written past the grids.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/LocationDecoder.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mrth::tarnwick;
    if (size < 8) return 0;
    static Scene scene(4, 104, 104, 25);
    static CollisionMaps maps;
    scene.clear();
    for (CollisionMap& map : maps) map.reset();
    resetTerrainGrids();
    const std::span<const std::uint8_t> file(data + 8, size - 8);
    auto origin = [](std::uint8_t b) { return (b % 16) * 8 - 8; };
    std::vector<LocRef> placed;
    (void)countLocsAwaitingModels(file, origin(data[1]), origin(data[2]));
    if (data[0] % 2 == 0) {
        (void)decodeLocations(placed, file, origin(data[1]), origin(data[2]), scene, maps, 1);
    } else {
        (void)decodeZoneLocations(placed, file, data[1] % 5, origin(data[2]), origin(data[3]),
                                  data[4] % 5, (data[5] % 9) * 8, (data[6] % 9) * 8, data[7], scene,
                                  maps, 1);
    }
    for (const LocRef& ref : placed) {
        if (ref.m_plane > 3 || ref.m_x > 103 || ref.m_y > 103) __builtin_trap();
    }
    return 0;
}
