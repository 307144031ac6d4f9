#pragma once
// The source behind every Archive: it fetches indexes and groups, keeps them
// and reports progress. It holds one slot per archive id and the ordered list
// of queued group requests. Everything here runs on the logic thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/cache/ProviderRequestList.h"

namespace mrth::tarnwick {

class Archive;
class CacheResult;
struct ArchiveOptions;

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
    // Set in a queued request's kind while it is being fetched.
    static constexpr std::int32_t InFlight = 0x100;
    // Archive ids 0 to 21 have slots; 255 addresses archive indexes (group =
    // archive id) and, with group 255, the master index.
    static constexpr std::int32_t SlotCount = 22;
    static constexpr std::int32_t IndexArchive = 255;
    static constexpr std::int32_t MasterIndexGroup = 255;
    // openArchive's error code for an id without a slot or a call after the
    // master index was applied.
    static constexpr std::int32_t OpenRefused = 22;

    virtual ~ArchiveProvider();

    // Once per frame.
    virtual void update() = 0;
    // Creates the archive in its slot (replacing a previous one). Null with
    // errorCode set when it cannot be opened.
    [[nodiscard]] virtual std::shared_ptr<Archive> openArchive(std::int32_t archiveId,
                                                               const ArchiveOptions& options,
                                                               std::int32_t& errorCode) = 0;
    // Stops the provider's threads; called before destruction.
    virtual void shutdown() = 0;

    // NotFound for an archive without a slot or an open archive, or a
    // negative group. An urgent request may be served at once from local
    // storage: Ready means the group was delivered during the call.
    // Otherwise the request is queued (urgent at the front, background at
    // the back) and the answer is Pending.
    [[nodiscard]] virtual const CacheResult& requestGroup(std::int32_t archiveId,
                                                          std::int32_t groupId,
                                                          const ProviderRequest& request);
    // Download progress, 0..100.
    [[nodiscard]] virtual std::int32_t groupPercent(std::int32_t archiveId,
                                                    std::int32_t groupId) = 0;
    // A queued background request becomes urgent: moved to the front, or,
    // when already being fetched, kept in memory once it arrives. Answers
    // whether a request changed.
    virtual bool prioritise(std::int32_t archiveId, std::int32_t groupId);
    // Not used by the game; answers -1.
    [[nodiscard]] virtual std::int32_t reserved() = 0;
    [[nodiscard]] virtual std::int32_t indexPercent(std::int32_t archiveId) = 0;
    // Reads a group from local storage on the calling thread and, when it is
    // there and intact, delivers it at once (Ready).
    [[nodiscard]] virtual const CacheResult& readLocal(std::int32_t archiveId, std::int32_t groupId,
                                                       const ProviderRequest& request) = 0;

    // Queues every present group of the archive in the background.
    void requestAllGroups(std::int32_t archiveId);

    [[nodiscard]] const ProviderRequestList& requestList() const { return m_requestList; }
    // The archive in a slot, or null.
    [[nodiscard]] Archive* archive(std::int32_t archiveId) const;

protected:
    ArchiveProvider();
    ArchiveProvider(const ArchiveProvider&) = delete;
    ArchiveProvider& operator=(const ArchiveProvider&) = delete;

    // The queueing step of requestGroup without its checks; archive 255
    // (indexes) is queued through it.
    const CacheResult& queueRequest(std::int32_t archiveId, std::int32_t groupId,
                                    const ProviderRequest& request);

    std::vector<std::shared_ptr<Archive>> m_archiveSlots;
    ProviderRequestList m_requestList;
};

}  // namespace mrth::tarnwick
