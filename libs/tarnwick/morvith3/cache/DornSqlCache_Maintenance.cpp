// First-use scans, verification against a new index, and compaction.
#include <algorithm>
#include <bit>

#include "core/MonotonicTime.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/DornSqlCache.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

// Compares a row with the index without touching its data: a listed CRC of 100 and form 1 want a
// stored 101. A match also means the group is listed, and scanArchive relies on that when it uses
// the key as a position in its table.
bool Matches(const ArchiveIndex& index, std::int32_t group, std::int32_t crc, std::int32_t version,
             std::uint8_t form) {
    if (!index.isListed(group)) return false;
    const auto expected =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(index.groupCrc(group)) + form);
    return crc == expected && version == index.groupVersion(group);
}

}  // namespace

// Walks every stored group once after first use and sets the archive's states from what it finds.
// In a file that existed before, matching rows are also decoded and handed out as results. Deletes
// and results are collected during the walk and passed on once the database is closed.
void DornSqlCache::scanArchive(std::int32_t archive) {
    const std::shared_ptr<const ArchiveIndex> index = indexOf(archive);
    // The index is tested first, so no claim is taken that would have to be given back. Past this
    // line each way out must release it.
    if (!index || !tryClaim(archive)) return;
    recordClaim(archive);
    SqlArchiveDb& db = m_writable[archive];
    ArchiveSlot& slot = m_archives[archive];
    if (!db.ensureOpen()) {
        releaseClaim(archive);
        return;
    }
    // Read after the open, because opening a database with no file yet sets ScanWantedNewFile. One
    // copy serves the whole scan, so the choice per row and the final state agree.
    const std::int32_t stateAtScan = slot.storeState.load();
    const std::uint8_t form = slot.form;
    // One entry for each group from 0: a highest group of 9 gives 10.
    const std::size_t tableSize = static_cast<std::size_t>(index->maxGroup() + 1);
    std::vector<std::uint8_t> found(tableSize, Missing);
    std::vector<SqlReadResult> results;
    std::vector<std::int32_t> unlisted;

    const int code = db.scanGroups([&](std::int32_t key, const SqlArchiveDb::Row& row) {
        if (Matches(*index, key, row.crc, row.version, form)) {
            // For a new file the match alone is enough, and no data is decoded or handed out.
            if (stateAtScan == ScanWantedNewFile) {
                found[static_cast<std::size_t>(key)] = Stored;
                return !m_stopping.load();
            }
            std::shared_ptr<Buffer> data;
            if (!decodeRow(row, key, form, static_cast<std::uint32_t>(index->groupCrc(key)),
                           index->listedFileCount(key), data)) {
                unlisted.push_back(key);  // damaged: deleted like a stale row
                return !m_stopping.load();
            }
            found[static_cast<std::size_t>(key)] = Stored;
            SqlReadResult result;
            result.job.kind = SqlCacheJob::Read;
            result.job.archive = archive;
            result.job.group = key;
            result.job.version = row.version;
            result.job.crc = index->groupCrc(key);
            result.job.form = form;
            result.job.data = std::move(data);
            result.state = SqlReadResult::Found;
            result.fromScan = true;
            results.push_back(std::move(result));
        } else {
            const std::int32_t listedCrc = index->groupCrc(key);
            // A group no index lists any more is deleted; a stale one stays
            // until its next read replaces or deletes it.
            if (!index->isListed(key) || listedCrc == 0 || listedCrc == -1) unlisted.push_back(key);
        }
        return !m_stopping.load();
    });
    // Noted before the close, so that damage met by the scan is known when the database is next
    // opened.
    db.noteResult(code);
    static_cast<void>(db.close());

    for (const std::int32_t key : unlisted) {
        SqlCacheJob job;
        job.kind = SqlCacheJob::Delete;
        job.archive = archive;
        job.group = key;
        job.priority = 2;
        queueJob(std::move(job));
    }
    for (SqlReadResult& result : results) pushResult(std::move(result));
    {
        std::lock_guard lock(slot.mutex);
        std::int32_t missing = 0;
        // Position 0 of states belongs to the index, so group 0 is at 1 and group 41 at 42. The
        // second bound covers a states table shorter than this index.
        for (std::size_t i = 0; i < tableSize && i + 1 < slot.states.size(); ++i) {
            std::uint8_t& state = slot.states[i + 1];
            // A Queued group has a job under way that will set its own state, newer than what the
            // scan saw. If listed, it still counts as missing below.
            if (state != Queued) state = found[i];
            if (index->isListed(static_cast<std::int32_t>(i)) && state != Stored) ++missing;
        }
        slot.missing = missing;
    }
    // Set after the states and the count are filled in. Ready lets verifyArchive skip its walk.
    slot.storeState.store(stateAtScan == ScanWantedNewFile ? Ready : Scanned);
    releaseClaim(archive);
}

