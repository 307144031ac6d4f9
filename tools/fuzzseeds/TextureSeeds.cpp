// Seeds of fuzz_scene_texture: the raw texture records of the sample set
// and each damaged field, and the sample world's textures.
#include "cachebuilder/TextureRecordWriter.h"
#include "fuzzseeds/SampleWorldSeeds.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

SeedSet TextureSeeds() {
    SeedSet seeds;
    const std::vector<TextureRecord> records = SampleTextures();
    for (const TextureRecord& record : records) seeds.AddRaw(EncodeTextureRecord(record));
    TextureRecord four = records.back();
    four.spriteIds = {1, 2, 3, 4};
    four.blendValues = {0, 1, 0};
    four.secondValues = {1, 2, 3};
    four.layerColours = {0x03FFFFFF, 0, 0x03102030, 5};
    seeds.AddRaw(EncodeTextureRecord(four));
    for (const TextureRecordFault fault :
         {TextureRecordFault::NoLayers, TextureRecordFault::FiveLayers,
          TextureRecordFault::CutInSpriteIds, TextureRecordFault::CutInBlendValues,
          TextureRecordFault::CutInColours, TextureRecordFault::CutInScroll}) {
        seeds.AddRaw(EncodeTextureRecord(four, fault));
    }
    AddSampleWorldTextures(seeds);
    return seeds;
}

}  // namespace mrth::test
