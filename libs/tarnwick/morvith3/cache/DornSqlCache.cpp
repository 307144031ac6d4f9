// The store's lifetime, its queues and results, claims and the round.
#include "tarnwick/morvith3/cache/DornSqlCache.h"

#include <bit>
#include <chrono>
#include <thread>

#include "core/MonotonicTime.h"
#include "core/ThreadLocalValue.h"
#include "core/ThreadRecord.h"
#include "heap/ThreadHeap.h"
#include "platform/os/OsThread.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/GroupRequest.h"
#include "tarnwick/morvith3/cache/SqlCacheGuard.h"
#include "tarnwick/morvith3/cache/SqlCacheListener.h"
#include "tarnwick/morvith3/cache/SqliteSetup.h"
#include "tarnwick/morvith3/cache/StoredGroupForm.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

// Accepts 1 to 16 ASCII letters, digits, underscores or hyphens. Dots and path separators are
// refused, so an accepted code such as "pt-BR" adds exactly one folder level below the translate
// folder.
bool SafeLanguageCode(const std::string& code) {
    if (code.empty() || code.size() > 16) return false;
    for (const char c : code) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// The folder is copied from m_settings, not from the parameter, which has been moved from by then.
// The first compaction falls due 15000 ms after construction at the earliest.
DornSqlCache::DornSqlCache(SqlCacheSettings settings)
    : m_settings(std::move(settings)),
      m_folder(m_settings.folder),
      m_vacuumDue(GetMonotonicTimeMs() + VacuumPeriodMilliseconds) {
    // A language code names a folder: anything but a plain name is ignored.
    if (!m_settings.languageCode.empty() && !SafeLanguageCode(m_settings.languageCode)) {
        m_settings.languageCode.clear();
    }
    // The thread-end callback receives a single pointer, so each token carries both the store and
    // the archive id. The tokens hold this object's address.
    for (std::int32_t i = 0; i < MaxArchives; ++i) m_claimTokens[i] = {this, i};
}

DornSqlCache::~DornSqlCache() {
    stop();
}

bool DornSqlCache::addArchive(const SqlArchiveSettings& settings) {
    const std::int32_t id = settings.archive;
    if (!validArchive(id)) return false;
    ArchiveSlot& slot = m_archives[id];
    slot.listed = true;
    // A form other than the container form falls back to the deflated one.
    slot.form = settings.form == StoredFormContainer ? StoredFormContainer : StoredFormDeflated;
    slot.translated = settings.translated;
    resetGroupStates(id, settings.groupBound);

    const FilePath folder = archiveFolder(id);
    const FilePath corePath =
        FilePath::Combine(folder, SqlArchiveDb::fileName(id, SqlArchiveDb::ReadOnly).c_str());
    // Whether a read-only core file exists is looked up once, here. It decides both how the
    // writable database is configured and whether the core one is in use.
    const bool hasCore = corePath.IsFile();
    m_writable[id].configure(this, id,
                             hasCore ? SqlArchiveDb::WritableBesideCore : SqlArchiveDb::Writable);
    // With id -1 the core database is off: hasCoreDatabase compares this id with the archive's own
    // and so answers false.
    m_core[id].configure(this, hasCore ? id : -1, SqlArchiveDb::ReadOnly);
    return true;
}

bool DornSqlCache::start() {
    if (m_thread.Joinable()) return false;
    // Cleared before the thread starts; after an earlier stop() the flag is still set and the new
    // thread would leave its loop at once.
    m_stopping.store(false);
    return m_thread.Start(ThreadName, [this] { threadBody(); });
}

void DornSqlCache::stop() {
    {
        // The idle wait checks the flag under this mutex. Setting it under the same mutex means
        // the wake-up cannot fall between that check and the sleep.
        std::lock_guard lock(m_incomingMutex);
        m_stopping.store(true);
        m_wake.notify_all();
    }
    {
        std::lock_guard lock(m_moveMutex);
        if (m_moveThread.Joinable()) static_cast<void>(m_moveThread.Join());
    }
    // The store thread looks at the flag between the steps of a round, so a job it has begun runs
    // to its end before this join returns.
    if (m_thread.Joinable()) static_cast<void>(m_thread.Join());
    // What the move thread opened after the store thread's last close.
    closeAll();
}

void DornSqlCache::threadBody() {
    static_cast<void>(os::SetThreadNice(os::CurrentThreadId(), ThreadNice));
    SetUpThreadHeap(ThreadHeapProfile::DiskCacheWriter);
    // If SQLite cannot be set up, the thread ends without running a job. start() has returned true
    // by then, and queued jobs stay in the lists.
    if (initSqlite()) {
        while (!m_stopping.load()) {
            SqlCacheGuard::Run(ThreadNumber, [this] { runRound(); });
        }
        closeAll();
    }
    ShutdownThreadHeap();
}

// Worker side ----------------------------------------------------------------

std::shared_ptr<const ArchiveIndex> DornSqlCache::indexOf(std::int32_t archive) const {
    // Returns a shared copy, so a caller can go on using its index while setArchiveIndex replaces
    // it. The id is not checked here and must be 0 to 62.
    std::lock_guard lock(m_indexMutex);
    return m_archives[archive].index;
}

void DornSqlCache::setArchiveIndex(std::int32_t archive, std::shared_ptr<const ArchiveIndex> index,
                                   bool verify) {
    if (!validArchive(archive)) return;
    {
        std::lock_guard lock(m_indexMutex);
        m_archives[archive].index = std::move(index);
    }
    // The flag follows the new index, so a thread that sees the flag set here does not verify
    // against the index just replaced.
    if (verify && m_archives[archive].listed) m_writable[archive].setNeedsVerify(true);
    // A first-use scan may have waited for this index.
    std::lock_guard lock(m_incomingMutex);
    // The mutex guards none of the data set above. It is held because the idle wait tests its
    // condition under it; without it a wake-up could be missed until the 500 ms wait runs out.
    m_wake.notify_all();
}

void DornSqlCache::resetGroupStates(std::int32_t archive, std::int32_t groupBound) {
    if (!validArchive(archive)) return;
    ArchiveSlot& slot = m_archives[archive];
    // One entry for the index plus one for each group from 0 to groupBound: a bound of 9 gives 11
    // entries, a bound of -1 or less gives 1. The sum is done in 64 bits so that the largest bound
    // does not overflow, and the limit caps it at maxGroupsPerArchive + 1.
    const auto entries = static_cast<std::size_t>(
        groupBound < -1 ? 1
                        : std::min<std::int64_t>(std::int64_t{groupBound} + 2,
                                                 m_settings.limits.maxGroupsPerArchive + 1ll));
    std::lock_guard lock(slot.mutex);
    slot.states.assign(entries, Unknown);
    slot.missing = 0;
}

std::uint8_t DornSqlCache::groupState(std::int32_t archive, std::int32_t group) const {
    if (!validArchive(archive)) return Unknown;
    const ArchiveSlot& slot = m_archives[archive];
    std::lock_guard lock(slot.mutex);
    // Group -1, the index, lands on entry 0 and group 0 on entry 1. A group outside the table
    // reads as Unknown, and setGroupState ignores it.
    const std::int64_t at = std::int64_t{group} + 1;
    if (at < 0 || static_cast<std::uint64_t>(at) >= slot.states.size()) return Unknown;
    return slot.states[static_cast<std::size_t>(at)];
}

void DornSqlCache::setGroupState(std::int32_t archive, std::int32_t group, std::uint8_t state) {
    if (!validArchive(archive)) return;
    ArchiveSlot& slot = m_archives[archive];
    std::lock_guard lock(slot.mutex);
    const std::int64_t at = std::int64_t{group} + 1;
    if (at < 0 || static_cast<std::uint64_t>(at) >= slot.states.size()) return;
    slot.states[static_cast<std::size_t>(at)] = state;
}

std::int32_t DornSqlCache::storeState(std::int32_t archive) const {
    return validArchive(archive) ? m_archives[archive].storeState.load() : NotInUse;
}

void DornSqlCache::setStoreState(std::int32_t archive, std::int32_t state) {
    if (!validArchive(archive)) return;
    // The state is stored before the hint is set. retireScanHint clears the hint before it reads
    // the state, so between the two a wanted scan cannot lose its hint.
    m_archives[archive].storeState.store(state);
    if (state == ScanWanted || state == ScanWantedNewFile) {
        hintScan(archive);
        std::lock_guard lock(m_incomingMutex);
        m_wake.notify_all();
    }
}

bool DornSqlCache::hasArchive(std::int32_t archive) const {
    return validArchive(archive) && m_archives[archive].listed;
}

bool DornSqlCache::hasCoreDatabase(std::int32_t archive) const {
    return hasArchive(archive) && m_core[archive].archive() == archive;
}

std::int32_t DornSqlCache::missingCount(std::int32_t archive) const {
    if (!validArchive(archive)) return 0;
    std::lock_guard lock(m_archives[archive].mutex);
    return m_archives[archive].missing;
}

FilePath DornSqlCache::folder() const {
    // The folder is handed out as a copy made under the mutex, so the caller's path stays the same
    // if m_folder changes later.
    std::lock_guard lock(m_folderMutex);
    return m_folder;
}

FilePath DornSqlCache::archiveFolder(std::int32_t archive) const {
    return archiveFolderIn(folder(), archive);
}

FilePath DornSqlCache::archiveFolderIn(const FilePath& base, std::int32_t archive) const {
    FilePath path = base;
    // A translated archive with language code "de" lives in translate/de below base. With no
    // language code it shares base with the other archives.
    if (m_archives[archive].translated && !m_settings.languageCode.empty()) {
        path.Append(TranslateFolder);
        path.Append(m_settings.languageCode.c_str());
    }
    return path;
}

void DornSqlCache::queueJob(SqlCacheJob job) {
    // A job for an unlisted archive is dropped without a result, so its caller gets no answer
    // through takeResults.
    if (!hasArchive(job.archive)) return;
    // Marked before the job becomes visible to the store thread; done later, Queued could
    // overwrite the state that running the job leaves.
    setGroupState(job.archive, job.group, Queued);
    // Only an interactive read needs the clock.
    const bool interactive = job.kind == SqlCacheJob::Read && job.interactive;
    const std::uint64_t now = interactive ? GetMonotonicTimeMs() : 0;
    std::unique_lock lock(m_incomingMutex);
    if (m_incoming.size() >= SqlJobList::PoolNodes) {
        // A producer that finds the list full merges it itself.
        lock.unlock();
        // mergeIncoming locks both list mutexes itself, so calling it with m_incomingMutex held
        // would deadlock.
        mergeIncoming();
        lock.lock();
    }
    if (interactive) {
        // Each interactive read pushes back two deadlines: verification waits until 2000 ms from
        // now, and idle databases stay open for at least 750 ms. Other jobs leave both alone.
        m_quietUntil.store(now + QuietMilliseconds);
        m_closeDue.store(now + IdleCloseMilliseconds);
    }
    m_incoming.pushBack(std::move(job));
    m_incomingJobs.store(m_incoming.size());
    m_wake.notify_all();
}

void DornSqlCache::queueRead(std::int32_t archive, std::int32_t group, const ArchiveIndex& index,
                             std::uint8_t form, std::int32_t priority, bool interactive,
                             bool core) {
    SqlCacheJob job;
    job.kind = SqlCacheJob::Read;
    job.archive = archive;
    job.group = group;
    // Group -1 means the archive's index itself: its version is the index revision, its checksum
    // that of the whole index, and it counts as one file in form 1. The values are copied into the
    // job, which keeps no reference to the index.
    job.version = group == -1 ? index.revision() : index.groupVersion(group);
    job.crc = group == -1 ? static_cast<std::int32_t>(index.crc()) : index.groupCrc(group);
    job.priority = priority;
    job.interactive = interactive;
    job.core = core;
    job.form = group == -1 ? 1 : form;
    job.fileCount = group == -1 ? 1 : index.listedFileCount(group);
    queueJob(std::move(job));
}

void DornSqlCache::queueWrite(std::int32_t archive, std::int32_t group,
                              std::shared_ptr<Buffer> data, std::int32_t crc, std::int32_t version,
                              std::uint8_t form) {
    SqlCacheJob job;
    job.kind = SqlCacheJob::Write;
    job.archive = archive;
    job.group = group;
    job.version = version;
    job.crc = crc;
    // Writes share one fixed priority, while a read brings its caller's.
    job.priority = 2;
    job.form = group == -1 ? 1 : form;
    job.data = std::move(data);
    queueJob(std::move(job));
}

void DornSqlCache::pushResult(SqlReadResult result) {
    std::lock_guard lock(m_resultsMutex);
    m_results.push_back(std::move(result));
}

void DornSqlCache::takeResults(SqlCacheListener& listener) {
    std::vector<SqlReadResult> results;
    {
        std::lock_guard lock(m_resultsMutex);
        // Swapping keeps the lock short and lets the listener run without it, so a listener may
        // queue new jobs while the store thread adds results.
        results.swap(m_results);
    }
    for (const SqlReadResult& result : results) {
        if (result.state == SqlReadResult::Found) {
            // A state other than Found is reported as missing, whatever the reason.
            listener.onStoreFound(result);
        } else {
            listener.onStoreMissing(result);
        }
    }
    // The emptied vector goes back, so the store thread's next results
    // do not grow a new one step by step.
    results.clear();
    std::lock_guard lock(m_resultsMutex);
    // Swapped only while m_results is still empty: results pushed during the listener calls would
    // otherwise be lost with the local vector.
    if (m_results.empty() && m_results.capacity() < results.capacity()) m_results.swap(results);
}

std::uint32_t DornSqlCache::pendingJobs() const {
    // Read before the work list: a job merged in between is counted twice,
    // never missed.
    const std::uint32_t count = m_incomingJobs.load();
    std::lock_guard lock(m_workMutex);
    // A taken job is in neither list while it runs, so it is added here; otherwise the count could
    // read 0 with a job unfinished.
    return count + m_work.size() + (m_jobTaken ? 1 : 0);
}

// Claims ---------------------------------------------------------------------

bool DornSqlCache::tryClaimLocked(std::int32_t archive) {
    // Needs m_workMutex held. A claim does not nest: a second attempt fails even on the thread
    // that holds it.
    if (m_claims[archive] != 0) return false;
    m_claims[archive] = 1;
    return true;
}

bool DornSqlCache::tryClaim(std::int32_t archive) {
    std::lock_guard lock(m_workMutex);
    return tryClaimLocked(archive);
}

bool DornSqlCache::isClaimed(std::int32_t archive) const {
    std::lock_guard lock(m_workMutex);
    return m_claims[archive] != 0;
}

// Call after winning the claim. The thread-local value makes a thread that ends with the claim
// still held give it back through onThreadEndWithClaim. Its key is the same for every archive of
// this store, so a thread has room for one claim here at a time.
void DornSqlCache::recordClaim(std::int32_t archive) {
    const std::uint64_t self = CurrentThreadId();
    m_writable[archive].setOwner(self);
    m_core[archive].setOwner(self);
    SetThreadLocalValue(&m_claims, &m_claimTokens[archive], &DornSqlCache::onThreadEndWithClaim);
}

void DornSqlCache::releaseClaim(std::int32_t archive, bool endsTakenJob) {
    // The order matters. The thread-end callback is disarmed first, then the owners are cleared,
    // and the claim byte goes last. Were the byte cleared earlier, another thread could claim the
    // archive and have its owner entry wiped.
    SetThreadLocalValue(&m_claims, nullptr, nullptr);
    m_writable[archive].setOwner(0);
    m_core[archive].setOwner(0);
    std::lock_guard lock(m_workMutex);
    m_claims[archive] = 0;
    if (endsTakenJob) m_jobTaken = false;
}

void DornSqlCache::onThreadEndWithClaim(void* value) {
    auto* token = static_cast<ClaimToken*>(value);
    DornSqlCache& store = *token->store;
    // Whatever the thread left half done, the database is opened afresh.
    store.m_writable[token->archive].markForReopen();
    store.m_core[token->archive].markForReopen();
    store.m_writable[token->archive].setOwner(0);
    store.m_core[token->archive].setOwner(0);
    std::lock_guard lock(store.m_workMutex);
    // Freed last, so the next claimant finds both databases already marked for reopening.
    store.m_claims[token->archive] = 0;
}

// Lists and the round --------------------------------------------------------

void DornSqlCache::mergeIncoming() {
    // Never wait on one list's mutex while holding the other's.
    for (bool incomingFirst = true;; incomingFirst = !incomingFirst) {
        // Blocks on one mutex and only tries the other. On failure both are free again and the
        // order flips, so the next attempt waits on the mutex that was just busy.
        std::unique_lock first(incomingFirst ? m_incomingMutex : m_workMutex);
        std::unique_lock second(incomingFirst ? m_workMutex : m_incomingMutex, std::try_to_lock);
        if (!second.owns_lock()) {
            first.unlock();
            os::YieldThread();
            continue;
        }
        if (!m_incoming.empty()) {
            m_work.takeAllFrom(m_incoming);
            m_incomingJobs.store(0);
            // takeNextJob walks from the head and takes the first job it can run, so it relies on
            // this order.
            GroupRequest::sortByPriority(m_work);
        }
        return;
    }
}

void DornSqlCache::hintScan(std::int32_t archive) {
    // Archive 5 sets bit 5, value 32. The atomic OR keeps hints that other threads set at the same
    // moment.
    m_scanHints.fetch_or(std::uint64_t{1} << archive);
}

void DornSqlCache::retireScanHint(std::int32_t archive) {
    // Cleared before the state is read again: a state stored meanwhile
    // sets the hint again after this.
    m_scanHints.fetch_and(~(std::uint64_t{1} << archive));
    if (scanWanted(archive)) hintScan(archive);
}

// A round runs at most one job, so the stop flag, newly wanted scans and more urgent jobs are
// looked at again between jobs.
void DornSqlCache::runRound() {
    std::uint64_t now = GetMonotonicTimeMs();
    m_requeuedThisRound.store(false);

    // 1. Take in new jobs.
    bool workEmpty = false;
    {
        std::lock_guard lock(m_workMutex);
        workEmpty = m_work.empty();
    }
    // While the work list still holds jobs, new ones are taken in here only every 5000 ms;
    // takeNextJob handles more urgent ones sooner. During a move this step is skipped.
    if ((workEmpty || now - m_lastSizes >= SizePeriodMilliseconds) && !m_moving.load()) {
        if (m_sizesDirty.load()) recomputeSizes();
        m_lastSizes = now;
        mergeIncoming();
    }

    // 2. Idle: close what is open once the close is due, then wait. Only
    // this thread takes jobs off the work list: one that held jobs above
    // still holds them.
    bool idle = false;
    if (workEmpty) {
        std::lock_guard lock(m_workMutex);
        // Jobs may have been merged since workEmpty was read, so the list is checked again.
        // Waiting retries or a pending verification also keep the round from sleeping.
        idle = m_work.empty() && m_retries.load() == 0 && !anythingToVerify();
    }
    if (idle) {
        if (now >= m_closeDue.load() && m_openDatabases.load() != 0) {
            closeAll();
            m_closeDue.store(now + IdleCloseMilliseconds);
        }
        std::unique_lock lock(m_incomingMutex);
        // A new job, a scan that can run or a stop ends the wait early. A verification falling due
        // does not; it is noticed once the 500 ms have passed.
        m_wake.wait_for(lock, std::chrono::milliseconds(IdleWaitMilliseconds), [this] {
            return m_stopping.load() || !m_incoming.empty() || anyScanDue(GetMonotonicTimeMs());
        });
        now = GetMonotonicTimeMs();
    }

    // 3. First use of archives: those whose state may ask for it.
    for (std::uint64_t hinted = m_scanHints.load(); hinted != 0 && !m_stopping.load();
         hinted &= hinted - 1) {
        // Takes the lowest set bit, which the loop step then clears: hints 10100 in binary visit
        // archive 2, then archive 4. A wanted scan that is not yet due keeps its hint for a later
        // round.
        const auto archive = static_cast<std::int32_t>(std::countr_zero(hinted));
        if (!scanWanted(archive)) {
            retireScanHint(archive);
        } else if (scanDue(archive, now)) {
            scanArchive(archive);
            now = GetMonotonicTimeMs();
        }
    }

    // 4.
    if (m_stopping.load()) return;

    // 5. Nothing queued: verification or compaction. 6. Otherwise one job.
    SqlCacheJob job;
    const JobPick pick = takeNextJob(job, now);
    if (pick == JobPick::ListEmpty) {
        static_cast<void>(runMaintenance());
        return;
    }
    if (pick == JobPick::Taken) {
        runJob(job);
        // The claim taken in takeNextJob is given back by the job's archive id, so runJob must
        // leave that field unchanged.
        releaseClaim(job.archive, true);
    }
    // A database that stays busy, or jobs whose archives other threads hold,
    // are tried again after a short pause, not in a tight loop.
    if (pick == JobPick::NoneFree || m_requeuedThisRound.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

DornSqlCache::JobPick DornSqlCache::takeNextJob(SqlCacheJob& job, std::uint64_t now) {
    std::int32_t priority = 0;
    {
        std::lock_guard lock(m_workMutex);
        if (m_work.empty()) return JobPick::ListEmpty;
        SqlJobList::Node* chosen = nullptr;
        for (SqlJobList::Node* node = m_work.head(); node != nullptr; node = node->next) {
            const SqlCacheJob& candidate = node->job;
            // Jobs of claimed archives are passed over, not waited for, so a later job of a free
            // archive can run before an earlier one.
            if (!validArchive(candidate.archive) || m_claims[candidate.archive] != 0) continue;
            const SqlArchiveDb& db =
                candidate.core ? m_core[candidate.archive] : m_writable[candidate.archive];
            // While a database is inside a transaction, the only job allowed on it is the one that
            // ends it.
            if (candidate.kind != SqlCacheJob::EndTransaction && db.inTransaction()) continue;
            chosen = node;
            break;
        }
        if (chosen == nullptr) return JobPick::NoneFree;
        priority = chosen->job.priority;
        std::uint32_t moreUrgent = 0;
        if (m_incomingJobs.load() != 0) {
            // Safe while holding the work mutex: whoever holds the incoming
            // mutex never waits for the work mutex.
            std::lock_guard incoming(m_incomingMutex);
            moreUrgent = m_incoming.countMoreUrgentThan(priority);
        }
        if (moreUrgent != 0) {
            // The job stays unclaimed in the list. mergeIncoming, called after this block has
            // released m_workMutex, sorts it in again with the new arrivals.
            m_work.moveToBack(chosen);
        } else {
            // Cannot fail: the loop saw the claim free under this same lock. The archive is read
            // from the node before take removes it.
            static_cast<void>(tryClaimLocked(chosen->job.archive));
            job = m_work.take(chosen);
            // Set under the same lock as the removal, so pendingJobs sees the job either in the
            // list or as taken.
            m_jobTaken = true;
            if (job.retry) m_retries.fetch_sub(1);
            // Each job taken puts compaction off until 15000 ms after this round's clock.
            m_vacuumDue.store(now + VacuumPeriodMilliseconds);
            recordClaim(job.archive);
            return JobPick::Taken;
        }
    }
    // More urgent work waits: take it in and end the round.
    mergeIncoming();
    return JobPick::Deferred;
}

}  // namespace mrth::tarnwick
