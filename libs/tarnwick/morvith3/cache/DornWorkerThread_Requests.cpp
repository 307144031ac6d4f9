// The worker's disk lookups, its network request queues and the messages
// it sends the task for them.
#include <numeric>

#include "core/MonotonicTime.h"
#include "tarnwick/morvith3/cache/DornSqlCache.h"
#include "tarnwick/morvith3/cache/DornWorkerThread.h"
#include "tarnwick/morvith3/cache/GroupRequest.h"
#include "tarnwick/morvith3/cache/MasterIndex.h"
#include "tarnwick/morvith3/cache/PooledBuffer.h"
#include "tarnwick/morvith3/cache/StoredGroupForm.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

// Capacity for the fixed fields of a group message; groupRequestMessage sets the data length to
// the bytes it really wrote.
constexpr std::uint64_t GroupMessageBytes = 25;
constexpr std::uint64_t DigestBytes = 64;
// Flags of a group-request message.
constexpr int FlagHttp = 1;
// The values are single bits and are combined with OR: an urgent HTTP request that carries a
// digest has flags 1 + 2 + 8 = 11.
constexpr int FlagUrgent = 2;
constexpr int FlagDigest = 8;
constexpr int FlagKeepPacked = 16;

}  // namespace

// Null both while there is no master index and when the index does not list the archive, so a
// caller that must tell the two apart tests m_masterIndex first, as checkArchiveNow does.
const MasterIndexEntry* DornWorkerThread::masterEntry(std::int32_t archive) const {
    return m_masterIndex ? m_masterIndex->entry(archive) : nullptr;
}

// Starts whatever step the archive's index needs next and answers at once, so it is meant to be
// called again while it says Pending. The disk is tried before the network, and a download is
// requested only when queueLookup says that the disk has no answer to wait for.
const CacheResult& DornWorkerThread::checkArchiveNow(const ArchiveDescriptor& descriptor) {
    const auto archive = static_cast<std::int32_t>(descriptor.archive);
    if (!validArchive(archive)) return CacheResult::NotFound;
    if (!m_masterIndex) return CacheResult::Pending;
    if (!m_currentIndex[archive].empty()) return CacheResult::Ready;
    // An archive the master index does not list has no index to fetch.
    if (masterEntry(archive) == nullptr) return CacheResult::NotFound;
    // Past the lookup stage there is nothing to start here, and stopping now keeps repeated calls
    // from posting the same job twice.
    if (m_indexState[archive] > IndexLookup) return CacheResult::Pending;
    // The index is looked up at priority 0 and urgent. A lookup already recorded is tested first,
    // so that it is waited for and not queued again.
    if (m_perArchive[archive].lookups.count(IndexGroup) != 0 ||
        queueLookup(descriptor, IndexGroup, 0, true)) {
        return CacheResult::Pending;
    }
    // An index whose downloads failed their check waits out its pause.
    if (!m_retryBackoff.mayTry(RetryBackoff::keyOf(IndexArchiveKey, archive),
                               GetMonotonicTimeMs())) {
        return CacheResult::Pending;
    }
    postArchiveIndexRequest(archive);
    return CacheResult::Pending;
}

// Marks the archive NoIndex when the master index has no entry for it; otherwise posts one job
// with the CRC and digest that the master index names.
void DornWorkerThread::postArchiveIndexRequest(std::int32_t archive) {
    const MasterIndexEntry* entry = masterEntry(archive);
    if (entry == nullptr) {
        m_indexState[archive] = NoIndex;
        return;
    }
    // Job type, archive, CRC and digest: 1 + 1 + 4 + 64 = 70 bytes.
    auto job = allocatePooledBuffer(1 + 1 + 4 + DigestBytes);
    job->writeByte(JobArchiveIndex);
    job->writeByte(archive);
    job->writeInt(static_cast<std::int32_t>(entry->m_crc));
    job->appendBytes(entry->m_digest.data(), entry->m_digest.size());
    job->setDataLength(job->position());
    m_indexState[archive] = IndexRequested;
    postJob(std::move(job));
}

