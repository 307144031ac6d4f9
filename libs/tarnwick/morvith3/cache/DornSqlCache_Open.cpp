// Opening, recreating and closing the store's databases.
#include <algorithm>

#include "core/LogManager.h"
#include "core/MonotonicTime.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/DornSqlCache.h"

namespace mrth::tarnwick {

bool DornSqlCache::ensureOpen(SqlArchiveDb& db) {
    if (m_stopping.load()) return false;
    if (db.m_closed.load()) static_cast<void>(db.close());
    // Found damaged by an earlier statement (a scan, a check): made anew first.
    if (db.isOpen() && db.recreateWanted()) healDamaged(db);
    if (db.isOpen()) return true;
    const std::int32_t archive = db.archive();
    if (!validArchive(archive)) return false;

    const std::uint64_t now = GetMonotonicTimeMs();
    if (now < db.m_retryAt.load()) return false;
    if (db.path().IsEmpty()) {
        db.setPath(FilePath::Combine(archiveFolder(archive),
                                     SqlArchiveDb::fileName(archive, db.kind()).c_str()));
    }
    // The folder is made when missing (again, should someone remove it).
    const FilePath parent = db.path().GetParent();
    if (!db.isReadOnly() && !parent.IsEmpty() && !parent.IsDirectory()) {
        FileError error;
        static_cast<void>(parent.CreateDirectories(error));
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A damaged or foreign file found now is deleted and made anew at once.
        if (db.recreateWanted() && !db.isReadOnly()) recreate(db);
        if (!db.isReadOnly() && !db.path().IsFile() &&
            db.kind() != SqlArchiveDb::WritableBesideCore) {
            m_archives[archive].storeState.store(ScanWantedNewFile);
            hintScan(archive);
        }
        if (db.open()) {
            db.m_opened.store(true);
            db.m_retryDelay = 0;
            db.m_retryAt.store(0);
            return true;
        }
        if (!db.recreateWanted() || db.isReadOnly() || !m_settings.writable) break;
    }
    // Another connection's lock: tried again with the job, no back-off.
    if (SqlArchiveDb::isBusyCode(db.lastOpenCode())) return false;
    // A database that will not open (a read-only folder, a full disk) is
    // tried again later instead of in a loop; its jobs fail meanwhile.
    if (db.m_retryDelay == 0) {
        LogManager::Instance().Log(0, 4, __FILE__, __LINE__,
                                   "DornSqlCache::ensureOpen, cannot open %s; retrying later",
                                   db.path().CStr());
    }
    db.m_retryDelay = db.m_retryDelay == 0
                          ? SqlArchiveDb::FirstRetryMilliseconds
                          : std::min(db.m_retryDelay * 2, SqlArchiveDb::LongestRetryMilliseconds);
    db.m_retryAt.store(now + db.m_retryDelay);
    return false;
}

void DornSqlCache::recreate(SqlArchiveDb& db) {
    db.setRecreate(false);
    static_cast<void>(db.close());
    // Another client owns a folder this store only reads: never delete its files.
    if (!m_settings.writable) return;
    FileError error;
    if (db.path().Exists()) static_cast<void>(db.path().DeleteFile(error));
    forgetStored(db.archive());
}

void DornSqlCache::forgetStored(std::int32_t archive) {
    ArchiveSlot& slot = m_archives[archive];
    const std::shared_ptr<const ArchiveIndex> index = indexOf(archive);
    std::lock_guard lock(slot.mutex);
    for (std::uint8_t& state : slot.states) {
        if (state == Stored) state = Unknown;
    }
    slot.missing = 0;
    if (index) slot.missing = static_cast<std::int32_t>(index->listedCount());
}

void DornSqlCache::onDatabaseOpened() {
    m_openDatabases.fetch_add(1);
    m_sizesDirty.store(true);
}

void DornSqlCache::onDatabaseClosed() {
    m_openDatabases.fetch_sub(1);
}

void DornSqlCache::recomputeSizes() {
    std::uint64_t total = 0;
    for (std::int32_t i = 0; i < MaxArchives; ++i) {
        for (const SqlArchiveDb* db : {&m_writable[i], &m_core[i]}) {
            if (db->wasOpened()) {
                total += static_cast<std::uint64_t>(std::max(db->pageSize(), 0)) *
                         static_cast<std::uint64_t>(std::max(db->pageCount(), 0));
            }
        }
    }
    m_totalBytes.store(total);
    m_sizesDirty.store(false);
}

void DornSqlCache::closeAll() {
    for (std::int32_t i = 0; i < MaxArchives; ++i) {
        if (m_writable[i].isOpen()) static_cast<void>(m_writable[i].close());
        if (m_core[i].isOpen()) static_cast<void>(m_core[i].close());
    }
}

}  // namespace mrth::tarnwick
