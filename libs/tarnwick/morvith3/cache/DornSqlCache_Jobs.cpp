// The store's jobs: reads, batched writes, deletes and ends of transactions.
#include "core/LogManager.h"
#include "core/MonotonicTime.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/DornSqlCache.h"
#include "tarnwick/morvith3/cache/StoredGroupForm.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

// What a row's CRC column holds: the index CRC plus the form, wrapping.
std::int32_t StoredCrc(std::int32_t crc, std::uint8_t form) {
    // The sum is made unsigned, where overflow wraps by definition: a CRC of -1 with form 1 gives
    // 0. With the form in the sum, a row written in another form fails the comparison like a stale
    // one.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(crc) + form);
}

}  // namespace

// Picks the database, opens it, runs the job and then repairs the file if the job found it
// damaged. Only a read marked core goes to the core database; writes, deletes and ends of
// transactions use the writable one.
void DornSqlCache::runJob(SqlCacheJob& job) {
    SqlArchiveDb& db =
        job.core && job.kind == SqlCacheJob::Read ? m_core[job.archive] : m_writable[job.archive];
    const bool open = db.ensureOpen();
    if (!open && SqlArchiveDb::isBusyCode(db.lastOpenCode())) {
        // Another connection holds the file: as with a busy statement, later.
        requeue(job, false);
        return;
    }
    if (!open) {
        // The database cannot be used now: the group is missing as far as
        // the worker is concerned, and it fetches it elsewhere.
        setGroupState(job.archive, job.group, Missing);
        // A read has to be answered even when nothing could be opened; a write or delete only
        // leaves the state behind.
        if (job.kind == SqlCacheJob::Read) {
            SqlReadResult result;
            result.job = std::move(job);
            result.state = SqlReadResult::Error;
            pushResult(std::move(result));
        }
        return;
    }
    switch (job.kind) {
        case SqlCacheJob::Read:
            readJob(job, db);
            break;
        case SqlCacheJob::Write:
            writeBatch(job, db);
            break;
        case SqlCacheJob::Delete:
            static_cast<void>(deleteJob(job, db));
            break;
        case SqlCacheJob::EndTransaction:
            static_cast<void>(endTransaction(job, db));
            break;
        default:
            break;
    }
    // Looked at after the job, when its statement is finished and its result is out, so the file
    // can be closed and replaced. Opening again at once gives the next job a usable database.
    if (db.recreateWanted()) {
        healDamaged(db);
        static_cast<void>(ensureOpen(db));
    }
}

void DornSqlCache::healDamaged(SqlArchiveDb& db) {
    // A statement found the file damaged: it is a cache, so it is closed,
    // removed and made anew (the groups download again). A read-only
    // database is only closed; until it opens again its reads answer missing.
    if (db.isReadOnly()) {
        // Cleared by hand because recreate, which otherwise does it, is not reached here. A flag
        // left set would bring the next job's end back to this branch.
        db.setRecreate(false);
        static_cast<void>(db.close());
        return;
    }
    LogManager::Instance().Log(0, 4, __FILE__, __LINE__,
                               "DornSqlCache: %s is damaged; making it anew", db.path().CStr());
    recreate(db);
}

bool DornSqlCache::decodeRow(const SqlArchiveDb::Row& row, std::int32_t group, std::uint8_t form,
                             std::uint32_t crc, std::uint32_t fileCount,
                             std::shared_ptr<Buffer>& out) const {
    return decodeStored(row.data, group, form, crc, fileCount, out);
}

bool DornSqlCache::decodeStored(std::span<const std::uint8_t> stored, std::int32_t group,
                                std::uint8_t form, std::uint32_t crc, std::uint32_t fileCount,
                                std::shared_ptr<Buffer>& out) const {
    // The index is always kept in form 1.
    return decodeStoredGroup(stored, group == -1 ? StoredFormDeflated : form, crc,
                             group == -1 ? 1 : fileCount, m_settings.limits, out);
}