// True means wait for the disk, false means that it cannot answer and the network is the next
// step. True does not promise that a read was queued: with no store yet, or too many lookups
// ahead, nothing is recorded and the caller has to ask again. The priority indexes
// m_lookupsPerPriority, so it must be within that table.
bool DornWorkerThread::queueLookup(const ArchiveDescriptor& descriptor, std::int32_t group,
                                   std::int32_t priority, bool urgent) {
    if (!m_diskEnabled) return false;
    if (!m_store) return true;
    const auto archive = static_cast<std::int32_t>(descriptor.archive);
    // The store does not keep this archive: nothing would ever answer.
    if (!m_store->hasArchive(archive)) return false;
    const std::uint8_t state = m_store->groupState(archive, group);
    if (state == DornSqlCache::Missing) return false;
    if (state == DornSqlCache::Queued) return true;

    // Lookups of a lower priority do not hold this one back. With 2 lookups at priority 0, 3 at
    // priority 1 and 9 at priority 2, a priority 1 lookup counts 5 ahead of it.
    std::int32_t ahead = 0;
    for (std::int32_t p = 0; p <= priority; ++p) ahead += m_lookupsPerPriority[p];
    if (ahead >= MaxLookups) return true;
    auto& lookups = m_perArchive[archive].lookups;
    if (lookups.count(group) != 0) return true;

    // The map entry and the counter change together. The priority is kept as the map's value so
    // that finishLookup can lower the same counter.
    lookups.emplace(group, priority);
    ++m_lookupsPerPriority[priority];
    if (group == IndexGroup) {
        m_indexState[archive] = IndexLookup;
        // The stored index must be the one the master index names.
        const MasterIndexEntry* entry = masterEntry(archive);
        ArchiveIndex expected;
        // With no master index entry, the expected index is given CRC 0 and version -1.
        expected.makeSingle(entry ? entry->m_crc : 0, entry ? entry->m_version : -1);
        m_store->queueRead(archive, group, expected, descriptor.storeForm, priority, urgent, false);
        // The index may be read from two databases, yet both reads share the one entry in lookups,
        // which counts once against the limit.
        if (m_store->hasCoreDatabase(archive))
            m_store->queueRead(archive, group, expected, descriptor.storeForm, priority, urgent,
                               true);
    } else {
        m_store->queueRead(archive, group, m_currentIndex[archive], descriptor.storeForm, priority,
                           urgent, false);
    }
    return true;
}

// Undoes the bookkeeping of queueLookup. A group with no recorded lookup is ignored, so a second
// call for the same group cannot lower the counter twice.
void DornWorkerThread::finishLookup(std::int32_t archive, std::int32_t group) {
    auto& lookups = m_perArchive[archive].lookups;
    const auto at = lookups.find(group);
    if (at == lookups.end()) return;
    --m_lookupsPerPriority[at->second];
    lookups.erase(at);
}

