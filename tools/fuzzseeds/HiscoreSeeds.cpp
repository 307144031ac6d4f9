// Seeds of fuzz_hiscore: server results records from the fake game server's
// encoder (full, empty, another version, cut, the sample server's answers)
// and website answers from theirs (whole, and one with Windows line ends).
#include <string>

#include "fuzzseeds/SeedSet.h"
#include "gameserver/HiscoreResultsRecord.h"
#include "gameserver/SampleHiscores.h"
#include "httpserver/HiscoreCsvBody.h"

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
    // The sample game server's answers.
    seeds.AddRaw(EncodeHiscoreResults(SampleHiscoreResults(0)));
    seeds.AddRaw(EncodeHiscoreResults(SampleHiscoreResults(3)));

    HiscoreCsvBody answer;
    for (std::int32_t skill = 0; skill < 23; ++skill)
        answer.skills.push_back({skill + 1, 99, skill * 1000});
    answer.activities = {{5, 0, 6}, {-1, 0, -1}, {0, 0, 3}};
    const std::string csv = EncodeHiscoreCsv(answer);
    seeds.AddRaw(std::vector<std::uint8_t>(csv.begin(), csv.end()));
    const std::string crlf = "1,2277,4600000000\r\n3,99,13034431\r\n";
    seeds.AddRaw(std::vector<std::uint8_t>(crlf.begin(), crlf.end()));
    return seeds;
}

}  // namespace mrth::test
