// The cache-download client's frame: finished requests, the walk that
// issues queued ones, and delivery to the archives.
#include <span>

#include "core/LogManager.h"
#include "core/MonotonicTime.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/cache/DornLocalCache.h"
#include "tarnwick/morvith3/cache/ArchiveMasterTable.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

void DornClient::update() {
    if (!m_network || m_shutDown) return;  // not started, or start failed
    m_store->processDone();
    processCompletions();
    issueRequests();
    if (m_requestList.empty() && m_needsFlush && m_store->requestFlush()) m_needsFlush = false;
}

void DornClient::processCompletions() {
    // Taken whole: the batch runs from the last pushed to the first.
    DornRequest* batch = m_completions.takeAll();
    bool connected = false;
    bool failed = false;
    while (batch != nullptr) {
        DornRequest& record = *batch;
        batch = record.next;
        if (record.type == DornRequest::Connection) {
            if (record.status != DornRequest::Ok) {
                failed = true;
            } else if (!failed) {
                connected = true;
            }
            continue;
        }
        if (ProviderRequestList::Entry* queued = m_requestList.find(record.archive, record.group)) {
            record.kind = queued->kind & ~InFlight;
            if (record.status != DornRequest::Ok) {
                if (record.type == DornRequest::StoreRead) {
                    m_store->markBad(record.archive, record.group);
                } else if (record.status == DornRequest::CrcMismatch) {
                    queued->retryAtMs = noteCrcMismatch(record.archive, record.group);
                } else if (record.status == DornRequest::ResponseBroken) {
                    queued->retryAtMs = noteBrokenResponse(record.archive, record.group);
                    // After the others, which its answer would break again.
                    m_requestList.moveToBack(*queued);
                }
                // Stays queued, no longer in flight: the walk issues it again.
                m_requestList.setKind(*queued, record.kind);
            } else {
                deliver(record);
                if (record.type == DornRequest::Fetched) m_needsFlush = true;
            }
        }
        // Back from its thread: the in-flight slot is free again.
        if (m_inFlight.find(record.archive, record.group) == &record) m_inFlight.remove(record);
    }
    if (connected) {
        m_connectionState = Connected;
    } else if (failed) {
        // Disconnected even with nothing in flight: the next request then
        // asks for a connection instead of failing its sends for ever.
        m_connectionState = Disconnected;
        if (m_inFlight.size() > 0) m_network->requestConnect();
    }
}

std::uint64_t DornClient::noteCrcMismatch(std::int32_t archive, std::int32_t group) {
    // Sent again, as a damaged transfer should be, but after a pause that
    // grows while the answer stays wrong: a server that keeps sending bad
    // data is not asked hundreds of times a second. Logged once.
    const std::uint64_t key = RetryBackoff::keyOf(archive, group);
    const std::uint32_t failures = m_retryBackoff.fail(key, GetMonotonicTimeMs());
    if (archive == IndexArchive && group != MasterIndexGroup &&
        failures % IndexFailuresBeforeMasterRefresh == 0 && !m_masterRefreshing) {
        // The CRC it is checked against may be what is wrong.
        m_masterRefreshing = true;
        (void)queueRequest(IndexArchive, MasterIndexGroup, {Urgent, 0, 0});
    }
    if (m_crcMismatchLogged.insert(key).second) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "cache download: group %d of archive %d fails its CRC check; "
                                   "asking again",
                                   group, archive);
    }
    return m_retryBackoff.retryAt(key);
}

std::uint64_t DornClient::noteBrokenResponse(std::int32_t archive, std::int32_t group) {
    // Once may be the connection's fault; a second time it is the answer's,
    // which is then spaced out like one that fails its check.
    const std::uint64_t key = RetryBackoff::keyOf(archive, group);
    const std::uint32_t failures = m_retryBackoff.fail(key, GetMonotonicTimeMs());
    if (failures < 2) return 0;
    if (m_brokenResponseLogged.insert(key).second) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "cache download: the answer for group %d of archive %d keeps "
                                   "ending its connection; asking again later",
                                   group, archive);
    }
    return m_retryBackoff.retryAt(key);
}

bool DornClient::isEligible(const ProviderRequestList::Entry& entry) const {
    if (entry.archive == IndexArchive) return m_masterLoaded || entry.group == MasterIndexGroup;
    const Archive* target = archive(entry.archive);
    if (target == nullptr) return false;
    return target->groupCount() > 0 ||
           (target->protocol() != Archive::IndexNotLoaded && target->options().optional);
}

