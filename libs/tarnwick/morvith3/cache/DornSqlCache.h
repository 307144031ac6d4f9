#pragma once
// The disk store of the cache worker path: one SQLite database per archive
// (SqlArchiveDb), driven by read and write jobs that one background thread,
// "SQLCache-1", runs. It keeps per-group state bytes the worker consults,
// scans an archive on first use, verifies stored groups against a new index,
// deletes what no index lists, compacts sparse databases, closes idle ones
// and can move all its files to another folder ("DornCache-Move").
//
// Threads: the worker's thread queues jobs, sets indexes and states and
// takes results; the store thread runs the jobs; the move thread moves
// files. At most one thread works on an archive at a time (its claim);
// group states change under the archive's mutex; the job lists, the claims
// and the results each have their own mutex.
//
// Dormant in this client: nothing creates a store outside the tests.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Thread.h"
#include "platform/FilePath.h"
#include "tarnwick/morvith3/cache/CacheLimits.h"
#include "tarnwick/morvith3/cache/SqlArchiveDb.h"
#include "tarnwick/morvith3/cache/SqlCacheJob.h"
#include "tarnwick/morvith3/cache/SqlJobList.h"

namespace mrth::tarnwick {

class ArchiveIndex;
class Buffer;
class SqlCacheListener;

struct SqlCacheSettings {
    FilePath folder;           // the cache folder joined with the store name
    bool writable = true;      // false when another client instance owns the cache folder
    std::string languageCode;  // empty: the default language
    bool verifyEnabled = true;
    CacheLimits limits;
};

struct SqlArchiveSettings {
    std::int32_t archive = -1;     // 0 to 62
    std::uint8_t form = 2;         // how the archive's groups are stored (1 or 2)
    bool translated = false;       // kept in the language's folder
    std::int32_t groupBound = -1;  // the state table covers groups 0 to groupBound
};

class DornSqlCache {
public:
    static constexpr std::int32_t MaxArchives = 63;
    static constexpr std::int32_t ThreadNumber = 1;  // also its crash-guard slot
    static constexpr const char* ThreadName = "SQLCache-1";
    static constexpr const char* MoveThreadName = "DornCache-Move";
    static constexpr const char* TranslateFolder = "translate";
    static constexpr int ThreadNice = 10;
    static constexpr std::uint64_t IdleCloseMilliseconds = 750;
    static constexpr std::uint64_t QuietMilliseconds = 2000;
    static constexpr std::uint64_t VacuumPeriodMilliseconds = 15000;
    static constexpr std::uint64_t SizePeriodMilliseconds = 5000;
    static constexpr std::uint64_t IdleWaitMilliseconds = 500;
    static constexpr std::uint64_t MoveGiveUpMilliseconds = 10000;
    static constexpr std::int32_t VacuumFreePercent = 4;

    // Per-group state bytes.
    enum GroupState : std::uint8_t { Unknown = 0, Stored = 1, Missing = 2, Queued = 3 };
    // Per-archive store states: the worker sets ScanWanted and moves
    // Scanned to Ready; the store sets the rest.
    enum StoreState : std::int32_t {
        NotInUse = 0,
        ScanWanted = 1,
        ScanWantedNewFile = 2,
        Scanned = 3,
        Ready = 4
    };

    explicit DornSqlCache(SqlCacheSettings settings);
    // Stops the threads and closes every database.
    ~DornSqlCache();
    DornSqlCache(const DornSqlCache&) = delete;
    DornSqlCache& operator=(const DornSqlCache&) = delete;

    // Lists an archive (before start): its databases, its folder and its
    // state table. False for an id outside 0..62.
    [[nodiscard]] bool addArchive(const SqlArchiveSettings& archive);
    // Starts the store thread. False when it is running or cannot start.
    [[nodiscard]] bool start();
    // Sets the stop flag, wakes and joins the move thread and the store
    // thread, and closes what is still open.
    void stop();

