// The task's replies, the disk store's answers, the master index and the
// disk store's creation.
#include "core/LogManager.h"
#include "core/MonotonicTime.h"
#include "platform/LauncherFolders.h"
#include "tarnwick/morvith3/cache/DornSqlCache.h"
#include "tarnwick/morvith3/cache/DornWorkerTask.h"
#include "tarnwick/morvith3/cache/DornWorkerThread.h"
#include "tarnwick/morvith3/cache/GroupMemoryCache.h"
#include "tarnwick/morvith3/cache/GroupRequest.h"
#include "tarnwick/morvith3/cache/MasterIndex.h"
#include "tarnwick/morvith3/cache/PooledBuffer.h"
#include "tarnwick/morvith3/cache/SqlArchiveDb.h"
#include "tarnwick/morvith3/cache/StoredGroupForm.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

// Takes in what comes back to the worker and updates the state that its operations read.
// handleReply sends each network reply to a handler by its first byte; the disk store's answers
// arrive through onStoreFound and onStoreMissing. An accepted master index must come first,
// because it creates the memory cache and the store and supplies the checksums and versions
// against which archive indexes are read. Archive indexes in turn supply the version and checksum
// under which groups are kept. Bad replies are logged and dropped, and lost indexes are marked
// NoIndex so that they are asked for again.
constexpr std::uint8_t ReplyMasterIndex = DornWorkerThread::JobMasterIndex;
constexpr std::uint8_t ReplyArchiveIndex = DornWorkerThread::JobArchiveIndex;
constexpr std::uint8_t ReplyGroup = DornWorkerThread::JobGroup;
constexpr std::uint8_t ReplyHttpMasterIndex = DornWorkerThread::JobHttpMasterIndex;
// A group reply's status when the task could not send the request: it
// stays queued and goes out again.
constexpr int StatusNotSent = 6;
// With this language no language code is given to the store, so translated archives stay in the
// main cache folder.
constexpr const char* DefaultLanguage = "en";

// count bytes at the position as a new buffer at position 0; null when
// fewer remain.
std::shared_ptr<Buffer> TakeBytes(Buffer& in, std::int64_t count) {
    // The length comes from the reply, so it is checked before anything is allocated. A count of
    // 10 with 6 bytes left gives null and consumes none of the 6; a negative count also gives
    // null, as the cast would turn it into a huge number.
    if (count < 0 || static_cast<std::uint64_t>(count) > in.remaining()) return nullptr;
    auto out = allocatePooledBuffer(static_cast<std::uint64_t>(count));
    ConsumeBytes(in, *out, static_cast<std::uint64_t>(count));
    out->setDataLength(static_cast<std::uint64_t>(count));
    out->setPosition(0);
    return out;
}

// The logged line number is the one inside this helper, whichever handler called it, so the text
// has to identify the case.
void LogDropped(const char* what) {
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "cache worker: %s; dropped", what);
}

}  // namespace

void DornWorkerThread::handleReply(Buffer& reply) {
    reply.setPosition(0);
    reply.clearOverrun();
    const int type = reply.readUnsignedByte();
    // Reading past the end sets a flag instead of stopping, which is why the handlers read their
    // header fields first and test the flag once before using them.
    if (reply.hasOverrun()) {
        LogDropped("an empty reply");
        return;
    }
    m_lastReplyNotStatus = type != ReplyStatus;
    switch (type) {
        case ReplyText:
            static_cast<void>(reply.readString());
            break;
        case ReplyStatus:
            onStatusReply(reply);
            break;
        case ReplyMasterIndex:
            onMasterIndexReply(reply);
            break;
        case ReplyArchiveIndex:
            onArchiveIndexReply(reply);
            break;
        case ReplyGroup:
            onGroupReply(reply);
            break;
        case ReplyHttpMasterIndex:
            onHttpMasterIndexReply(reply);
            break;
        default:
            LogDropped("a reply of an unknown type");
            break;
    }
}

