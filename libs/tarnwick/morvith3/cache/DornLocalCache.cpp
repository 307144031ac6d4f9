/*
 * Stores fetched groups in the data file and reads them back, with the slow file work on a thread
 * of its own. Requests reach that thread through m_requests. Finished writes return through m_done
 * to processDone, which writes their index entries before passing them to m_completions, while
 * finished reads go there directly. The data is flushed before the entry that points at it is
 * written, and that order must hold. open comes before the other calls, and stop runs processDone
 * a last time.
 */
#include "tarnwick/morvith3/cache/DornLocalCache.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/LogManager.h"

#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/cache/SectorFile.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

namespace {

constexpr const char* DataFileName = "content_cache.dat2";
constexpr const char* IndexFilePrefix = "content_cache.idx";
constexpr std::int32_t MarkerArchive = 22;

FilePath IndexPath(const FilePath& folder, std::int32_t archive) {
    const std::string name = IndexFilePrefix + std::to_string(archive);
    return FilePath::Combine(folder, name.c_str());
}

}  // namespace

DornLocalCache::DornLocalCache(DornRequestStack& completions) : m_completions(completions) {
    // The markers are members, so asking for a flush or a stop needs no allocation. Each has a
    // single next link and can therefore be on only one stack at a time.
    for (DornRequest* marker : {&m_flushMarker, &m_stopMarker}) {
        marker->type = DornRequest::Marker;
        marker->archive = MarkerArchive;
        marker->group = -1;
    }
    m_stopMarker.stop = true;
}

DornLocalCache::~DornLocalCache() {
    // Owners stop the store first; a thread left running would wait forever.
    if (running()) stop();
}

std::uint64_t DornLocalCache::pairKey(std::int32_t archive, std::int32_t group) {
    // The casts to unsigned keep a negative group from spreading its sign over the archive's half.
    // Archive 2, group 5 becomes 0x200000005.
    return std::uint64_t{static_cast<std::uint32_t>(archive)} << 32 |
           static_cast<std::uint32_t>(group);
}

std::int32_t DornLocalCache::open(const FilePath& folder) {
    m_folder = folder;
    if (folder.IsEmpty()) return 0;

    std::int32_t result = 0;
    FileError error;
    if (!folder.CreateDirectories(error)) {
        // EIO stands in when neither code is set, so a failure cannot be answered as 0.
        result =
            error.systemCode != 0 ? error.systemCode : (error.crtError != 0 ? error.crtError : EIO);
    }
    const std::int32_t indexResult = m_indexOfIndexes.open(
        IndexPath(folder, IndexArchive), BufferedFile::Access::ReadWrite, IndexBlockBytes, 0);
    // Later steps run even after a failure, and only the first nonzero result is kept.
    if (result == 0) result = indexResult;
    const std::int32_t dataResult = openDataFile();
    if (result == 0) result = dataResult;
    // The thread runs even after a failure: the client's shutdown stops it.
    if (!m_thread.Start("DornLocalCache", [this] { run(); }) && result == 0) result = EAGAIN;
    return result;
}

std::int32_t DornLocalCache::openDataFile() {
    const FilePath path = FilePath::Combine(m_folder, DataFileName);
    if (const std::int32_t result =
            m_storeData.open(path, BufferedFile::Access::ReadWrite, StoreBlockBytes, StoreBlocks)) {
        return result;
    }
    std::uint64_t length = 0;
    if (!m_storeData.length(length))
        return m_storeData.lastError() != 0 ? m_storeData.lastError() : EIO;
    if (length == 0) {
        // Sector 0 is never used for data: it is written once as zeros.
        static constexpr std::array<std::uint8_t, SectorFile::SectorBytes> Zeros{};
        if (!m_storeData.write(0, Zeros.data(), Zeros.size()) || !m_storeData.flush())
            return m_storeData.lastError() != 0 ? m_storeData.lastError() : EIO;
        // The length is set by hand after the write, so a new file counts as one sector and sector
        // 0 is taken.
        length = Zeros.size();
    }
    // A partly filled last sector counts as a whole one: 1300 bytes give (1300 + 519) / 520 = 3
    // sectors. The limit is applied in 64 bits, before the cast narrows the count.
    const std::uint64_t sectors = (length + SectorFile::SectorBytes - 1) / SectorFile::SectorBytes;
    m_sectorCount =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, SectorFile::MaxSectors));
    // The read-only handle is opened last, when the file exists and has its first sector.
    return m_logicData.open(path, BufferedFile::Access::ReadOnly, LogicBlockBytes, LogicBlocks);
}

