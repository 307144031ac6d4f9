// Seeds of fuzz_terrain: whole terrain squares and environment files from the
// cache builder's writers, behind the target's eight header bytes.
#include "cachebuilder/TerrainRecord.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {
namespace {

void AddWithHeader(SeedSet& seeds, std::array<std::uint8_t, 8> header,
                   const std::vector<std::uint8_t>& file) {
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), file.begin(), file.end());
    seeds.AddRaw(std::move(bytes));
}

}  // namespace

SeedSet TerrainSeeds() {
    SeedSet seeds;
    const std::vector<std::uint8_t> sample = EncodeTerrainSquare(SampleTerrainSquare(57));
    TerrainSquare flat;
    for (TerrainTile& tile : flat.tiles) tile.height = 1;
    const std::vector<std::uint8_t> level = EncodeTerrainSquare(flat);
    const std::vector<std::uint8_t> empty = EncodeTerrainSquare(TerrainSquare{});
    AddWithHeader(seeds, {0, 1, 1, 0, 0, 0, 0, 0}, sample);
    AddWithHeader(seeds, {0, 9, 5, 0, 0, 0, 0, 0}, empty);
    AddWithHeader(seeds, {1, 0, 4, 6, 0, 8, 16, 1}, sample);
    AddWithHeader(seeds, {1, 2, 12, 3, 1, 32, 40, 3}, level);
    AddWithHeader(seeds, {3, 1, 1, 0, 0, 0, 0, 0}, sample);
    AddWithHeader(seeds, {3, 5, 1, 0, 0, 0, 0, 0}, level);
    EnvironmentRecord uniform;
    uniform.headerColour = {200, 180, 140};
    AddWithHeader(seeds, {2, 1, 1, 0, 0, 0, 0, 0}, EncodeEnvironment(uniform));
    EnvironmentRecord coloured;
    coloured.uniform = false;
    coloured.runColour = {90, 120, 200};
    coloured.runLength = 100000;
    coloured.longLength = true;
    coloured.rest = {1, 0x10, 0x00};
    AddWithHeader(seeds, {2, 9, 13, 0, 0, 0, 0, 0}, EncodeEnvironment(coloured));
    return seeds;
}

}  // namespace mrth::test
