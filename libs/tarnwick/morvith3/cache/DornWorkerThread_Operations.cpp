// The worker's ten operations.
#include "core/Clock.h"
#include "tarnwick/morvith3/cache/ChunkLayout.h"
#include "tarnwick/morvith3/cache/DornSqlCache.h"
#include "tarnwick/morvith3/cache/DornWorkerThread.h"
#include "tarnwick/morvith3/cache/GroupMemoryCache.h"
#include "tarnwick/morvith3/cache/MasterIndex.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

// Answers callers' questions about archives, indexes and groups from what the worker holds at that
// moment. What is in memory is returned at once; what is not is asked for and reported as Pending,
// so a caller repeats its call until the result changes. Operations open a CallScope, and the
// outermost one takes in waiting replies first, so an answer reflects what has already arrived.
// Group operations then need checkArchiveNow to say Ready before they judge a group, and look in
// memory, then to the disk store, then to the network. update sends the requests that the other
// operations queued.
constexpr std::uint64_t WaitSliceNanoseconds = 1'000'000;

// Brings a caller's priority into 0 to PriorityCount - 1, because it later picks an element of the
// request queues. A priority of -3 becomes 0, and PriorityCount itself becomes PriorityCount - 1.
std::int32_t ClampPriority(std::int32_t priority) {
    return priority < 0                                  ? 0
           : priority >= DornWorkerThread::PriorityCount ? DornWorkerThread::PriorityCount - 1
                                                         : priority;
}

}  // namespace

// Marks the time spent inside an operation. Operations may nest, and the depth count lets the
// outermost one be told from the rest; copying is deleted because a second destructor run would
// lower the count twice.
class DornWorkerThread::CallScope {
public:
    explicit CallScope(DornWorkerThread& worker) : m_worker(worker) {
        // The depth is raised before the drain, so an operation started from a reply handler sees
        // a depth above zero and does not drain again in the middle of a reply.
        if (m_worker.m_callDepth++ == 0) m_worker.drainReplies();
    }
    ~CallScope() { --m_worker.m_callDepth; }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    DornWorkerThread& m_worker;
};

void DornWorkerThread::update() {
    // A call from inside another operation does nothing, so requests are not sent while that
    // operation is still changing the queues.
    if (m_callDepth != 0) return;
    CallScope scope(*this);
    sendQueuedRequests();
}

const CacheResult& DornWorkerThread::checkArchive(const ArchiveDescriptor& descriptor) {
    CallScope scope(*this);
    return checkArchiveNow(descriptor);
}

// On Ready, out points into the worker's own index table. The worker keeps ownership, and a later
// reply can clear or replace the index behind the pointer, so fetch it anew rather than keep it
// across calls.
const CacheResult& DornWorkerThread::getIndex(ArchiveIndex*& out,
                                              const ArchiveDescriptor& descriptor) {
    CallScope scope(*this);
    out = nullptr;
    const CacheResult& result = checkArchiveNow(descriptor);
    if (result == CacheResult::Ready) out = &m_currentIndex[descriptor.archive];
    return result;
}

const CacheResult& DornWorkerThread::getPreloadIndex(ArchiveIndex*& out,
                                                     const ArchiveDescriptor& descriptor) {
    return DornWorkerThread::getIndex(out, descriptor);
}

// Does not ask for the master index itself. Pending means that none has been accepted yet; once
// there is one, a refused or empty reply leaves it in place.
const CacheResult& DornWorkerThread::getMasterIndex(const MasterIndex*& out) {
    CallScope scope(*this);
    out = m_masterIndex.get();
    return out != nullptr ? CacheResult::Ready : CacheResult::Pending;
}

// Ready here means in memory. A group that is just on disk gives Pending and is requested, which
// brings it into memory for a later call.
const CacheResult& DornWorkerThread::isGroupReady(const ArchiveDescriptor& descriptor,
                                                  std::int32_t group, std::int32_t file,
                                                  std::int32_t priority, bool urgent) {
    CallScope scope(*this);
    const CacheResult& checked = checkArchiveNow(descriptor);
    if (!(checked == CacheResult::Ready)) return checked;
    const auto archive = static_cast<std::int32_t>(descriptor.archive);
    const ArchiveIndex& index = m_currentIndex[archive];
    if (!index.hasFile(group, file)) return CacheResult::NotFound;
    if (m_memoryCache && m_memoryCache->find(archive, group, index)) return CacheResult::Ready;
    requestGroup(descriptor, group, ClampPriority(priority), urgent);
    return CacheResult::Pending;
}

