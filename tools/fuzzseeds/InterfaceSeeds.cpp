// Seeds of fuzz_interface (no selector: each input goes through both
// decoders): every sample interface file in both formats, every type of
// the newer format with both size-mode cases, a few cut records and the
// sample world's interfaces.
#include "cachebuilder/Corruptions.h"
#include "cachebuilder/InterfaceRecord.h"
#include "fuzzseeds/SampleWorldSeeds.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

SeedSet InterfaceSeeds() {
    SeedSet seeds;
    for (const InterfaceRecord& record : SampleNewerInterface())
        seeds.AddRaw(EncodeInterface(record));
    for (const InterfaceRecord& record : SampleOlderInterface())
        seeds.AddRaw(EncodeLegacyInterface(record));
    for (const std::int32_t type : {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 12}) {
        InterfaceRecord record;
        record.type = type;
        record.parent = 1;
        record.widthMode = 1;
        record.heightMode = type == 6 ? 0 : 2;
        record.listeners[17] = {std::int32_t{3}, std::string("s")};
        record.triggers[0] = {1};
        seeds.AddRaw(EncodeInterface(record));
        record.buttonType = type % 7;
        record.valueScripts = {{4, 1, 2, 3, 16, 20, 0, 0}};
        record.conditions = {{2, 5}};
        seeds.AddRaw(EncodeLegacyInterface(record));
    }
    const std::vector<std::uint8_t> whole = EncodeInterface(SampleNewerInterface()[1]);
    seeds.AddRaw(Truncated(whole, whole.size() / 2));
    seeds.AddRaw(Truncated(whole, 20));
    AddSampleWorldInterfaces(seeds);
    return seeds;
}

}  // namespace mrth::test
