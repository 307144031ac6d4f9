// The cache-download client: start, archives, progress, local reads and shutdown.
#include "tarnwick/morvith3/cache/DornClient.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/cache/DornLocalCache.h"

namespace mrth::tarnwick {

DornClient::DornClient(DornNetworkFactory networkFactory, const CacheLimits& limits)
    : m_networkFactory(std::move(networkFactory)), m_limits(limits) {}

DornClient::~DornClient() {
    shutdown();
}

std::int32_t DornClient::start(const FilePath& folder, std::span<const std::string> hosts) {
    // The store is created before it is opened, so a client whose start failed also answers
    // EALREADY here: another try needs a new client.
    if (m_store) return EALREADY;
    m_store = std::make_unique<DornLocalCache>(m_completions);
    if (const std::int32_t error = m_store->open(folder)) return error;

    m_archiveSlots.assign(SlotCount, nullptr);
    if (m_networkFactory) m_network = m_networkFactory(m_completions, *m_store);
    if (!m_network) return ENOTCONN;
    // While Connecting, the walk submits nothing to the network and asks for no second connection;
    // it waits for a Connection record on the completion stack.
    m_connectionState = Connecting;
    if (!m_network->setHosts(hosts)) {
        // Nothing can be fetched; what the store holds is still served.
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "cache download: no usable host among %zu", hosts.size());
    }
    return 0;
}

std::shared_ptr<Archive> DornClient::openArchive(std::int32_t archiveId,
                                                 const ArchiveOptions& options,
                                                 std::int32_t& errorCode) {
    errorCode = 0;
    // Index requests are queued in one pass when the master index is applied, so an archive opened
    // after that would never get its index.
    if (m_masterLoaded || archiveId < 0 || archiveId >= SlotCount || m_archiveSlots.empty()) {
        errorCode = OpenRefused;
        return nullptr;
    }
    if (const std::int32_t error = m_store->openArchiveIndex(archiveId)) {
        errorCode = error;
        return nullptr;
    }
    auto created = std::make_shared<Archive>(*this, archiveId, options, m_limits);
    m_archiveSlots[static_cast<std::size_t>(archiveId)] = created;
    // Only the first archive opened asks for the master index; isEligible() holds the other index
    // requests back until it has been applied.
    if (!m_masterRequested) {
        m_masterRequested = true;
        (void)queueRequest(IndexArchive, MasterIndexGroup, {Urgent, 0, 0});
    }
    return created;
}

void DornClient::shutdown() {
    if (m_shutDown) return;
    m_shutDown = true;
    // The network side goes first because it uses the store. Either pointer is null when start did
    // not get that far.
    if (m_network) m_network->stop();
    if (m_store) m_store->stop();
}

std::int32_t DornClient::percentOf(std::int32_t archive, std::int32_t group) const {
    const DornRequest* record = m_inFlight.find(archive, group);
    if (record == nullptr) return 0;
    // The counters can move between the two loads, hence the cap at 100 below. 150 received of 600
    // expected gives 25.
    const std::uint64_t expected = record->expected.load(std::memory_order_relaxed);
    const std::uint64_t received = record->received.load(std::memory_order_relaxed);
    if (expected == 0) return 0;
    // In 64 bits: a large transfer times 100 would wrap 32.
    return static_cast<std::int32_t>(std::min<std::uint64_t>(received * 100 / expected, 100));
}

std::int32_t DornClient::groupPercent(std::int32_t archiveId, std::int32_t groupId) {
    if (archiveId < 0 || static_cast<std::uint64_t>(archiveId) >= m_archiveSlots.size() ||
        groupId == -1)
        return 0;
    return percentOf(archiveId, groupId);
}

std::int32_t DornClient::indexPercent(std::int32_t archiveId) {
    if (archiveId < 0 || static_cast<std::uint64_t>(archiveId) >= m_archiveSlots.size()) return 0;
    // The index of archive 5 travels as group 5 of IndexArchive, so its record is found under that
    // pair.
    return percentOf(IndexArchive, archiveId);
}

const CacheResult& DornClient::readLocal(std::int32_t archiveId, std::int32_t groupId,
                                         const ProviderRequest& request) {
    if (!m_store) return CacheResult::NotFound;
    // This record lives on the stack and bypasses the in-flight table and the completion stack, so
    // the store must be done with it when readNow returns.
    DornRequest record;
    record.archive = archiveId;
    record.group = groupId;
    record.kind = request.kind;
    record.crc = request.crc;
    record.version = request.version;
    record.type = DornRequest::StoreRead;
    // A miss changes nothing here: a request queued for the pair stays queued and can still go to
    // the network.
    if (m_store->readNow(record) != CacheResult::Ready) return CacheResult::NotFound;
    // The pair was not in flight, so a record left for it from a walk that
    // could not connect is held by no thread: it goes with the request.
    if (DornRequest* stale = m_inFlight.find(archiveId, groupId)) m_inFlight.remove(*stale);
    // Also takes the pair off the request list, so it is not fetched again; the archive keeps a
    // group's data only when request.kind has Urgent.
    deliver(record);
    return CacheResult::Ready;
}

bool DornClient::hasUrgentPendingRequest() const {
    return m_requestList.urgentInFlight() != 0;
}

}  // namespace mrth::tarnwick
