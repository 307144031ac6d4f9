#pragma once
// The source behind every Archive: it fetches indexes and groups, keeps them
// and reports progress. Archives call it on the logic thread only.

#include <cstdint>

namespace mrth::tarnwick {

class CacheResult;

// A group request: kind 0 = background (fetch and store only), 1 = urgent
// (wanted in memory now); the CRC and version come from the group's index
// entry (0 and 0 for index requests, which skips the CRC check).
struct ProviderRequest {
    std::int32_t kind = 0;
    std::uint32_t crc = 0;
    std::uint32_t version = 0;
};

class ArchiveProvider {
public:
    static constexpr std::int32_t Background = 0;
    static constexpr std::int32_t Urgent = 1;

    virtual ~ArchiveProvider() = default;

    // Queues (or, for urgent requests, may serve at once from local storage)
    // a group. Ready means the group was delivered during the call.
    [[nodiscard]] virtual const CacheResult& requestGroup(std::int32_t archiveId,
                                                          std::int32_t groupId,
                                                          const ProviderRequest& request) = 0;
    // Moves a queued background request to the front as urgent.
    virtual void prioritise(std::int32_t archiveId, std::int32_t groupId) = 0;
    // Download progress, 0..100.
    [[nodiscard]] virtual std::int32_t groupPercent(std::int32_t archiveId,
                                                    std::int32_t groupId) = 0;
    [[nodiscard]] virtual std::int32_t indexPercent(std::int32_t archiveId) = 0;

protected:
    ArchiveProvider() = default;
    ArchiveProvider(const ArchiveProvider&) = delete;
    ArchiveProvider& operator=(const ArchiveProvider&) = delete;
};

}  // namespace mrth::tarnwick
