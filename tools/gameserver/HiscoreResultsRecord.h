#pragma once
// The results record of a hiscore reply (server packet 107, outcome 0):
// version, the skill entries, the overall entry, the activity entries.
// Encoded whole and valid for the counts the record can carry; tests cut or
// alter the bytes for the malformed cases.

#include <cstdint>
#include <vector>

namespace mrth::test {

struct HiscoreResultsRecord {
    struct Entry {
        std::uint16_t index = 0;
        std::int32_t rank = 0;
        std::uint32_t value = 0;
    };
    std::uint8_t version = 1;
    std::vector<Entry> skills;  // at most 255
    std::int32_t overallRank = -1;
    std::int64_t overallValue = -1;
    std::vector<Entry> activities;  // at most 65535
};

// Empty when a table holds more entries than its count field can say.
std::vector<std::uint8_t> EncodeHiscoreResults(const HiscoreResultsRecord& record);

}  // namespace mrth::test