std::int32_t DornLocalCache::openArchiveIndex(std::int32_t archive) {
    if (!enabled()) return 0;
    if (archive < 0 || archive >= ArchiveCount) return EINVAL;
    BufferedFile& file = m_archiveIndexes[static_cast<std::size_t>(archive)];
    // An index that is already open is left as it is, so repeated calls are harmless.
    if (file.isOpen()) return 0;
    return file.open(IndexPath(m_folder, archive), BufferedFile::Access::ReadWrite, IndexBlockBytes,
                     0);
}

BufferedFile* DornLocalCache::indexFile(std::int32_t archive) {
    BufferedFile* file = nullptr;
    if (archive == IndexArchive) {
        file = &m_indexOfIndexes;
    } else if (archive >= 0 && archive < ArchiveCount) {
        file = &m_archiveIndexes[static_cast<std::size_t>(archive)];
    }
    return file != nullptr && file->isOpen() ? file : nullptr;
}

bool DornLocalCache::readIndexEntry(std::int32_t archive, std::int32_t group, std::uint32_t& size,
                                    std::uint32_t& sector) {
    size = 0;
    sector = 0;
    BufferedFile* file = indexFile(archive);
    std::array<std::uint8_t, IndexEntryBytes> entry{};
    // The group is widened to 64 bits before the multiplication, so a large id cannot wrap the
    // offset. Group 1000 has its entry at byte 6000.
    if (file == nullptr || group < 0 ||
        !file->read(std::uint64_t{static_cast<std::uint32_t>(group)} * IndexEntryBytes,
                    entry.data(), entry.size())) {
        return false;
    }
    // Both numbers are three bytes, highest first: 0, 2, 8 is 2 * 256 + 8 = 520.
    size = static_cast<std::uint32_t>(entry[0] << 16 | entry[1] << 8 | entry[2]);
    sector = static_cast<std::uint32_t>(entry[3] << 16 | entry[4] << 8 | entry[5]);
    // Sector 0 marks an empty entry. A size of 0 with a real sector still counts as found.
    return sector != 0;
}

bool DornLocalCache::writeIndexEntry(const DornRequest& record) {
    BufferedFile* file = indexFile(record.archive);
    // Size and sector get three bytes each, so values beyond the store's limits are refused here
    // instead of being cut short in the entry.
    if (file == nullptr || record.group < 0 || record.size > SectorFile::MaxGroupBytes ||
        record.sector >= SectorFile::MaxSectors) {
        return false;
    }
    const std::array<std::uint8_t, IndexEntryBytes> entry{
        static_cast<std::uint8_t>(record.size >> 16),
        static_cast<std::uint8_t>(record.size >> 8),
        static_cast<std::uint8_t>(record.size),
        static_cast<std::uint8_t>(record.sector >> 16),
        static_cast<std::uint8_t>(record.sector >> 8),
        static_cast<std::uint8_t>(record.sector)};
    return file->write(std::uint64_t{static_cast<std::uint32_t>(record.group)} * IndexEntryBytes,
                       entry.data(), entry.size());
}

// Holds the checks shared by queueRead and readNow. The record is changed only once an entry has
// been found, so after NotFound it is as the caller left it.
const CacheResult& DornLocalCache::prepareRead(DornRequest& record) {
    if (!enabled() || (record.archive == IndexArchive && record.group == IndexArchive) ||
        record.group < 0 || record.group >= FirstUnreadableGroup) {
        return CacheResult::NotFound;
    }
    std::uint32_t size = 0;
    std::uint32_t sector = 0;
    if (!readIndexEntry(record.archive, record.group, size, sector) ||
        isBad(record.archive, record.group)) {
        return CacheResult::NotFound;
    }
    record.type = DornRequest::StoreRead;
    record.size = size;
    record.sector = sector;
    record.entryFound = true;
    // The buffer is made here to the entry's size, so whichever thread reads the group finds its
    // room ready.
    record.data = SharedBuffer::create(size);
    record.data->setPosition(0);
    return CacheResult::Pending;
}