void DornClient::issueRequests() {
    bool needConnection = false;
    const std::uint64_t now = GetMonotonicTimeMs();
    for (ProviderRequestList::Entry* entry = m_requestList.front();
         entry != nullptr && m_inFlight.size() < MaxInFlight; entry = entry->next) {
        if ((entry->kind & InFlight) != 0) {
            if (m_connectionState == Disconnected) needConnection = true;
            continue;
        }
        if (!isEligible(*entry)) continue;
        if (entry->retryAtMs > now) continue;

        DornRequest* record = m_inFlight.find(entry->archive, entry->group);
        if (record == nullptr) record = m_inFlight.create(entry->archive, entry->group);
        if (record == nullptr) break;  // full (the loop's test keeps it from happening)
        record->kind = entry->kind;
        record->crc = entry->crc;
        record->version = entry->version;
        record->status = DornRequest::Ok;
        record->osError = 0;
        record->data.reset();
        record->received.store(0, std::memory_order_relaxed);
        record->expected.store(0, std::memory_order_relaxed);

        if ((entry->kind & Urgent) == 0 && m_store->queueRead(*record) == CacheResult::Pending) {
            m_requestList.setKind(*entry, entry->kind | InFlight);
            continue;
        }
        switch (m_connectionState) {
            case Disconnected:
                needConnection = true;  // the record waits in the table
                break;
            case Connected:
                m_requestList.setKind(*entry, entry->kind | InFlight);
                m_network->submit(*record);
                break;
            default:
                m_inFlight.remove(*record);  // connecting: a later frame
                break;
        }
    }
    if (needConnection) {
        m_connectionState = Connecting;
        m_network->requestConnect();
    }
}

void DornClient::deliver(DornRequest& record) {
    (void)m_requestList.remove(record.archive, record.group);
    m_retryBackoff.succeed(RetryBackoff::keyOf(record.archive, record.group));
    const std::shared_ptr<Buffer> data = std::move(record.data);
    record.data.reset();
    if (!data) return;
    data->setPosition(0);
    if (record.archive == IndexArchive && record.group == MasterIndexGroup) {
        applyMasterIndex(*data);
        return;
    }
    const std::int32_t targetId = record.archive == IndexArchive ? record.group : record.archive;
    Archive* target = archive(targetId);
    if (target == nullptr) return;
    if (record.archive == IndexArchive) {
        if (target->decodeIndex(*data) && target->options().preloadAll) requestAllGroups(targetId);
    } else if ((record.kind & Urgent) != 0) {
        // Background groups are not kept in memory: the store has them.
        target->setGroupData(record.group, data);
    }
}

void DornClient::applyMasterIndex(const Buffer& data) {
    const std::span<const std::uint8_t> bytes(data.data(), data.readableEnd());
    if (m_masterRefreshing) {
        m_masterRefreshing = false;
        refreshIndexRequests(bytes);
        return;
    }
    m_masterLoaded = true;
    for (std::int32_t id = 0; id < static_cast<std::int32_t>(m_archiveSlots.size()); ++id) {
        Archive* target = archive(id);
        if (target == nullptr) continue;
        ArchiveMasterEntry entry;
        if (ArchiveMasterTable::readEntry(bytes, id, entry)) {
            (void)queueRequest(IndexArchive, id, {Urgent, entry.crc, entry.version});
        } else if (target->options().optional) {
            target->setProtocol(Archive::MissingFromMaster);
        }
    }
}

void DornClient::refreshIndexRequests(std::span<const std::uint8_t> master) {
    for (std::int32_t id = 0; id < static_cast<std::int32_t>(m_archiveSlots.size()); ++id) {
        ProviderRequestList::Entry* queued = m_requestList.find(IndexArchive, id);
        ArchiveMasterEntry entry;
        if (queued == nullptr || (queued->kind & InFlight) != 0 ||
            !ArchiveMasterTable::readEntry(master, id, entry)) {
            continue;
        }
        if (queued->crc == entry.crc && queued->version == entry.version) continue;
        // Other values to check against: worth a try at once.
        queued->crc = entry.crc;
        queued->version = entry.version;
        queued->retryAtMs = 0;
        m_retryBackoff.succeed(RetryBackoff::keyOf(IndexArchive, id));
    }
}

}  // namespace mrth::tarnwick
