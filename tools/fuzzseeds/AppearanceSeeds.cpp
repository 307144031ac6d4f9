// Seeds of fuzz_appearance: whole appearance blocks from the encoder over
// the sample definitions (kits 0-3, objects 0-5, NPC 0).
#include "entityupdates/EntityRecords.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

// Encodes three appearance records: a plain kit look, a copy of it with worn objects, overrides
// and name parts, and one disguised as an NPC. The second starts as a copy of the first, so an
// edit to the kit record changes both seeds.
SeedSet AppearanceSeeds() {
    using tarnwick::test::AppearanceRecord;
    using tarnwick::test::ItemOverrideRecord;
    SeedSet seeds;

    AppearanceRecord kits;
    kits.slots[8] = 0x100;
    kits.slots[11] = 0x101;
    kits.colours = {1, 2, 3, 4, 5};
    kits.sequences = {1, 2, 3, 4, 5, 6, 7};
    kits.name = "Seed";
    seeds.AddRaw(tarnwick::test::encodeAppearance(kits));

    AppearanceRecord worn = kits;
    worn.bodyType = 1;
    worn.slots[3] = 0x204;
    worn.slots[5] = 0x200;
    worn.colours = {24, 28, 28, 5, 12};
    worn.hasItemOverrides = true;
    ItemOverrideRecord override;
    override.colours = {{0, 100}, {1, 200}};
    override.textures = {{1, 3}};
    // Slot 3 was given 0x204 above, while slot 8 still holds 0x100 copied from kits, so one
    // override sits on each sort of slot.
    worn.itemOverrides[3] = override;
    worn.itemOverrides[8] = override;  // a kit's record, discarded
    worn.namePrefix = "p";
    worn.nameSuffix = "s";
    worn.levelSuffix = "l";
    worn.hidden = true;
    worn.extraByte = 1;
    seeds.AddRaw(tarnwick::test::encodeAppearance(worn));

    AppearanceRecord disguised;
    disguised.npcTransformId = 0;
    disguised.headIconA = 2;
    seeds.AddRaw(tarnwick::test::encodeAppearance(disguised));
    return seeds;
}

}  // namespace mrth::test
