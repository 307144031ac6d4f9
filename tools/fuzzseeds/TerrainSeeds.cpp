// Seeds of fuzz_terrain: whole terrain squares and environment files from the
// cache builder's writers (the sample world's among them), behind the
// target's eight header bytes.
#include "cachebuilder/TerrainRecord.h"
#include "fuzzseeds/SampleWorldSeeds.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

SeedSet TerrainSeeds() {
    SeedSet seeds;
    const std::vector<std::uint8_t> sample = EncodeTerrainSquare(SampleTerrainSquare(57));
    TerrainSquare flat;
    for (TerrainTile& tile : flat.tiles) tile.height = 1;
    const std::vector<std::uint8_t> level = EncodeTerrainSquare(flat);
    const std::vector<std::uint8_t> empty = EncodeTerrainSquare(TerrainSquare{});
    seeds.AddBehind({0, 1, 1, 0, 0, 0, 0, 0}, sample);
    seeds.AddBehind({0, 9, 5, 0, 0, 0, 0, 0}, empty);
    seeds.AddBehind({1, 0, 4, 6, 0, 8, 16, 1}, sample);
    seeds.AddBehind({1, 2, 12, 3, 1, 32, 40, 3}, level);
    seeds.AddBehind({3, 1, 1, 0, 0, 0, 0, 0}, sample);
    seeds.AddBehind({3, 5, 1, 0, 0, 0, 0, 0}, level);
    EnvironmentRecord uniform;
    uniform.headerColour = {200, 180, 140};
    seeds.AddBehind({2, 1, 1, 0, 0, 0, 0, 0}, EncodeEnvironment(uniform));
    EnvironmentRecord coloured;
    coloured.uniform = false;
    coloured.runColour = {90, 120, 200};
    coloured.runLength = 100000;
    coloured.longLength = true;
    coloured.rest = {1, 0x10, 0x00};
    seeds.AddBehind({2, 9, 13, 0, 0, 0, 0, 0}, EncodeEnvironment(coloured));
    AddSampleWorldTerrain(seeds);
    return seeds;
}

}  // namespace mrth::test
