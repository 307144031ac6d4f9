// Seeds of fuzz_locations and fuzz_region_packets: the sample region's and
// the sample world's location files behind the target's eight header
// bytes, and whole region
// packets from the fake game server's encoders.
#include "cachebuilder/LocationRecord.h"
#include "fuzzseeds/SampleWorldSeeds.h"
#include "fuzzseeds/SeedSet.h"
#include "gameserver/RegionPacketEncoder.h"

namespace mrth::test {

SeedSet LocationSeeds() {
    SeedSet seeds;
    const std::vector<std::uint8_t> square = EncodeLocationFile(SampleRegionLocations(50, 50));
    const std::vector<std::uint8_t> other = EncodeLocationFile(SampleRegionLocations(51, 50));
    // The first id, 70000, doesn't fit in 16 bits. The other two entries agree in their first four
    // fields, 2, 3, 63 and 63, and differ in the last two.
    const std::vector<std::uint8_t> far =
        EncodeLocationFile({{70000, 0, 5, 6, 10, 1}, {2, 3, 63, 63, 22, 0}, {2, 3, 63, 63, 0, 3}});
    // Fixes the header at eight bytes by its type, so a longer list at a call below doesn't
    // compile.
    const auto add = [&seeds](const std::array<std::uint8_t, 8>& header,
                              const std::vector<std::uint8_t>& file) { seeds.AddBehind(header, file); };
    add({0, 1, 1, 0, 0, 0, 0, 0}, square);
    add({0, 13, 13, 0, 0, 0, 0, 0}, other);
    add({1, 0, 4, 6, 0, 2, 2, 1}, square);
    add({1, 2, 12, 3, 1, 3, 4, 3}, other);
    add({0, 0, 0, 0, 0, 0, 0, 0}, far);
    AddSampleWorldLocations(seeds);
    return seeds;
}

SeedSet RegionPacketSeeds() {
    SeedSet seeds;
    // Puts the kind byte in front of the packet body: 0 for the normal region encoder's packets, 1
    // for the instanced ones. The sample region goes under 0 too.
    auto add = [&seeds](std::uint8_t kind, const std::vector<std::uint8_t>& body) {
        std::vector<std::uint8_t> bytes{kind};
        bytes.insert(bytes.end(), body.begin(), body.end());
        seeds.AddRaw(std::move(bytes));
    };
    add(0, EncodeSampleRegion());
    add(0, EncodeNormalRegion(400, 400, std::vector<RegionKey>(4, RegionKey{1, 2, 3, 4})));
    // Starts from an initialised table and fills three entries, two of them neighbours with
    // different last fields, so most of the table stays at its initial value.
    ZoneTable zones{};
    zones[0][6][6] = TemplateZone{0, 408, 408, 1};
    zones[0][6][7] = TemplateZone{0, 409, 408, 2};
    zones[1][2][3] = TemplateZone{1, 800, 400, 0};
    add(1, EncodeInstancedRegion(900, true, 900, zones, {RegionKey{5, 6, 7, 8}}));
    // The opposite case to the packet above: the flag is false, no zone is set and the key list is
    // empty.
    add(1, EncodeInstancedRegion(900, false, 900, ZoneTable{}, {}));
    return seeds;
}

}  // namespace mrth::test