void DornWorkerThread::onStatusReply(Buffer& reply) {
    // Both values are read before either is stored, so a short reply leaves the previous
    // connection state whole.
    const std::int32_t attempts = reply.readInt();
    const std::int32_t status = reply.readInt();
    if (reply.hasOverrun()) {
        LogDropped("a short status reply");
        return;
    }
    m_connectAttempts = attempts;
    m_connectStatus = status;
}

void DornWorkerThread::onMasterIndexReply(Buffer& reply) {
    const int length = reply.readUnsignedShort();
    if (reply.hasOverrun() || static_cast<std::uint64_t>(length) > reply.remaining()) {
        LogDropped("a short master index reply");
        return;
    }
    // An empty answer records that the server offers no master index; one accepted earlier stays
    // in use.
    if (length == 0) {
        m_masterIndexAvailable = false;
        return;
    }
    MasterIndex::Status status = MasterIndex::Status::Malformed;
    std::unique_ptr<MasterIndex> index =
        MasterIndex::decode({reply.data() + reply.position(), static_cast<std::size_t>(length)},
                            m_masterKey.get(), status);
    if (!index) {
        // The one we have (or none) stays: archive checks wait.
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "cache worker: master index refused (%s)",
                                   status == MasterIndex::Status::NoKey       ? "no key to check it"
                                   : status == MasterIndex::Status::Malformed ? "malformed"
                                                                              : "bad signature");
        return;
    }
    // The new index must be in place before it is applied, since applyMasterIndex reads it through
    // the member.
    m_masterIndex = std::move(index);
    applyMasterIndex();
}

// Brings the worker's state in line with m_masterIndex. The first time it sets up the memory cache
// and the store; later it drops just the archive indexes that have changed.
void DornWorkerThread::applyMasterIndex() {
    for (ArchiveDescriptor& descriptor : m_archives) {
        if (const MasterIndexEntry* entry =
                masterEntry(static_cast<std::int32_t>(descriptor.archive))) {
            descriptor.groupBound = entry->m_groupBound;
            descriptor.extra = entry->m_extra;
        }
    }
    // The memory cache doubles as the sign that a master index was applied before.
    if (m_memoryCache) {
        const std::int32_t last = std::min(m_masterIndex->lastArchive(), MaxArchives - 1);
        for (std::int32_t archive = 0; archive <= last; ++archive) {
            const MasterIndexEntry& entry = *masterEntry(archive);
            const ArchiveIndex& current = m_currentIndex[archive];
            // An index is kept while both its revision and its checksum match. With revision 11
            // held and 12 listed, it is cleared and marked NoIndex, so the next archive check can
            // ask for the new one; unchanged archives stay usable.
            if (entry.m_version != current.revision() || entry.m_crc != current.crc()) {
                m_currentIndex[archive].clear();
                m_indexState[archive] = NoIndex;
            }
        }
    } else {
        m_indexState.fill(NoIndex);
        // The counts per priority and the lookups they count are reset together, or the counts
        // would include lookups that no longer exist.
        m_lookupsPerPriority.fill(0);
        for (ArchiveRequests& requests : m_perArchive) requests.lookups.clear();
        m_memoryCache = std::make_unique<GroupMemoryCache>();
        if (m_diskEnabled) createStore();
    }
    if (!m_store) return;
    for (const ArchiveDescriptor& descriptor : m_archives) {
        const auto archive = static_cast<std::int32_t>(descriptor.archive);
        // This follows the loop that copied the group bounds from the master index, so the states
        // are reset to the new size. What was known of a group's presence on disk may not hold for
        // its new version.
        if (m_store->hasArchive(archive))
            m_store->resetGroupStates(archive, static_cast<std::int32_t>(descriptor.groupBound));
    }
}