// Answers one read, where group -1 means the archive's index. The visit's code tells whether there
// was a row, and found tells whether that row could be used; both together give the result's
// state.
void DornSqlCache::readJob(SqlCacheJob& job, SqlArchiveDb& db) {
    setGroupState(job.archive, job.group, Queued);
    // Decoded from the row in place: the step's memory holds it meanwhile.
    const bool anyIndex = job.group == -1 && job.core;
    bool found = false;
    const auto decode = [&](std::span<const std::uint8_t> stored, std::int32_t version,
                            std::int32_t crc) {
        // The cheap comparison comes first, so a stale row is never decoded. For a job with CRC
        // 100 and form 1 the row must hold 101 and the job's version. A core index is taken at
        // whatever version it has, and the job then carries that version on.
        const bool matches =
            anyIndex || (crc == StoredCrc(job.crc, job.form) && version == job.version);
        std::shared_ptr<Buffer> data;
        if (matches && decodeStored(stored, job.group, job.form,
                                    static_cast<std::uint32_t>(job.crc), job.fileCount, data)) {
            found = true;
            if (anyIndex) job.version = version;
            job.data = std::move(data);
        }
    };
    const int code = job.group == -1 ? db.visitIndex(decode) : db.visitGroup(job.group, decode);
    // No result is pushed yet: the group stays Queued, and the repeated job gives the answer.
    if (SqlArchiveDb::isBusyCode(code)) {
        requeue(job, false);
        return;
    }
    SqlReadResult result;
    result.state = SqlReadResult::Missing;
    if (code == SQLITE_ROW) {
        if (found) {
            result.state = SqlReadResult::Found;
        } else {
            // Stale, of the wrong form, or damaged: it goes, and the group
            // is fetched again.
            const int deleted = job.group == -1 ? db.deleteIndex() : db.deleteGroup(job.group);
            static_cast<void>(deleted);
        }
    } else if (SqlArchiveDb::isRecreateCode(code)) {
        // A damaged file stores nothing: the group is fetched elsewhere.
        result.state = SqlReadResult::Missing;
    } else if (code != SQLITE_DONE) {
        result.state = SqlReadResult::Error;
    }
    // The state is settled before the result goes out, so whoever takes the result does not find
    // the group still Queued.
    setGroupState(job.archive, job.group, result.state == SqlReadResult::Found ? Stored : Missing);
    result.job = std::move(job);
    pushResult(std::move(result));
}

// Gathers writes and deletes of one archive into a single transaction, which costs far less than a
// commit for each. The jobs after the first are taken straight from the work list, out of turn. A
// transaction still open from an earlier attempt is joined, not begun again.
void DornSqlCache::writeBatch(SqlCacheJob& first, SqlArchiveDb& db) {
    if (!db.inTransaction()) static_cast<void>(db.begin());
    bool ok = writeJob(first, db);
    while (ok && !m_moving.load() && !m_stopping.load()) {
        // A batch begun at priority 2 gives way to new jobs of priority 0 or 1. The counter is
        // read first to spare the lock when nothing has come in, and that lock is released before
        // m_workMutex is taken.
        if (first.priority == 2 && m_incomingJobs.load() != 0) {
            std::lock_guard lock(m_incomingMutex);
            if (m_incoming.countAtPriority(0) + m_incoming.countAtPriority(1) != 0) break;
        }
        SqlCacheJob next;
        bool found = false;
        {
            std::lock_guard lock(m_workMutex);
            for (SqlJobList::Node* node = m_work.head(); node != nullptr; node = node->next) {
                const SqlCacheJob& candidate = node->job;
                if (candidate.archive == first.archive && !candidate.core &&
                    (candidate.kind == SqlCacheJob::Write ||
                     candidate.kind == SqlCacheJob::Delete)) {
                    // The node is gone from the list after this, so the walk must stop here and
                    // not follow its next pointer.
                    next = m_work.take(node);
                    // Keeps m_retries equal to the retries waiting in the list; requeue counted
                    // this one up.
                    if (next.retry) m_retries.fetch_sub(1);
                    found = true;
                    break;
                }
            }
        }
        if (!found) break;
        ok = next.kind == SqlCacheJob::Write ? writeJob(next, db) : deleteJob(next, db);
    }
    // Runs here directly and never enters the list itself. The transaction is ended after a failed
    // job too, so the work done before it is not left hanging.
    SqlCacheJob end;
    end.kind = SqlCacheJob::EndTransaction;
    end.archive = first.archive;
    end.priority = 0;
    if (endTransaction(end, db)) static_cast<void>(db.refreshPageFigure());
}