// Tells whether a group is stored on disk, without loading it for the caller. requested becomes
// true just when this call turned to the network; a disk lookup leaves it false.
const CacheResult& DornWorkerThread::groupState(const ArchiveDescriptor& descriptor,
                                                std::int32_t group, bool& requested) {
    CallScope scope(*this);
    requested = false;
    // Asks for a missing index. Until it is here nothing can be said of
    // the group: Pending, not NotFound.
    const CacheResult& checked = checkArchiveNow(descriptor);
    if (!(checked == CacheResult::Ready)) return checked;
    const auto archive = static_cast<std::int32_t>(descriptor.archive);
    const ArchiveIndex& current = m_currentIndex[archive];
    if (current.single() || current.groupVersion(group) == -1) return CacheResult::NotFound;
    if (m_diskEnabled) {
        // The store is made when the first master index is applied, so until then the disk's
        // answer is unknown.
        if (!m_store) return CacheResult::Pending;
        const std::uint8_t state = m_store->groupState(archive, group);
        if (state == DornSqlCache::Queued) return CacheResult::Pending;
        if (state == DornSqlCache::Stored) return CacheResult::Ready;
    }
    // The core database has its own index, kept in m_storedIndex. Its copy of the group counts
    // when both version and checksum match the current index: version 7 against 8 is not Ready
    // even if the checksums are equal.
    const ArchiveIndex& stored = m_storedIndex[archive];
    if (m_store && m_store->hasCoreDatabase(archive) &&
        stored.groupVersion(group) == current.groupVersion(group) &&
        stored.groupCrc(group) == current.groupCrc(group)) {
        return CacheResult::Ready;
    }
    // The false marks a lookup with no player waiting. If such a lookup finds nothing,
    // onStoreMissing does not go on to the network, so that step is left to a later call of this
    // method.
    if (!queueLookup(descriptor, group, 2, false)) {
        queueNetwork(descriptor, group, 2, false);
        requested = true;
    }
    return CacheResult::Pending;
}

const CacheResult& DornWorkerThread::getFile(std::shared_ptr<Buffer>& out,
                                             const ArchiveDescriptor& descriptor,
                                             std::int32_t group, std::int32_t file,
                                             std::int32_t priority, bool urgent, bool take,
                                             bool waitForDisk) {
    CallScope scope(*this);
    const CacheResult& checked = checkArchiveNow(descriptor);
    if (!(checked == CacheResult::Ready)) return checked;
    const auto archive = static_cast<std::int32_t>(descriptor.archive);
    if (!m_currentIndex[archive].hasFile(group, file)) return CacheResult::NotFound;
    if (fromMemory(out, archive, group, file, take, false) == CacheResult::Ready)
        return CacheResult::Ready;

    priority = ClampPriority(priority);
    // Read before this call requests anything, so the wait below is for a lookup that an earlier
    // call started. A first call with waitForDisk set therefore returns Pending rather than
    // blocking.
    const bool lookupRunning = m_perArchive[archive].lookups.count(group) != 0;
    if (waitForDisk && lookupRunning && m_store) {
        // The one blocking path: the store's answers for this group are
        // taken here until it is in memory or known missing.
        while (m_perArchive[archive].lookups.count(group) != 0 &&
               m_store->groupState(archive, group) != DornSqlCache::Missing) {
            m_store->takeResults(*this);
            if (fromMemory(out, archive, group, file, take, false) == CacheResult::Ready)
                return CacheResult::Ready;
            if (m_store->isStopping()) break;
            // The store thread answers in its own time; let it run.
            Clock& clock = ProcessClock();
            // Sleeps for one millisecond (1,000,000 ns) between looks, which bounds the delay
            // after an answer arrives without spinning.
            clock.SleepUntil(clock.NowNanoseconds() + WaitSliceNanoseconds);
        }
        // An answer can arrive between the last take and the check that ended the loop, so the
        // results are taken once more before the group is requested again.
        m_store->takeResults(*this);
        if (fromMemory(out, archive, group, file, take, false) == CacheResult::Ready)
            return CacheResult::Ready;
        // Known missing: the network. (A lookup that was not the player's
        // found it stored without keeping it: the disk again.)
        requestGroup(descriptor, group, priority, urgent);
        return CacheResult::Pending;
    }
    requestGroup(descriptor, group, priority, urgent);
    return CacheResult::Pending;
}

