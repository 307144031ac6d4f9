// Seeds of fuzz_material_definition: the material record writer's records
// of both encodings and the records the texture conversion writes.
#include "cachebuilder/MaterialRecordWriter.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

SeedSet MaterialDefinitionSeeds() {
    SeedSet seeds;
    for (const MaterialRecord& record : SampleMaterialRecords())
        seeds.AddRaw(EncodeMaterialRecord(record));
    for (const std::uint16_t colour : {std::uint16_t{0xFFFF}, std::uint16_t{0x1234}})
        for (std::uint8_t direction = 0; direction <= 4; ++direction)
            seeds.AddRaw(EncodeConvertedMaterial(colour, direction, 5));
    return seeds;
}

}  // namespace mrth::test