// Builds and starts the disk store. m_store is set at the very end, so the rest of the worker sees
// either a running store or null.
void DornWorkerThread::createStore() {
    FilePath base = m_settings.cacheFolder;
    LauncherFolders* folders = nullptr;
    if (base.IsEmpty()) {
        folders = &LauncherFolders::setup();
        base = folders->cacheFolder();
    }
    std::int32_t slot = m_settings.instanceSlot;
    // A negative slot means that the settings did not fix one, so one is acquired. Launcher
    // folders already set up for the cache path are used again.
    if (slot < 0)
        slot = (folders != nullptr ? *folders : LauncherFolders::setup()).acquireInstanceSlot();

    SqlCacheSettings settings;
    settings.folder = FilePath::Combine(base, m_storeName.c_str());
    // Another client of this user owns the cache: read only.
    settings.writable = slot == 0;
    if (m_profile.languageCode != DefaultLanguage) settings.languageCode = m_profile.languageCode;
    settings.limits = m_settings.limits;
    auto store = std::make_unique<DornSqlCache>(settings);

    FileError error;
    bool listed[MaxArchives] = {};
    for (const ArchiveDescriptor& descriptor : m_archives) {
        if (descriptor.archive >= static_cast<std::uint32_t>(MaxArchives)) continue;
        const auto archive = static_cast<std::int32_t>(descriptor.archive);
        SqlArchiveSettings archiveSettings;
        archiveSettings.archive = archive;
        archiveSettings.form = descriptor.storeForm;
        archiveSettings.translated = descriptor.translated;
        archiveSettings.groupBound = static_cast<std::int32_t>(descriptor.groupBound);
        if (!store->addArchive(archiveSettings)) continue;
        // Marked once the store has accepted the archive; the clean-up further down passes over
        // marked ids.
        listed[archive] = true;

        FilePath folder = settings.folder;
        // This path decides where the marker file is looked for. For a translated archive and
        // language "de" it is the translate folder, then "de"; for "en" the code is empty and the
        // main folder is used.
        if (descriptor.translated && !settings.languageCode.empty()) {
            folder.Append(DornSqlCache::TranslateFolder);
            folder.Append(settings.languageCode.c_str());
        }
        const FilePath database = FilePath::Combine(
            folder, SqlArchiveDb::fileName(archive, SqlArchiveDb::Writable).c_str());
        // A "_dummy" beside a database asks for the database to be made anew.
        FilePath marker = database;
        // The suffix goes after the complete file name, extension included.
        marker.Assign(std::string(database.View()) + "_dummy");
        if (settings.writable && database.IsFile() && marker.Exists()) {
            const bool removed =
                marker.IsDirectory() ? marker.RemoveTreeParallel() > 0 : marker.DeleteFile(error);
            // The database is made anew just when its marker is gone. If a marker that could not
            // be deleted counted too, the database would be thrown away at every start. The
            // request is made before start(), ahead of the store thread's work.
            if (removed) store->database(archive).setRecreate(true);
        }
    }
    static_cast<void>(settings.folder.CreateDirectories(error));
    // A read-only client must not delete files that the owning client may have open.
    if (settings.writable) {
        // Databases of archive ids no descriptor lists are left-overs.
        const std::size_t end = std::min<std::size_t>(m_archives.size(), MaxArchives);
        for (std::size_t archive = 0; archive < end; ++archive) {
            if (listed[archive]) continue;
            const FilePath database = FilePath::Combine(
                settings.folder,
                SqlArchiveDb::fileName(static_cast<std::int32_t>(archive), SqlArchiveDb::Writable)
                    .c_str());
            if (database.IsFile()) static_cast<void>(database.DeleteFile(error));
        }
    }
    if (!store->start()) {
        // Without its thread the store would never answer: go without it.
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "cache worker: the disk store did not start; network only");
        // groupState reports Pending while the disk is enabled but there is no store. Clearing the
        // flag lets it go on to the network instead of waiting for a store that will not come.
        m_diskEnabled = false;
        return;
    }
    m_store = std::move(store);
}

