#pragma once
// The sample world's records added to the fuzz targets' seeds
// (SampleWorldSeeds.cpp).

#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

// Definitions behind the definition fuzzer's selector of their type.
void AddSampleWorldDefinitions(SeedSet& seeds);
void AddSampleWorldModels(SeedSet& seeds);
// Terrain squares and environments behind fuzz_terrain's header.
void AddSampleWorldTerrain(SeedSet& seeds);
// Location files behind fuzz_locations' header.
void AddSampleWorldLocations(SeedSet& seeds);
void AddSampleWorldTextures(SeedSet& seeds);
void AddSampleWorldInterfaces(SeedSet& seeds);
// The game screen's sprite files behind fuzz_sprite_archive's first path
// (a sprite as a component loads it).
void AddSampleWorldSprites(SeedSet& seeds);
void AddSampleWorldScripts(SeedSet& seeds);

}  // namespace mrth::test