    // Worker side.
    void queueRead(std::int32_t archive, std::int32_t group, const ArchiveIndex& index,
                   std::uint8_t form, std::int32_t priority, bool interactive, bool core);
    void queueWrite(std::int32_t archive, std::int32_t group, std::shared_ptr<Buffer> data,
                    std::int32_t crc, std::int32_t version, std::uint8_t form);
    // Hands every finished read to the listener, on the calling thread.
    void takeResults(SqlCacheListener& listener);
    // The index the scan and the verification compare with; verify sets the
    // archive's verification flag when it has a database.
    void setArchiveIndex(std::int32_t archive, std::shared_ptr<const ArchiveIndex> index,
                         bool verify);
    // Clears the archive's group states and sizes them for groups 0..groupBound.
    void resetGroupStates(std::int32_t archive, std::int32_t groupBound);
    [[nodiscard]] std::uint8_t groupState(std::int32_t archive, std::int32_t group) const;
    [[nodiscard]] std::int32_t storeState(std::int32_t archive) const;
    void setStoreState(std::int32_t archive, std::int32_t state);
    [[nodiscard]] bool hasArchive(std::int32_t archive) const;
    [[nodiscard]] bool hasCoreDatabase(std::int32_t archive) const;
    // Groups the index lists that the store does not hold, as last counted.
    [[nodiscard]] std::int32_t missingCount(std::int32_t archive) const;
    // Starts moving every database to folder on the move thread.
    void moveTo(const FilePath& folder);
    void closeAll();

    // The store thread's work, one round at a time (tests drive it directly).
    void runRound();
    // Both lists merged into the work list, in priority order.
    void mergeIncoming();
    // Pick the database to compact, or null.
    [[nodiscard]] SqlArchiveDb* pickVacuum();
    // The move task's body.
    void moveFiles(const FilePath& folder);

    [[nodiscard]] FilePath folder() const;
    [[nodiscard]] bool isMoving() const { return m_moving.load(); }
    [[nodiscard]] bool isStopping() const { return m_stopping.load(); }
    [[nodiscard]] std::uint32_t queuedRetries() const { return m_retries.load(); }
    [[nodiscard]] std::uint32_t openDatabases() const { return m_openDatabases.load(); }
    [[nodiscard]] std::uint64_t totalBytes() const { return m_totalBytes.load(); }
    // Jobs queued or being run: 0 only once the last one has run to its end.
    [[nodiscard]] std::uint32_t pendingJobs() const;
    [[nodiscard]] bool vacuumEnabled() const { return m_vacuumEnabled.load(); }
    [[nodiscard]] SqlArchiveDb& database(std::int32_t archive) { return m_writable[archive]; }
    [[nodiscard]] SqlArchiveDb& coreDatabase(std::int32_t archive) { return m_core[archive]; }

private:
    friend class SqlArchiveDb;
    friend class SqlCacheTestAccess;

    struct ArchiveSlot {
        bool listed = false;
        std::uint8_t form = 2;
        bool translated = false;
        mutable std::mutex mutex;          // guards states and missing
        std::vector<std::uint8_t> states;  // by group + 1; entry 0 is the index
        std::int32_t missing = 0;
        std::atomic<std::int32_t> storeState{NotInUse};
        std::shared_ptr<const ArchiveIndex> index;  // under m_indexMutex
    };
    struct ClaimToken {
        DornSqlCache* store = nullptr;
        std::int32_t archive = -1;
    };

    static bool validArchive(std::int32_t archive) { return archive >= 0 && archive < MaxArchives; }
    void setGroupState(std::int32_t archive, std::int32_t group, std::uint8_t state);
    std::shared_ptr<const ArchiveIndex> indexOf(std::int32_t archive) const;
    FilePath archiveFolder(std::int32_t archive) const;
    FilePath archiveFolderIn(const FilePath& base, std::int32_t archive) const;
    void queueJob(SqlCacheJob job);
    void pushResult(SqlReadResult result);

    // Claims (DornSqlCache.cpp).
    [[nodiscard]] bool tryClaim(std::int32_t archive);
    [[nodiscard]] bool tryClaimLocked(std::int32_t archive);
    // endsTakenJob: the round's taken job has run (pendingJobs counts it no more).
    void releaseClaim(std::int32_t archive, bool endsTakenJob = false);
    void recordClaim(std::int32_t archive);
    static void onThreadEndWithClaim(void* token);
    bool isClaimed(std::int32_t archive) const;

    // Opening (DornSqlCache_Open.cpp).
    [[nodiscard]] bool ensureOpen(SqlArchiveDb& db);
    // Closes, removes and remakes a database a statement found damaged.
    void healDamaged(SqlArchiveDb& db);
    void recreate(SqlArchiveDb& db);
    void forgetStored(std::int32_t archive);
    void onDatabaseOpened();
    void onDatabaseClosed();
    void markSizesDirty() { m_sizesDirty.store(true); }
    void recomputeSizes();

