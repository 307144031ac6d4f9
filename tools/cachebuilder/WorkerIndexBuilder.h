#pragma once
// Builds the decoded data of protocol-7 indexes as the cache worker reads
// them: big counts everywhere, and the optional per-group blocks of flag
// bits 1 to 3.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace mrth::test {

struct WorkerIndexGroup {
    std::uint32_t id = 0;
    std::uint32_t nameHash = 0;
    std::uint32_t crc = 0;
    std::int32_t version = 0;
    std::vector<std::uint32_t> fileIds;  // in listing order; delta coded as given
    std::array<std::uint8_t, 64> digest{};
    std::uint32_t size = 0;   // first value of flag bit 2
    std::uint32_t extra = 0;  // value of flag bit 3
};

struct WorkerIndexPlan {
    std::uint8_t protocol = 7;
    std::int32_t revision = 0;
    std::uint8_t flags = 0;                // bit 0 names, 1 digests, 2 sizes, 3 extra value
    std::vector<WorkerIndexGroup> groups;  // in listing order; ids delta coded as given
};

[[nodiscard]] std::vector<std::uint8_t> EncodeWorkerIndex(const WorkerIndexPlan& plan);

}  // namespace mrth::test
