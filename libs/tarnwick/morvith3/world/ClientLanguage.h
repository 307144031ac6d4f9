#pragma once
// The client's language table; web parameter 6 chooses a record by index.

#include <cstdint>
#include <span>

namespace mrth::tarnwick {

// Where the client runs; start parameter "modewhere" and web parameter 15.
enum ClientEnvironment : std::int32_t {
    EnvironmentLive = 0,
    EnvironmentWtrc = 1,
    EnvironmentWtqa = 2,
    EnvironmentWtwip = 3,
    EnvironmentLocal = 4,
    EnvironmentWti = 5,
};

struct LanguageRecord {
    std::int64_t index;
    const char* code;
    std::int32_t environment;
    const char* country;
};

std::span<const LanguageRecord> languageTable();
// The record of index; record 0 (English) for any index outside the table.
const LanguageRecord& languageRecord(std::int64_t index);

}  // namespace mrth::tarnwick
