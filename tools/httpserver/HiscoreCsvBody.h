#pragma once
// The body of a website hiscore answer: the overall line, the 23 skill
// lines ("rank,level,value", ranks counted from 1, -1 unranked), then the
// activity lines ("rank,value"), one a line.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

struct HiscoreCsvLine {
    std::int32_t rank = -1;
    std::int32_t level = 1;  // not on activity lines
    std::int64_t value = -1;
};

struct HiscoreCsvBody {
    static constexpr std::size_t SkillLines = 23;
    HiscoreCsvLine overall;
    std::vector<HiscoreCsvLine> skills;
    std::vector<HiscoreCsvLine> activities;
};

// Empty when activities follow fewer (or more) than 23 skill lines: they
// would be read as skills.
std::string EncodeHiscoreCsv(const HiscoreCsvBody& body);

}  // namespace mrth::test