// Stores one group or index. False ends the batch; true lets it go on, which includes a job with
// nothing to write and one put back because the file was busy.
bool DornSqlCache::writeJob(SqlCacheJob& job, SqlArchiveDb& db) {
    setGroupState(job.archive, job.group, Queued);
    if (!m_settings.writable || db.isReadOnly() || !job.data) {
        setGroupState(job.archive, job.group, Missing);
        return true;
    }
    const Buffer& data = *job.data;
    const std::span<const std::uint8_t> payload(data.data(), data.readableEnd());
    // Declared out here because stored may point into it until the insert below has run.
    std::vector<std::uint8_t> deflated;
    std::span<const std::uint8_t> stored = payload;
    if (job.form == StoredFormDeflated) {
        if (!encodeDeflatedForm(payload, deflated)) {
            setGroupState(job.archive, job.group, Missing);
            return false;
        }
        stored = deflated;
    }
    // Must be built as readJob compares it, or the row would be taken for stale at its next read.
    const std::int32_t crc = StoredCrc(job.crc, job.form);
    const int code = job.group == -1 ? db.insertIndex(stored, job.version, crc)
                                     : db.insertGroup(job.group, stored, job.version, crc);
    if (code == SQLITE_DONE) {
        setGroupState(job.archive, job.group, Stored);
        return true;
    }
    // The group stays Queued until the repeated job settles it.
    if (SqlArchiveDb::isBusyCode(code)) {
        requeue(job, false);
        return true;
    }
    setGroupState(job.archive, job.group, Missing);
    return false;
}

bool DornSqlCache::deleteJob(SqlCacheJob& job, SqlArchiveDb& db) {
    if (db.isReadOnly() || !m_settings.writable) return true;
    setGroupState(job.archive, job.group, Queued);
    const int code = job.group == -1 ? db.deleteIndex() : db.deleteGroup(job.group);
    // Set whatever the statement returned: a group meant to go is not counted as stored, even
    // while its row waits for another try.
    setGroupState(job.archive, job.group, Missing);
    if (SqlArchiveDb::isBusyCode(code)) {
        requeue(job, false);
        return true;
    }
    return code == SQLITE_DONE;
}

// Without an open transaction this is a success, so a repeated job that comes too late does no
// harm. A busy file puts a fresh job in the list, with just the archive, as nothing else of the
// old job is needed.
bool DornSqlCache::endTransaction(SqlCacheJob& job, SqlArchiveDb& db) {
    if (!db.inTransaction()) return true;
    const int code = db.end();
    if (code == SQLITE_DONE) return true;
    if (SqlArchiveDb::isBusyCode(code)) {
        SqlCacheJob retry;
        retry.kind = SqlCacheJob::EndTransaction;
        retry.archive = job.archive;
        retry.priority = 0;
        requeue(retry, false);
    }
    return false;
}

// Puts a copy at the end of the work list, as the caller's job may be a local about to vanish.
// Pass workLocked as true when m_workMutex is already held, since locking it twice would hang. The
// retry mark and m_retries go together: whoever takes the job out counts it down.
void DornSqlCache::requeue(const SqlCacheJob& job, bool workLocked) {
    SqlCacheJob copy = job;
    copy.retry = true;
    m_retries.fetch_add(1);
    m_requeuedThisRound.store(true);
    if (workLocked) {
        m_work.pushBack(std::move(copy));
    } else {
        std::lock_guard lock(m_workMutex);
        m_work.pushBack(std::move(copy));
    }
}

}  // namespace mrth::tarnwick
