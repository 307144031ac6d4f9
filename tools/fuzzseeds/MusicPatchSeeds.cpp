// Seeds of fuzz_music_patch: records of the builder's encoder (every field
// set, all lists empty, an envelope map of new and reused records), the
// sample world's patches, and a cut record.
#include "cachebuilder/MusicPatchRecord.h"
#include "cachebuilder/SamplePatches.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

SeedSet MusicPatchSeeds() {
    SeedSet seeds;
    seeds.AddRaw(EncodeMusicPatch(EveryFieldPatchRecord()));
    seeds.AddRaw(EncodeMusicPatch(SingleSamplePatch(PatchSampleCode(1, true, 0), 69, 64, {})));
    MusicPatchRecord mapped = SingleSamplePatch(PatchSampleCode(2, false, 1), 60, 90, {});
    mapped.envelopeRuns = {1, 1, 1, 1, 1};
    mapped.envelopeMap = {0, 1, 0, 3};
    mapped.envelopes.assign(4, PatchEnvelopeRecord{});
    seeds.AddRaw(EncodeMusicPatch(mapped));
    for (const SamplePatch& patch : SamplePatches()) seeds.AddRaw(EncodeMusicPatch(patch.record));
    std::vector<std::uint8_t> cut = EncodeMusicPatch(EveryFieldPatchRecord());
    cut.resize(cut.size() / 2);
    seeds.AddRaw(std::move(cut));
    return seeds;
}

}  // namespace mrth::test
