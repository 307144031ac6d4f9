#pragma once
// Encoder of the web service's world-list body, for tests, fuzz seeds and
// the local world's web peer.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

struct WorldListRecord {
    std::int32_t id = 0;  // 0..65535
    std::int32_t flags = 0;
    std::string address;  // UTF-8; written as code page 1252
    std::string activity = "-";
    std::int32_t location = 0;     // 0..255
    std::int32_t playerCount = 0;  // -1: offline
};

// A whole body: the leading word, the count and every record.
std::vector<std::uint8_t> EncodeWorldList(const std::vector<WorldListRecord>& worlds,
                                          std::int32_t leadingWord = 0);
// count worlds on host with ids 301.., a mix of flags, activities,
// locations and player counts (some offline).
std::vector<WorldListRecord> SampleWorldList(std::int32_t count, const std::string& host);

}  // namespace mrth::test