// Takes a downloaded archive index into use and passes it to the disk store. Every failure after
// the header check ends in NoIndex, so the archive is not left waiting for an answer that has
// already come.
void DornWorkerThread::onArchiveIndexReply(Buffer& reply) {
    const int archive = reply.readUnsignedByte();
    const int status = reply.readUnsignedByte();
    if (reply.hasOverrun() || !validArchive(archive)) {
        LogDropped("a short or foreign archive index reply");
        return;
    }
    const MasterIndexEntry* entry = masterEntry(archive);
    const std::uint64_t key = RetryBackoff::keyOf(IndexArchiveKey, archive);
    if (status == DornWorkerTask::StatusCrc || status == DornWorkerTask::StatusDigest) {
        // Asked again after a growing pause; after a few failures against a
        // fresh master index, in case that is what was wrong.
        const std::uint32_t failures = m_retryBackoff.fail(key, GetMonotonicTimeMs());
        // The remainder is zero at every multiple of the limit, so a lasting fault refreshes the
        // master index repeatedly but not at each failure. Were the limit 3, failures 3, 6 and 9
        // would do it.
        if (failures % IndexFailuresBeforeMasterRefresh == 0) requestMasterIndex();
    }
    // Without a master index entry there is no checksum or digest to read the data against, so
    // even a good status is not enough.
    if (status != 0 || entry == nullptr) {
        m_indexState[archive] = NoIndex;
        return;
    }
    m_retryBackoff.succeed(key);
    const std::int32_t length = reply.readInt();
    const std::shared_ptr<Buffer> data = TakeBytes(reply, length);
    if (!data) {
        LogDropped("an archive index reply cut short");
        m_indexState[archive] = NoIndex;
        return;
    }
    const std::vector<std::uint8_t> digest(entry->m_digest.begin(), entry->m_digest.end());
    m_currentIndex[archive] =
        ArchiveIndex::fromData(entry->m_crc, digest, *data, m_settings.limits);
    if (m_currentIndex[archive].empty()) {
        // Not an index this worker reads: ask again on the next check.
        m_indexState[archive] = NoIndex;
        return;
    }
    if (m_store) {
        // Decoding moved the read position, and the store is given the same buffer, so it is
        // rewound first.
        data->setPosition(0);
        m_store->queueWrite(archive, IndexGroup, data, static_cast<std::int32_t>(entry->m_crc),
                            entry->m_version, StoredFormDeflated);
        // The store gets its own constant copy, since the worker may clear or replace
        // m_currentIndex while the store still uses the one it was given.
        m_store->setArchiveIndex(
            archive, std::make_shared<const ArchiveIndex>(m_currentIndex[archive]), true);
    }
    m_indexState[archive] = IndexPresent;
}