// Compares the stored keys with the index and fills in the states still Unknown, without reading
// the groups' data. The caller must hold the archive's claim, as runMaintenance does.
void DornSqlCache::verifyArchive(std::int32_t archive) {
    SqlArchiveDb& db = m_writable[archive];
    ArchiveSlot& slot = m_archives[archive];
    if (!m_settings.writable || GetMonotonicTimeMs() < m_quietUntil.load()) return;
    if (slot.storeState.load() == Ready) {
        db.setNeedsVerify(false);
        return;
    }
    const std::shared_ptr<const ArchiveIndex> index = indexOf(archive);
    if (!index || !db.ensureOpen()) return;
    // A change of this value during the walk means the quiet time was put off, and the walk gives
    // up.
    const std::uint64_t quietAtStart = m_quietUntil.load();
    bool interrupted = false;
    const int code = db.scanKeys([&](std::int32_t key, std::int32_t crc, std::int32_t version) {
        if (m_verifyRowHook) m_verifyRowHook(key);
        if (m_quietUntil.load() != quietAtStart || m_stopping.load()) {
            interrupted = true;
            return false;
        }
        const std::uint8_t state = Matches(*index, key, crc, version, slot.form) ? Stored : Missing;
        // Taken row by row, so other users of the states wait for one row at most and not for the
        // whole walk.
        std::lock_guard lock(slot.mutex);
        // Widened first, as the highest 32-bit key plus 1 would overflow. Key -1 gives 0, the
        // index's place, and is left out like lower keys.
        const std::int64_t at = std::int64_t{key} + 1;
        if (at > 0 && static_cast<std::uint64_t>(at) < slot.states.size() &&
            slot.states[static_cast<std::size_t>(at)] == Unknown) {
            slot.states[static_cast<std::size_t>(at)] = state;
        }
        return true;
    });
    db.noteResult(code);
    // Only a walk that reached the end proves that a group still Unknown has no row. After a
    // broken one these stay Unknown and the flag stays set, so the check is made again.
    if (!interrupted && (code == SQLITE_DONE || code == SQLITE_OK)) {
        std::lock_guard lock(slot.mutex);
        std::int32_t missing = 0;
        for (std::size_t i = 1; i < slot.states.size(); ++i) {
            if (slot.states[i] == Unknown) slot.states[i] = Missing;
            if (index->isListed(static_cast<std::int32_t>(i - 1)) && slot.states[i] != Stored)
                ++missing;
        }
        slot.missing = missing;
        db.setNeedsVerify(false);
    }
    static_cast<void>(db.close());
}

// A database not yet opened is not opened just for this check.
bool DornSqlCache::verifyDue(std::int32_t archive, std::uint64_t now) const {
    const SqlArchiveDb& db = m_writable[archive];
    if (!m_archives[archive].listed || !db.wasOpened() || !db.needsVerify()) return false;
    if (m_archives[archive].storeState.load() == Ready) return true;  // only clears the flag
    return now >= m_quietUntil.load() && db.mayTryOpen(now) && indexOf(archive) != nullptr;
}

bool DornSqlCache::scanWanted(std::int32_t archive) const {
    const std::int32_t state = m_archives[archive].storeState.load();
    return state == ScanWanted || state == ScanWantedNewFile;
}