const CacheResult& DornLocalCache::queueRead(DornRequest& record) {
    const CacheResult& result = prepareRead(record);
    if (result == CacheResult::Pending) pushRequest(record);
    return result;
}

const CacheResult& DornLocalCache::readNow(DornRequest& record) {
    if (prepareRead(record) != CacheResult::Pending) return CacheResult::NotFound;
    // The read uses the logic thread's own handle and leaves the store thread's alone. A group
    // that cannot be read is answered like one that is missing, so the caller needs one fallback
    // only.
    return SectorFile::readGroup(m_logicData, record) ? CacheResult::Ready : CacheResult::NotFound;
}

void DornLocalCache::queueWrite(DornRequest& record) {
    // The type must be set before the push, because the store thread chooses its work by it and
    // may take the record at once.
    record.type = DornRequest::Fetched;
    if (enabled() && !(record.archive == IndexArchive && record.group == IndexArchive)) {
        pushRequest(record);
    } else {
        m_completions.push(record);
    }
}

void DornLocalCache::markBad(std::int32_t archive, std::int32_t group) {
    m_bad.insert(pairKey(archive, group));
}

bool DornLocalCache::isBad(std::int32_t archive, std::int32_t group) const {
    return !m_bad.empty() && m_bad.count(pairKey(archive, group)) != 0;
}

void DornLocalCache::pushRequest(DornRequest& record) {
    // The store thread takes the whole stack at once, so one wake can serve several records.
    if (m_requests.push(record)) m_wake.set();
}

bool DornLocalCache::requestFlush() {
    // The marker may still be on a stack until processDone gets it back and clears m_flushPending.
    // Pushing it again before then would overwrite its link and break the list.
    if (!enabled() || m_flushPending || !running()) return false;
    m_flushPending = true;
    pushRequest(m_flushMarker);
    return true;
}

void DornLocalCache::processDone() {
    // The stack gives its newest record first; reversing it restores the order in which the store
    // thread finished them.
    DornRequest* batch = DornRequestStack::reverse(m_done.takeAll());
    bool flushIndexes = false;
    while (batch != nullptr) {
        DornRequest& record = *batch;
        // The link is read before the record is pushed on, since the push reuses it and the client
        // may then change the record.
        batch = record.next;
        if (record.type == DornRequest::Marker) {
            // A marker comes back after the data file's flush, so the index files follow it here.
            // Markers stay in the store and are not passed to the client.
            flushIndexes = true;
            if (&record == &m_flushMarker) m_flushPending = false;
            continue;
        }
        if (record.type == DornRequest::Fetched && record.written) {
            // The logic handle may hold the sectors' old bytes.
            m_logicData.dropWindow();
            // A bad mark is lifted only when both data and entry are written; until then the old
            // entry could still lead to the broken copy.
            if (writeIndexEntry(record)) {
                m_bad.erase(pairKey(record.archive, record.group));
                flushIndexes = true;
                m_writeFailureLogged = false;
            } else {
                BufferedFile* const index = indexFile(record.archive);
                noteWriteFailure(record, index != nullptr ? index->lastError() : 0);
            }
        } else if (record.type == DornRequest::Fetched) {
            noteWriteFailure(record, record.osError);
        }
        // A record whose write failed goes on as well: the client still gets the group it fetched,
        // and only the stored copy is lacking.
        m_completions.push(record);
    }
    if (!flushIndexes) return;
    // The index files are flushed once for the whole batch and not once for each entry.
    static_cast<void>(m_indexOfIndexes.flush());
    for (BufferedFile& file : m_archiveIndexes) static_cast<void>(file.flush());
}