    // Jobs (DornSqlCache_Jobs.cpp).
    void runJob(SqlCacheJob& job);
    void readJob(SqlCacheJob& job, SqlArchiveDb& db);
    void writeBatch(SqlCacheJob& first, SqlArchiveDb& db);
    [[nodiscard]] bool writeJob(SqlCacheJob& job, SqlArchiveDb& db);
    [[nodiscard]] bool deleteJob(SqlCacheJob& job, SqlArchiveDb& db);
    [[nodiscard]] bool endTransaction(SqlCacheJob& job, SqlArchiveDb& db);
    void requeue(const SqlCacheJob& job, bool workLocked);
    enum class JobPick { Taken, ListEmpty, NoneFree, Deferred };
    // now: the round's clock, for the compaction delay.
    [[nodiscard]] JobPick takeNextJob(SqlCacheJob& job, std::uint64_t now);
    [[nodiscard]] bool decodeRow(const SqlArchiveDb::Row& row, std::int32_t group,
                                 std::uint8_t form, std::uint32_t crc, std::uint32_t fileCount,
                                 std::shared_ptr<Buffer>& out) const;
    // The same over a stored row's bytes in place.
    [[nodiscard]] bool decodeStored(std::span<const std::uint8_t> stored, std::int32_t group,
                                    std::uint8_t form, std::uint32_t crc, std::uint32_t fileCount,
                                    std::shared_ptr<Buffer>& out) const;

    // Maintenance (DornSqlCache_Maintenance.cpp).
    void scanArchive(std::int32_t archive);
    void verifyArchive(std::int32_t archive);
    [[nodiscard]] bool runMaintenance();
    void vacuum(SqlArchiveDb& db);
    [[nodiscard]] bool anythingToVerify() const;
    // Work the idle store can do now: a verification whose index is at hand
    // once the quiet period is over, a first-use scan whose index is at hand,
    // each only while its database is not waiting to be tried again.
    [[nodiscard]] bool verifyDue(std::int32_t archive, std::uint64_t now) const;
    [[nodiscard]] bool scanDue(std::int32_t archive, std::uint64_t now) const;
    [[nodiscard]] bool scanWanted(std::int32_t archive) const;  // store state 1 or 2
    // The round looks only at archives hinted: set after a state 1 or 2 is
    // stored, retired by the store thread once the state is another.
    void hintScan(std::int32_t archive);
    void retireScanHint(std::int32_t archive);
    [[nodiscard]] bool anyScanDue(std::uint64_t now) const;
    void threadBody();

    SqlCacheSettings m_settings;
    mutable std::mutex m_folderMutex;
    FilePath m_folder;  // under m_folderMutex

    std::array<SqlArchiveDb, MaxArchives> m_writable;
    std::array<SqlArchiveDb, MaxArchives> m_core;
    std::array<ArchiveSlot, MaxArchives> m_archives;
    std::array<ClaimToken, MaxArchives> m_claimTokens;
    std::array<std::uint8_t, MaxArchives> m_claims{};  // under m_workMutex
    mutable std::mutex m_indexMutex;

    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_moving{false};
    std::atomic<bool> m_sizesDirty{true};
    std::atomic<bool> m_vacuumEnabled{true};

    mutable std::mutex m_incomingMutex;
    SqlJobList m_incoming;  // under m_incomingMutex
    // Its size, stored under m_incomingMutex: a look without the mutex.
    std::atomic<std::uint32_t> m_incomingJobs{0};
    mutable std::mutex m_workMutex;
    SqlJobList m_work;               // under m_workMutex
    bool m_jobTaken = false;         // under m_workMutex: taken, not yet run to its end
    std::condition_variable m_wake;  // producers broadcast under m_incomingMutex
    std::mutex m_resultsMutex;
    std::vector<SqlReadResult> m_results;  // under m_resultsMutex
    std::mutex m_vacuumMutex;

    std::atomic<std::uint32_t> m_retries{0};
    std::atomic<std::uint32_t> m_openDatabases{0};
    std::atomic<std::uint64_t> m_closeDue{0};
    std::atomic<std::uint64_t> m_quietUntil{0};
    std::atomic<std::uint64_t> m_vacuumDue;
    std::uint64_t m_lastSizes = 0;  // store thread
    std::atomic<std::uint64_t> m_totalBytes{0};
    std::atomic<bool> m_requeuedThisRound{false};
    std::atomic<std::uint64_t> m_scanHints{0};  // bit per archive: see hintScan
    static_assert(MaxArchives <= 64, "a scan hint is one bit of 64 per archive");

    // Called for each row the verification walks (tests interrupt it here).
    std::function<void(std::int32_t group)> m_verifyRowHook;

    Thread m_thread;
    std::mutex m_moveMutex;  // guards m_moveThread
    Thread m_moveThread;
};

}  // namespace mrth::tarnwick