// Adds a request to the archive's map and to the queue of its priority; sendQueuedRequests posts
// it later. A request that is refused is dropped without any answer, so the caller must ask again
// if it still wants the group.
void DornWorkerThread::queueNetwork(const ArchiveDescriptor& descriptor, std::int32_t group,
                                    std::int32_t priority, bool urgent) {
    const auto archive = static_cast<std::int32_t>(descriptor.archive);
    if (!validArchive(archive) || group < 0 || group > MaxGroupId) return;
    if (descriptor.http) {
        const ArchiveDescriptor* own = descriptorOf(archive);
        if (own == nullptr || !own->httpAgrees) return;
    }
    // Urgent requests and prefetches have separate limits, so a full load of prefetches does not
    // stop an urgent request. Only requests already sent count, not those waiting in the queues.
    if ((urgent ? m_urgentInFlight : m_prefetchInFlight) >= MaxInFlight) return;
    if (!m_retryBackoff.mayTry(RetryBackoff::keyOf(archive, group), GetMonotonicTimeMs())) return;

    ArchiveRequests& requests = m_perArchive[archive];
    std::lock_guard archiveLock(requests.lock);
    const auto existing = requests.requests.find(group);
    // A group has at most one request per archive. One in flight is left alone, while a waiting
    // one is replaced if the new call improves it: against a waiting prefetch of priority 2,
    // another prefetch of priority 2 changes nothing, but one of priority 0 or an urgent one of
    // priority 2 takes its place.
    if (existing != requests.requests.end()) {
        const GroupRequest& old = *existing->second;
        if (old.m_inFlight) return;
        // 0 is the highest priority.
        if (old.m_priority <= priority && (!urgent || old.m_urgent)) return;
        // The queue entry goes first, because it is found through the pointer that the map still
        // holds. Left behind, it would be sent as well as its replacement.
        PriorityQueue& queue = m_queues[old.m_priority];
        {
            std::lock_guard queueLock(queue.lock);
            queue.requests.remove(existing->second);
        }
        requests.requests.erase(existing);
    }

    const ArchiveIndex& index = m_currentIndex[archive];
    std::shared_ptr<GroupRequest> request = GroupRequest::allocate();
    request->m_archive = archive;
    request->m_group = group;
    request->m_fileCount = static_cast<std::int32_t>(index.listedFileCount(group));
    request->m_kind = descriptor.kind;
    request->m_http = descriptor.http;
    request->m_urgent = urgent;
    request->m_inFlight = false;
    request->m_storeForm = descriptor.storeForm;
    // CRC and version are copied from the index as it is now, so the request keeps them even if
    // the archive's index changes later.
    request->m_crc = index.groupCrc(group);
    request->m_version = index.groupVersion(group);
    request->m_priority = priority;
    // Digests are indexed by group number, so a list of 10 covers groups 0 to 9. For a group
    // beyond the list, or a single index, the digest stays empty and the message goes without one.
    if (!index.single() && static_cast<std::size_t>(group) < index.groupDigests().size()) {
        const auto& digest = index.groupDigests()[static_cast<std::size_t>(group)];
        request->m_digest.assign(digest.begin(), digest.end());
    } else {
        request->m_digest.clear();
    }
    requests.requests.emplace(group, request);
    PriorityQueue& queue = m_queues[priority];
    // Taken while the archive lock is still held, as in the replacement above. Keep this order,
    // archive before queue, in code that needs both locks.
    std::lock_guard queueLock(queue.lock);
    queue.requests.push_back(std::move(request));
}

// The digest flag is set exactly when the 64 digest bytes are appended, so the flags tell how long
// the message is.
std::shared_ptr<Buffer> DornWorkerThread::groupRequestMessage(const GroupRequest& request) {
    const bool digest = request.m_digest.size() == DigestBytes;
    auto job = allocatePooledBuffer(GroupMessageBytes + (digest ? DigestBytes : 0));
    int flags = 0;
    if (request.m_http) flags |= FlagHttp;
    if (request.m_urgent) flags |= FlagUrgent;
    if (digest) flags |= FlagDigest;
    if (request.m_storeForm == StoredFormContainer) flags |= FlagKeepPacked;
    job->writeByte(JobGroup);
    job->writeByte(request.m_archive);
    job->writeInt(request.m_group);
    job->writeInt(request.m_fileCount);
    job->writeByte(request.m_kind);
    job->writeByte(flags);
    job->writeInt(request.m_crc);
    job->writeInt(request.m_version);
    job->writeByte(request.m_priority);
    if (digest) job->appendBytes(request.m_digest.data(), DigestBytes);
    // The fixed fields take 1 + 1 + 4 + 4 + 1 + 1 + 4 + 4 + 1 = 21 bytes, or 85 with a digest.
    job->setDataLength(job->position());
    return job;
}

void DornWorkerThread::sendQueuedRequests() {
    // Priority 0 first; within a priority the urgent requests first.
    std::vector<std::shared_ptr<Buffer>> jobs;
    for (PriorityQueue& queue : m_queues) {
        std::lock_guard queueLock(queue.lock);
        for (const bool urgent : {true, false}) {
            std::int32_t& inFlight = urgent ? m_urgentInFlight : m_prefetchInFlight;
            for (const std::shared_ptr<GroupRequest>& request : queue.requests) {
                // The count runs on across all queues, so once a kind reaches its limit, its
                // remaining requests stay queued for a later call.
                if (inFlight >= MaxInFlight) break;
                if (request->m_urgent != urgent || request->m_inFlight) continue;
                // The request stays in its queue after this; the mark is what keeps the next call
                // from sending it again.
                request->m_inFlight = true;
                ++inFlight;
                jobs.push_back(groupRequestMessage(*request));
            }
        }
    }
    // Posted only after the queue locks are released, in the order collected.
    for (std::shared_ptr<Buffer>& job : jobs) postJob(std::move(job));
}

}  // namespace mrth::tarnwick