// Stores a downloaded group, then settles the request that asked for it. After the header come a
// length and the stored bytes; an urgent reply adds a second length and the unpacked bytes. Urgent
// groups can thus go straight into memory, while others go to the disk alone.
void DornWorkerThread::onGroupReply(Buffer& reply) {
    const int archive = reply.readUnsignedByte();
    const std::int32_t group = reply.readInt();
    const bool urgent = reply.readUnsignedByte() == 1;
    int status = reply.readUnsignedByte();
    if (reply.hasOverrun() || !validArchive(archive)) {
        LogDropped("a short or foreign group reply");
        return;
    }
    if (status == 0) {
        const std::shared_ptr<Buffer> stored = TakeBytes(reply, reply.readInt());
        std::shared_ptr<Buffer> unpacked;
        if (stored && urgent) unpacked = TakeBytes(reply, reply.readInt());
        if (!stored || (urgent && !unpacked)) {
            LogDropped("a group reply cut short");
            // The changed status skips both branches of the retry bookkeeping below, but the
            // request is still removed, so the group does not stay in flight.
            status = 5;  // as a group that did not decode: asked again by the next caller
        } else {
            const ArchiveIndex& index = m_currentIndex[archive];
            // The reply carries neither checksum nor version, so both come from the current index
            // and label the copy on disk as well as the one in memory.
            const std::int32_t crc = index.groupCrc(group);
            const std::int32_t version = index.groupVersion(group);
            std::uint8_t form = 1;
            if (const ArchiveDescriptor* descriptor = descriptorOf(archive))
                form = descriptor->storeForm;
            if (m_store) m_store->queueWrite(archive, group, stored, crc, version, form);
            if (unpacked && m_memoryCache)
                m_memoryCache->insert(archive, group, version, crc, unpacked);
        }
    }

    // A group whose answer keeps failing its check is not asked for again
    // at once, however often callers want it.
    const std::uint64_t key = RetryBackoff::keyOf(archive, group);
    // Other failures, such as a request that was not sent, leave the retry pause as it was: they
    // say nothing about the group's data.
    if (status == DornWorkerTask::StatusCrc || status == DornWorkerTask::StatusDigest) {
        static_cast<void>(m_retryBackoff.fail(key, GetMonotonicTimeMs()));
    } else if (status == 0) {
        m_retryBackoff.succeed(key);
    }

    bool wasUrgent = urgent;
    bool wasInFlight = false;
    {
        ArchiveRequests& requests = m_perArchive[archive];
        // The archive's lock is taken before the queue's lock. Code that needs both must keep this
        // order, or two threads could block each other.
        std::lock_guard archiveLock(requests.lock);
        const auto at = requests.requests.find(group);
        if (at != requests.requests.end()) {
            GroupRequest& request = *at->second;
            // The request's own flag replaces the one in the reply, so that the counter lowered
            // below is the one that matches the request's present state.
            wasUrgent = request.m_urgent;
            wasInFlight = request.m_inFlight;
            if (status == StatusNotSent) {
                request.m_inFlight = false;
            } else {
                // The request leaves its queue before it leaves the map, because the iterator that
                // names it is invalid after the erase.
                PriorityQueue& queue = m_queues[request.m_priority];
                {
                    std::lock_guard queueLock(queue.lock);
                    queue.requests.remove(at->second);
                }
                requests.requests.erase(at);
            }
        }
    }
    std::int32_t& inFlight = wasUrgent ? m_urgentInFlight : m_prefetchInFlight;
    // A late or repeated reply finds no request, so wasInFlight stays false and no counter moves.
    // The test for more than zero keeps a counter from going negative.
    if (wasInFlight && inFlight > 0) --inFlight;
}

// Compares the master index served over HTTP with the one already held and notes for each HTTP
// archive whether they agree. It needs the other index first; without it the HTTP one is marked
// unavailable.
void DornWorkerThread::onHttpMasterIndexReply(Buffer& reply) {
    const int length = reply.readUnsignedShort();
    if (reply.hasOverrun() || static_cast<std::uint64_t>(length) > reply.remaining()) {
        LogDropped("a short HTTP master index reply");
        return;
    }
    if (length == 0 || !m_masterIndex) {
        m_httpMasterAvailable = false;
        return;
    }
    MasterIndex::Status status = MasterIndex::Status::Malformed;
    std::unique_ptr<MasterIndex> index =
        MasterIndex::decode({reply.data() + reply.position(), static_cast<std::size_t>(length)},
                            m_masterKey.get(), status);
    if (!index) {
        LogDropped("an HTTP master index that fails its check");
        return;
    }
    m_httpMasterIndex = std::move(index);
    for (ArchiveDescriptor& descriptor : m_archives) {
        if (!descriptor.http) continue;
        const auto archive = static_cast<std::int32_t>(descriptor.archive);
        const MasterIndexEntry* tcp = m_masterIndex->entry(archive);
        const MasterIndexEntry* http = m_httpMasterIndex->entry(archive);
        if (tcp == nullptr || http == nullptr) continue;
        // Both values must match. Equal checksums with versions 8 and 9 give false, because the
        // two sources are then not at the same revision.
        descriptor.httpAgrees = tcp->m_crc == http->m_crc && tcp->m_version == http->m_version;
    }
}

