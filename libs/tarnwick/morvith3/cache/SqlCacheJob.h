#pragma once
// One job of the disk store (DornSqlCache) and one read result.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Buffer;

struct SqlCacheJob {
    enum Kind : std::int32_t { Read = 1, Write = 2, Delete = 3, EndTransaction = 4 };

    std::int32_t kind = Read;
    std::int32_t archive = -1;
    std::int32_t group = -1;  // -1: the archive's index
    std::int32_t version = -1;
    std::int32_t crc = -1;
    std::int32_t priority = 2;     // 0 most urgent to 3
    bool interactive = false;      // the game waits for it
    bool core = false;             // read from the read-only database
    bool retry = false;            // queued again after a busy or locked database
    std::uint8_t form = 1;         // 1 or 2
    std::uint32_t fileCount = 1;   // listed files of the group: a read of two or more lays them out
    std::shared_ptr<Buffer> data;  // to write, or as read
};

struct SqlReadResult {
    enum State : std::int32_t { Found = 1, Missing = 2, Error = 3 };

    SqlCacheJob job;
    State state = Missing;
    bool fromScan = false;  // from the first-use scan rather than a lookup
};

}  // namespace mrth::tarnwick
