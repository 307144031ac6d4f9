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
    if (db.isOpen()) return true;
    const std::int32_t archive = db.archive();
    if (!validArchive(archive)) return false;

    const std::uint64_t now = GetMonotonicTimeMs();
    if (now < db.m_retryAt) return false;
    if (db.path().IsEmpty()) {
        FilePath folder = archiveFolder(archive);
        FileError error;
        static_cast<void>(folder.CreateDirectories(error));
        db.setPath(FilePath::Combine(folder, SqlArchiveDb::fileName(archive, db.kind()).c_str()));
    }
    if (db.recreateWanted() && !db.isReadOnly()) recreate(db);
    if (!db.isReadOnly() && !db.path().IsFile() && db.kind() != SqlArchiveDb::WritableBesideCore) {
        const std::int32_t state = m_archives[archive].storeState.load();
        if (state != ScanWantedNewFile) m_archives[archive].storeState.store(ScanWantedNewFile);
    }
    if (db.open()) {
        db.m_opened.store(true);
        db.m_retryDelay = 0;
        db.m_retryAt = 0;
        return true;
    }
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
    db.m_retryAt = now + db.m_retryDelay;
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