const CacheResult& DornWorkerThread::getGroup(std::shared_ptr<Buffer>& out,
                                              const ArchiveDescriptor& descriptor,
                                              std::int32_t group, std::int32_t priority,
                                              bool urgent, bool forget) {
    CallScope scope(*this);
    const CacheResult& checked = checkArchiveNow(descriptor);
    if (!(checked == CacheResult::Ready)) return checked;
    const auto archive = static_cast<std::int32_t>(descriptor.archive);
    if (!m_currentIndex[archive].isListed(group)) return CacheResult::NotFound;
    // The file number 0 has no effect here, since fromMemory ignores it when the whole group is
    // wanted.
    if (fromMemory(out, archive, group, 0, forget, true) == CacheResult::Ready)
        return CacheResult::Ready;
    requestGroup(descriptor, group, ClampPriority(priority), urgent);
    return CacheResult::Pending;
}

// Moves an archive's store through its scan, one step per call: NotInUse to ScanWanted here, and
// Scanned to Ready on a later call. It returns true once Ready is reached, so callers poll it.
bool DornWorkerThread::archiveState(const ArchiveDescriptor& descriptor) {
    CallScope scope(*this);
    const auto archive = static_cast<std::int32_t>(descriptor.archive);
    if (!m_store || !validArchive(archive)) return false;
    const std::int32_t state = m_store->storeState(archive);
    if (state == DornSqlCache::Scanned) {
        // The scan's results are taken before the state becomes Ready, so true is not returned
        // while they are still waiting.
        m_store->takeResults(*this);
        m_store->setStoreState(archive, DornSqlCache::Ready);
        return true;
    }
    if (state != DornSqlCache::NotInUse) return state == DornSqlCache::Ready;
    // A scan is not wanted until the archive's index is Ready. The state is read again because the
    // index check ran after the first reading.
    if (checkArchiveNow(descriptor) == CacheResult::Ready &&
        m_store->storeState(archive) == DornSqlCache::NotInUse) {
        m_store->setStoreState(archive, DornSqlCache::ScanWanted);
    }
    return false;
}

const CacheResult& DornWorkerThread::fromMemory(std::shared_ptr<Buffer>& out, std::int32_t archive,
                                                std::int32_t group, std::int32_t file, bool take,
                                                bool wholeGroup) {
    // The memory cache is created with the first master index; before that this is a miss, not an
    // error.
    if (!m_memoryCache) return CacheResult::Pending;
    const ArchiveIndex& index = m_currentIndex[archive];
    if (!wholeGroup) return m_memoryCache->getFile(out, archive, group, file, index, take);
    const std::shared_ptr<CachedGroup> entry = m_memoryCache->find(archive, group, index);
    if (!entry || !entry->m_data) return CacheResult::Pending;
    // The buffer is shared with the cache, so an earlier reader may have left its position
    // anywhere; it is rewound for every whole-group hit.
    entry->m_data->setPosition(0);
    out = entry->m_data;
    // Removal drops the cache's reference only. The caller's shared pointer in out keeps the data
    // alive.
    if (take) m_memoryCache->remove(GroupMemoryCache::keyOf(archive, group));
    return CacheResult::Ready;
}

// Asks one source at a time: the network is queued here just when no disk lookup takes the group.
// If the disk later has nothing, onStoreMissing queues the network request, and as urgent,
// whatever urgent was here.
void DornWorkerThread::requestGroup(const ArchiveDescriptor& descriptor, std::int32_t group,
                                    std::int32_t priority, bool urgent) {
    // The disk is always asked as for a waiting player.
    if (!queueLookup(descriptor, group, priority, true))
        queueNetwork(descriptor, group, priority, urgent);
}

}  // namespace mrth::tarnwick
