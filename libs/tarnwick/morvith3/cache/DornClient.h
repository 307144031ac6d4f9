#pragma once
// The archive provider that fetches from the cache-download service and
// keeps what it fetched in the data-and-index file store. Started with the
// store's folder and the service's hosts; driven once per frame from the
// logic thread, which owns the archives and the request list. The network
// thread and the store thread hand finished requests back through the
// completion stack only.
//
// Flow of a group: queued (urgent at the front, background at the back) →
// at most MaxInFlight at once go to the store (background groups it has)
// or to the network → the network's answer is written by the store → the
// record reaches the completion stack → delivered on the next update.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>

#include "platform/FilePath.h"
#include "tarnwick/morvith3/cache/ArchiveProvider.h"
#include "tarnwick/morvith3/cache/CacheLimits.h"
#include "tarnwick/morvith3/cache/DornInFlightTable.h"
#include "tarnwick/morvith3/cache/DornNetwork.h"
#include "tarnwick/morvith3/cache/DornRequestStack.h"
#include "tarnwick/morvith3/cache/RetryBackoff.h"

namespace mrth::tarnwick {

class Buffer;
class DornLocalCache;

class DornClient final : public ArchiveProvider {
public:
    static constexpr std::uint32_t MaxInFlight = DornInFlightTable::Capacity;
    // An index that fails its CRC this many times in a row may have been
    // checked against a damaged master index: that is asked for again.
    static constexpr std::uint32_t IndexFailuresBeforeMasterRefresh = 3;

    enum ConnectionState : std::int32_t { Disconnected = 0, Connecting = 1, Connected = 2 };

    // The factory builds the network side when the client starts.
    explicit DornClient(DornNetworkFactory networkFactory, const CacheLimits& limits = {});
    // Shuts down first when that has not been done.
    ~DornClient() override;

    // Opens the store in folder (empty: no store) and starts the network
    // side on hosts ("host:port" each). 0, or the store's errno (then no
    // network side exists; shutdown still stops the store's thread).
    [[nodiscard]] std::int32_t start(const FilePath& folder, std::span<const std::string> hosts);

    void update() override;
    // Error code 22 for an id outside 0..21 or once the master index has
    // been applied; else the store's error opening the archive's index file.
    [[nodiscard]] std::shared_ptr<Archive> openArchive(std::int32_t archiveId,
                                                       const ArchiveOptions& options,
                                                       std::int32_t& errorCode) override;
    void shutdown() override;
    [[nodiscard]] std::int32_t groupPercent(std::int32_t archiveId, std::int32_t groupId) override;
    [[nodiscard]] std::int32_t reserved() override { return -1; }
    [[nodiscard]] std::int32_t indexPercent(std::int32_t archiveId) override;
    [[nodiscard]] const CacheResult& readLocal(std::int32_t archiveId, std::int32_t groupId,
                                               const ProviderRequest& request) override;

    // True while an urgent request is being fetched.
    [[nodiscard]] bool hasUrgentPendingRequest() const;

    [[nodiscard]] std::int32_t connectionState() const { return m_connectionState; }
    [[nodiscard]] std::uint32_t inFlightCount() const { return m_inFlight.size(); }
    [[nodiscard]] bool masterIndexLoaded() const { return m_masterLoaded; }
    [[nodiscard]] DornLocalCache* store() { return m_store.get(); }
    [[nodiscard]] DornNetwork* network() { return m_network.get(); }
    // The in-flight record of a pair, or null (progress and tests).
    [[nodiscard]] const DornRequest* inFlight(std::int32_t archive, std::int32_t group) const {
        return m_inFlight.find(archive, group);
    }

private:
    void processCompletions();
    void issueRequests();
    bool isEligible(const ProviderRequestList::Entry& entry) const;
    // Answers when the request may go again.
    std::uint64_t noteCrcMismatch(std::int32_t archive, std::int32_t group);
    std::uint64_t noteBrokenResponse(std::int32_t archive, std::int32_t group);
    void deliver(DornRequest& record);
    void applyMasterIndex(const Buffer& data);
    // A master index asked for again: only the index requests still queued
    // take its CRCs and versions.
    void refreshIndexRequests(std::span<const std::uint8_t> master);
    std::int32_t percentOf(std::int32_t archive, std::int32_t group) const;

    DornInFlightTable m_inFlight;
    // Declared before the store and the network side, which push onto it
    // until they are destroyed.
    DornRequestStack m_completions;
    std::int32_t m_connectionState = Disconnected;
    std::unique_ptr<DornLocalCache> m_store;
    std::unique_ptr<DornNetwork> m_network;  // uses the store
    bool m_masterRequested = false;
    bool m_masterLoaded = false;
    bool m_needsFlush = false;
    bool m_shutDown = false;
    DornNetworkFactory m_networkFactory;
    CacheLimits m_limits;
    std::unordered_set<std::uint64_t> m_crcMismatchLogged;
    std::unordered_set<std::uint64_t> m_brokenResponseLogged;
    // Requests whose answers keep failing their CRC, or keep ending their
    // connection, wait before going again.
    RetryBackoff m_retryBackoff;
    bool m_masterRefreshing = false;
};

}  // namespace mrth::tarnwick