void DornLocalCache::noteWriteFailure(const DornRequest& record, std::int32_t error) {
    if (m_writeFailureLogged) return;
    m_writeFailureLogged = true;
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                               "disk cache in %s: group %d of archive %d cannot be stored (%s); "
                               "what is not stored is downloaded again when it is needed",
                               m_folder.CStr(), record.group, record.archive,
                               error != 0 ? std::strerror(error) : "the write failed");
}

void DornLocalCache::stop() {
    if (running()) {
        pushRequest(m_stopMarker);
        static_cast<void>(m_thread.Join());
    }
    // The thread has ended, but its last writes still wait in m_done; without this pass they would
    // get no index entries and their records would not reach the client.
    processDone();
}

void DornLocalCache::run() {
    // Finished writes go back a few at a time: handed back one by one, each
    // woke the logic thread, which took the core from this one for a single
    // record. Their sectors collect in the window and reach the file in one
    // write before the hand-back, so the index entries (written by the logic
    // thread once it has them) still follow the data. The chain runs newest
    // to oldest, as single pushes leave it.
    DornRequest* doneNewest = nullptr;
    DornRequest* doneOldest = nullptr;
    std::uint32_t doneCount = 0;
    auto handBack = [&] {
        if (doneNewest == nullptr) return;
        // After a failed flush it is not known which records' bytes reached the file. All lose
        // their written mark, so processDone writes no index entry for them. Records that had
        // failed earlier keep their own error.
        if (!m_storeData.flush()) {
            for (DornRequest* record = doneNewest;; record = record->next) {
                if (record->written) {
                    record->written = false;
                    record->osError = m_storeData.lastError();
                }
                if (record == doneOldest) break;
            }
        }
        // Writes A, B and C are linked C, B, A, just as three pushes would leave them, so the
        // reversal in processDone yields A, B, C.
        static_cast<void>(m_done.pushChain(*doneNewest, *doneOldest));
        doneNewest = doneOldest = nullptr;
        doneCount = 0;
    };
    for (;;) {
        // Oldest first, so that a marker follows the writes queued before it.
        DornRequest* batch = DornRequestStack::reverse(m_requests.takeAll());
        if (batch == nullptr) {
            // The stack is looked at again after each wait, so a wake that finds nothing does no
            // harm.
            m_wake.wait();
            continue;
        }
        bool stopping = false;
        while (batch != nullptr) {
            DornRequest& record = *batch;
            batch = record.next;  // before the record moves to another stack
            switch (record.type) {
                case DornRequest::Marker:
                    handBack();  // the marker stays behind the writes before it
                    // handBack returns without flushing when it holds no writes, so the marker
                    // does its own flush.
                    static_cast<void>(m_storeData.flush());
                    // Stopping is only noted here; the rest of the batch is still worked off
                    // before the thread ends.
                    stopping = stopping || record.stop;
                    m_done.push(record);
                    break;
                case DornRequest::Fetched:
                    // The write leaves the flush to handBack. A failed record joins the chain too,
                    // with its error, so that it still reaches the client.
                    if (!SectorFile::writeGroup(m_storeData, m_sectorCount, record,
                                                SectorFile::Flush::ByCaller)) {
                        record.osError = m_storeData.lastError();
                    }
                    record.next = doneNewest;
                    doneNewest = &record;
                    if (doneOldest == nullptr) doneOldest = &record;
                    // A batch of 40 writes without markers goes back as 16, 16 and 8, the last 8
                    // by the call after the loop.
                    if (++doneCount == HandBackRecords) handBack();
                    break;
                default: {
                    const bool ok = record.group >= 0 && record.group < FirstUnreadableGroup &&
                                    record.entryFound && SectorFile::readGroup(m_storeData, record);
                    record.status = ok ? DornRequest::Ok : DornRequest::StoreFailure;
                    record.osError = ok ? 0 : m_storeData.lastError();
                    // Reads need no index work and skip m_done, so a read can reach the client
                    // before writes that were queued ahead of it.
                    m_completions.push(record);
                    break;
                }
            }
        }
        // Nothing more taken: the client waits for what is done.
        handBack();
        if (stopping) return;
    }
}

}  // namespace mrth::tarnwick
