#pragma once
// The sample world's scenery models (SampleSceneryModels.cpp).

#include <cstdint>
#include <map>

#include "cachebuilder/ModelRecord.h"
#include "sampleworld/ModelBuilder.h"

namespace mrth::test {

// Every fixed scenery model, under its id (SampleWorldIds::Model).
void AddSceneryModels(std::map<std::int32_t, ModelRecord>& models);
// A gable roof over a house of the given tiles, walls included, centred on
// the house's middle.
[[nodiscard]] ModelRecord RoofModel(std::int32_t tilesX, std::int32_t tilesY);

}  // namespace mrth::test