// Takes a record that the disk store found. Indexes are checked against the master index before
// use; groups go to memory if a player waits for them.
void DornWorkerThread::onStoreFound(const SqlReadResult& result) {
    const SqlCacheJob& job = result.job;
    if (!validArchive(job.archive)) return;
    const std::int32_t archive = job.archive;
    if (job.group == IndexGroup) {
        const MasterIndexEntry* entry = masterEntry(archive);
        if (entry != nullptr && job.data) {
            const std::vector<std::uint8_t> digest(entry->m_digest.begin(), entry->m_digest.end());
            job.data->setPosition(0);
            if (job.core) {
                // The core database's index is kept apart from the current one. It tells
                // groupState which versions that database holds, and must not replace the index
                // that group requests are judged by.
                m_storedIndex[archive] =
                    ArchiveIndex::fromData(entry->m_crc, digest, *job.data, m_settings.limits);
                return;
            }
            // An index may have arrived from the network while the disk was read. In that case the
            // stored one is ignored and just the lookup is finished.
            if (m_indexState[archive] != IndexPresent) {
                // Decoded into a separate object, so a failed decode leaves m_currentIndex
                // untouched. The expected values are set first because the decode checks against
                // them.
                ArchiveIndex record;
                record.expect(entry->m_crc, digest, entry->m_version);
                // A stored index of another revision is not taken.
                if (record.decode(*job.data, true, m_settings.limits)) {
                    m_currentIndex[archive] = std::move(record);
                    m_indexState[archive] = IndexPresent;
                    if (m_store)
                        m_store->setArchiveIndex(
                            archive, std::make_shared<const ArchiveIndex>(m_currentIndex[archive]),
                            true);
                } else {
                    finishLookup(archive, job.group);
                    // An outdated or damaged stored index leads straight to a download, without
                    // waiting for another archive check.
                    postArchiveIndexRequest(archive);
                    return;
                }
            }
        } else if (job.core) {
            return;
        }
    } else if (job.interactive && m_memoryCache && job.data) {
        job.data->setPosition(0);
        // The entry is labelled with the version and checksum of the lookup, not those of the
        // current index, which may have changed since the lookup was queued.
        m_memoryCache->insert(archive, job.group, job.version, job.crc, job.data);
    }
    // A record from a scan answers no lookup of its own, so there is none to finish.
    if (!result.fromScan) finishLookup(archive, job.group);
}

// Carries on after the disk had nothing: an index is downloaded unless one is present by now, and
// a group is downloaded if a player waits for it. Other group lookups end here.
void DornWorkerThread::onStoreMissing(const SqlReadResult& result) {
    const SqlCacheJob& job = result.job;
    if (!validArchive(job.archive) || job.core) return;
    const std::int32_t archive = job.archive;
    // The lookup is finished before the network request is queued, so the group does not count as
    // still awaited from the disk; getFile's wait loop also watches for this.
    if (!result.fromScan) finishLookup(archive, job.group);
    if (job.group == IndexGroup) {
        if (m_indexState[archive] != IndexPresent) postArchiveIndexRequest(archive);
    } else if (job.interactive) {
        // A copy is used so that an archive without a descriptor can still be requested, with
        // default values and its number filled in.
        ArchiveDescriptor descriptor;
        if (const ArchiveDescriptor* own = descriptorOf(archive)) descriptor = *own;
        descriptor.archive = static_cast<std::uint32_t>(archive);
        // The priority is brought into range again here, since it picks a queue and this path does
        // not pass through ClampPriority.
        queueNetwork(descriptor, job.group, std::min(std::max(job.priority, 0), PriorityCount - 1),
                     true);
    }
}

}  // namespace mrth::tarnwick
