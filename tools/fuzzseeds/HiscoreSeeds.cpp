// Seeds of fuzz_hiscore: server results records from the fake game server's
// encoder (full, empty, another version, cut) and website CSV answers.
#include <string>

#include "fuzzseeds/SeedSet.h"
#include "gameserver/HiscoreResultsRecord.h"

namespace mrth::test {

SeedSet HiscoreSeeds() {
    SeedSet seeds;
    HiscoreResultsRecord full;
    for (std::uint16_t skill = 0; skill < 23; ++skill)
        full.skills.push_back({skill, skill * 1000 + 1, 4000000000u - skill});
    full.overallRank = 12;
    full.overallValue = 13034431000;
    full.activities = {{0, 5, 7}, {1, -1, 0}, {65535, 1, 1}};
    seeds.AddRaw(EncodeHiscoreResults(full));
    seeds.AddRaw(EncodeHiscoreResults(HiscoreResultsRecord{}));
    HiscoreResultsRecord other = full;
    other.version = 2;
    seeds.AddRaw(EncodeHiscoreResults(other));
    std::vector<std::uint8_t> cut = EncodeHiscoreResults(full);
    cut.resize(cut.size() / 2);
    seeds.AddRaw(std::move(cut));

    std::string csv = "-1,1,-1\n";
    for (int skill = 0; skill < 23; ++skill)
        csv += std::to_string(skill + 1) + ",99," + std::to_string(skill * 1000) + "\n";
    csv += "5,6\n-1,-1\n\n0,3\n";
    seeds.AddRaw(std::vector<std::uint8_t>(csv.begin(), csv.end()));
    const std::string crlf = "1,2277,4600000000\r\n3,99,13034431\r\n";
    seeds.AddRaw(std::vector<std::uint8_t>(crlf.begin(), crlf.end()));
    return seeds;
}

}  // namespace mrth::test