bool DornSqlCache::scanDue(std::int32_t archive, std::uint64_t now) const {
    return m_archives[archive].listed && scanWanted(archive) &&
           m_writable[archive].mayTryOpen(now) && indexOf(archive) != nullptr;
}

bool DornSqlCache::anyScanDue(std::uint64_t now) const {
    // Each set bit names an archive, and hinted - 1 clears the lowest: binary 10100 gives archive
    // 2, then 4, then ends. The hint only narrows the search; scanDue decides.
    for (std::uint64_t hinted = m_scanHints.load(); hinted != 0; hinted &= hinted - 1) {
        if (scanDue(static_cast<std::int32_t>(std::countr_zero(hinted)), now)) return true;
    }
    return false;
}

// Asks what the first half of runMaintenance would ask, but claims nothing.
bool DornSqlCache::anythingToVerify() const {
    if (!m_settings.writable || !m_settings.verifyEnabled || m_moving.load()) return false;
    const std::uint64_t now = GetMonotonicTimeMs();
    for (std::int32_t i = 0; i < MaxArchives; ++i) {
        if (verifyDue(i, now)) return true;
    }
    return false;
}

// Does at most one piece of work per call, a check before a compaction, so jobs can run in
// between. True means something was done.
bool DornSqlCache::runMaintenance() {
    if (m_settings.writable && m_settings.verifyEnabled && !m_moving.load()) {
        const std::uint64_t now = GetMonotonicTimeMs();
        for (std::int32_t i = 0; i < MaxArchives; ++i) {
            if (!verifyDue(i, now) || !tryClaim(i)) continue;
            recordClaim(i);
            verifyArchive(i);
            releaseClaim(i);
            return true;
        }
    }
    SqlArchiveDb* db = pickVacuum();
    if (db == nullptr) return false;
    const std::int32_t archive = db->archive();
    // pickVacuum chose without a claim, so another thread may have been quicker. The due time is
    // not moved then, and a later call can try again.
    if (!tryClaim(archive)) return false;
    recordClaim(archive);
    vacuum(*db);
    releaseClaim(archive);
    return true;
}

void DornSqlCache::vacuum(SqlArchiveDb& db) {
    {
        // Held for the compaction alone; pickVacuum only tries this lock and goes away while it is
        // taken.
        std::lock_guard lock(m_vacuumMutex);
        if (ensureOpen(db) && db.vacuum() == SQLITE_OK) m_sizesDirty.store(true);
    }
    if (db.recreateWanted()) static_cast<void>(ensureOpen(db));
    // Moved on after a failure too, so a database that cannot be compacted is not tried in a loop.
    m_vacuumDue.store(GetMonotonicTimeMs() + VacuumPeriodMilliseconds);
}

// Finds the database with the largest share of free pages above VacuumFreePercent. Its lock ends
// with the return, which it must, as vacuum takes the same mutex.
SqlArchiveDb* DornSqlCache::pickVacuum() {
    if (!m_vacuumEnabled.load() || !m_settings.writable) return nullptr;
    if (GetMonotonicTimeMs() < m_vacuumDue.load()) return nullptr;
    std::unique_lock lock(m_vacuumMutex, std::try_to_lock);
    if (!lock.owns_lock()) return nullptr;
    SqlArchiveDb* best = nullptr;
    std::int64_t bestPercent = VacuumFreePercent;
    for (std::int32_t i = 0; i < MaxArchives; ++i) {
        SqlArchiveDb& db = m_writable[i];
        // Opened once: its page figures are known, and it opens again for this.
        if (!m_archives[i].listed || !db.wasOpened() || db.owner() != 0 || db.pageCount() <= 0)
            continue;
        // 250 free of 1000 pages give 25. The product is 64-bit because a large free list times
        // 100 could pass 32 bits, and the test above keeps the divisor from being zero.
        const std::int64_t percent = std::int64_t{db.freelistCount()} * 100 / db.pageCount();
        if (percent > bestPercent) {
            best = &db;
            bestPercent = percent;
        }
    }
    // As the store has always done: with nothing sparse, compaction stays off.
    if (best == nullptr) m_vacuumEnabled.store(false);
    return best;
}

}  // namespace mrth::tarnwick
