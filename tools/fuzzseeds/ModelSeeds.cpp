// Seeds of fuzz_model: whole model files in each format, from the builder's
// model writer, small and every-feature, the builder caches' samples and
// the sample world's models.
#include "cachebuilder/SampleModels.h"
#include "fuzzseeds/SampleWorldSeeds.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

SeedSet ModelSeeds() {
    SeedSet seeds;
    SeededRandom random(56);
    for (const ModelFormat format : AllModelFormats) {
        for (const bool every : {false, true}) {
            for (const ModelShape& shape :
                 {ModelShape{3, 1, 0}, ModelShape{12, 16, 3}, ModelShape{40, 60, 9}})
                seeds.AddRaw(EncodeModel(RandomModelRecord(random, format, shape, every), format));
        }
        seeds.AddRaw(EncodeModel(GridModelRecord(6, 4), format));
    }
    for (std::int32_t id = 0; id < 4; ++id) seeds.AddRaw(SampleModelFile(id));
    AddSampleWorldModels(seeds);
    return seeds;
}

}  // namespace mrth::test
