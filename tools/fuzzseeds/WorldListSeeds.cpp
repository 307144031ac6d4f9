// Seeds of fuzz_world_list: whole lists from the encoder (empty, one
// world, offline and "-" worlds, the sample list) and a cut one.
#include "fuzzseeds/SeedSet.h"
#include "httpserver/worldlist/WorldListBody.h"

namespace mrth::test {

SeedSet WorldListSeeds() {
    SeedSet seeds;
    seeds.AddRaw(EncodeWorldList({}));
    WorldListRecord one;
    one.id = 65535;
    one.flags = -1;
    one.address = "w1.worlds.test";
    one.activity = "Caf\xC3\xA9";
    one.location = 255;
    one.playerCount = -1;
    seeds.AddRaw(EncodeWorldList({one}, 0x7F000001));
    seeds.AddRaw(EncodeWorldList(SampleWorldList(12, "127.0.0.1")));
    seeds.AddRaw(EncodeWorldList(SampleWorldList(169, "worlds.test")));
    std::vector<std::uint8_t> cut = EncodeWorldList(SampleWorldList(4, "127.0.0.1"));
    for (int i = 0; i < 3; ++i) cut.pop_back();
    seeds.AddRaw(std::move(cut));
    return seeds;
}

}  // namespace mrth::test
