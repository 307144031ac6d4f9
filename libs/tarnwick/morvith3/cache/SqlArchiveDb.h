#pragma once
// One archive's SQLite database of the disk store: its groups in table
// `cache`, its index in table `cache_index`, each row with the version and
// the CRC (plus the stored form) it was stored for. Two per archive id: the
// writable "dorn-%d.qcache" and the read-only "core-dorn-%d.qcache", which is
// never written, deleted or recreated.
//
// A database is used by one thread at a time: the store claims its archive
// before any statement runs. Flags other threads look at are atomic.

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/FilePath.h"

namespace mrth::tarnwick {

class DornSqlCache;

class SqlArchiveDb {
public:
    enum Kind : std::int32_t { ReadOnly = 0, Writable = 1, WritableBesideCore = 2 };

    // "Vesk" as a little-endian 32-bit number.
    static constexpr std::uint32_t DatabaseMagic = 0x6B736556u;
    static constexpr std::uint32_t UserVersion = 2;
    static constexpr const char* FileFormat = "%sdorn-%d.qcache";
    static constexpr const char* CorePrefix = "core-";

    // The bounds of one step of a statement (a group's row read or written,
    // a scan's next row) and of a compaction; the store's stop ends either
    // at once. A row's bytes are written or read within one of SQLite's
    // steps, which the bound never cuts: it is looked at only between steps.
    static constexpr std::uint64_t StatementMilliseconds = 30000;
    static constexpr std::uint64_t VacuumMilliseconds = 600000;

    // Backs off a database that will not open: 1 s, doubling up to 30 s.
    static constexpr std::uint64_t FirstRetryMilliseconds = 1000;
    static constexpr std::uint64_t LongestRetryMilliseconds = 30000;

    struct Row {
        std::vector<std::uint8_t> data;
        std::int32_t version = 0;
        std::int32_t crc = 0;
    };

    SqlArchiveDb() = default;
    ~SqlArchiveDb();
    SqlArchiveDb(const SqlArchiveDb&) = delete;
    SqlArchiveDb& operator=(const SqlArchiveDb&) = delete;

    // The file's name for an archive: "dorn-N.qcache" or "core-dorn-N.qcache".
    [[nodiscard]] static std::string fileName(std::int32_t archive, Kind kind);
    // Codes that mean the file is damaged or foreign: it is deleted and made anew.
    [[nodiscard]] static bool isRecreateCode(int code);
    [[nodiscard]] static bool isBusyCode(int code);

    // Before first use. store may be null (the database alone, in tests).
    void configure(DornSqlCache* store, std::int32_t archive, Kind kind);
    void setPath(FilePath path) { m_path = std::move(path); }

    // Opens the file (creating a writable one when missing), checks what its
    // schema holds, runs the schema and the settings. False on failure; a
    // damaged or foreign file (a view, a trigger, another table than the two)
    // sets the recreate flag of a writable one (logged), as does a writable
    // one's side file that is no regular file (set aside first); a read-only
    // one that is foreign is refused (logged).
    [[nodiscard]] bool open();
    // Finalises the statements and closes the connection; waits first while
    // another thread holds the database. True when all of that succeeded.
    bool close();
    // Opens the database when it is not open: see DornSqlCache for the
    // recreation and the store states. False while the store stops, while a
    // failed open is backing off, or when the open fails.
    [[nodiscard]] bool ensureOpen();

    // Statements; each answers SQLite's result code (SQLITE_DONE, SQLITE_ROW
    // for a found row, or the error).
    [[nodiscard]] int insertGroup(std::int32_t group, std::span<const std::uint8_t> data,
                                  std::int32_t version, std::int32_t crc);
    [[nodiscard]] int insertIndex(std::span<const std::uint8_t> data, std::int32_t version,
                                  std::int32_t crc);
    [[nodiscard]] int selectGroup(std::int32_t group, Row& row);
    [[nodiscard]] int selectIndex(Row& row);
    // The same rows read in place, without a copy of their data:
    // visit(data, version, crc) runs while the step holds them (the span
    // goes with it). The step's code; visit runs only for SQLITE_ROW.
    template <typename Visit>
    [[nodiscard]] int visitGroup(std::int32_t group, Visit&& visit) {
        sqlite3_stmt* const s = statement(SelectGroup);
        if (s == nullptr) return isOpen() ? sqlite3_errcode(m_connection.load()) : SQLITE_MISUSE;
        sqlite3_bind_int(s, 1, group);
        return visitRow(s, visit);
    }
    template <typename Visit>
    [[nodiscard]] int visitIndex(Visit&& visit) {
        sqlite3_stmt* const s = statement(SelectIndex);
        if (s == nullptr) return isOpen() ? sqlite3_errcode(m_connection.load()) : SQLITE_MISUSE;
        return visitRow(s, visit);
    }
    // Every group row (data, version, CRC, key); visit answers false to stop.
    [[nodiscard]] int scanGroups(
        const std::function<bool(std::int32_t key, const Row& row)>& visit);
    // Every group's key, CRC and version without the data.
    [[nodiscard]] int scanKeys(
        const std::function<bool(std::int32_t key, std::int32_t crc, std::int32_t version)>& visit);
    [[nodiscard]] int deleteGroup(std::int32_t group);
    [[nodiscard]] int deleteIndex();
    [[nodiscard]] int begin();
    // Ends the transaction; after any failure but a busy one the transaction
    // is rolled back and over all the same.
    [[nodiscard]] int end();
    // Refreshes one of the page figures, alternating between the two.
    [[nodiscard]] int refreshPageFigure();
    // "VACUUM; PRAGMA page_count;": the free-list count becomes 0.
    [[nodiscard]] int vacuum();

    // Notes a statement's result: recreation codes set the recreate flag.
    void noteResult(int code);

    [[nodiscard]] std::int32_t archive() const { return m_archive; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isReadOnly() const { return m_kind == ReadOnly; }
    [[nodiscard]] bool isOpen() const { return m_connection.load() != nullptr; }
    [[nodiscard]] bool wasOpened() const { return m_opened.load(); }
    [[nodiscard]] const FilePath& path() const { return m_path; }
    [[nodiscard]] bool needsVerify() const { return m_needsVerify.load(); }
    void setNeedsVerify(bool needs) { m_needsVerify.store(needs); }
    [[nodiscard]] bool inTransaction() const { return m_inTransaction.load(); }
    // SQLite's code of the last failed open (SQLITE_OK after a success).
    [[nodiscard]] int lastOpenCode() const { return m_lastOpenCode; }
    [[nodiscard]] bool recreateWanted() const { return m_recreate.load(); }
    // False while a database that would not open waits for its next try.
    [[nodiscard]] bool mayTryOpen(std::uint64_t now) const {
        return isOpen() || now >= m_retryAt.load();
    }
    void setRecreate(bool recreate) { m_recreate.store(recreate); }
    // Set when a thread ended holding the database: it is closed and opened
    // again before its next use.
    void markForReopen() { m_closed.store(true); }
    [[nodiscard]] std::int32_t pageSize() const { return m_pageSize.load(); }
    [[nodiscard]] std::int32_t pageCount() const { return m_pageCount.load(); }
    [[nodiscard]] std::int32_t freelistCount() const { return m_freelistCount.load(); }

    // The thread working on the database (0: none), for close to wait on.
    void setOwner(std::uint64_t threadId) { m_owner.store(threadId); }
    [[nodiscard]] std::uint64_t owner() const { return m_owner.load(); }

    // The connection, for diagnostics and tests; null when closed.
    [[nodiscard]] sqlite3* connection() const { return m_connection.load(); }

    // Page figures as the settings batch and the page pragmas set them
    // (tests set them directly).
    void setPageFigures(std::int32_t pageSize, std::int32_t pageCount, std::int32_t freelistCount);

private:
    friend class DornSqlCache;

    enum Statement {
        PageCount,
        FreelistCount,
        InsertGroup,
        InsertIndex,
        SelectGroup,
        SelectIndex,
        ScanGroups,
        ScanKeys,
        DeleteGroup,
        DeleteIndex,
        Begin,
        End,
        StatementCount
    };

    sqlite3_stmt* statement(Statement which);
    // Steps under the statement's bound.
    static int step(sqlite3_stmt* s);
    template <typename Visit>
    int visitRow(sqlite3_stmt* s, Visit& visit) {
        const int code = step(s);
        if (code == SQLITE_ROW) {
            const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 0));
            const int bytes = sqlite3_column_bytes(s, 0);
            const std::span<const std::uint8_t> data(
                blob, blob == nullptr || bytes < 0 ? 0 : static_cast<std::size_t>(bytes));
            visit(data, static_cast<std::int32_t>(sqlite3_column_int(s, 1)),
                  static_cast<std::int32_t>(sqlite3_column_int(s, 2)));
        }
        sqlite3_reset(s);
        noteResult(code);
        return code;
    }
    int runSimple(Statement which);
    void finalizeAll();
    bool runSettings(bool newFile);

    DornSqlCache* m_store = nullptr;
    std::int32_t m_archive = -1;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_needsVerify{false};
    std::atomic<std::uint64_t> m_owner{0};
    std::atomic<bool> m_closed{false};
    Kind m_kind = Writable;
    std::atomic<bool> m_inTransaction{false};
    std::atomic<bool> m_recreate{false};
    FilePath m_path;
    std::atomic<std::int32_t> m_pageSize{0};
    std::atomic<std::int32_t> m_pageCount{0};
    std::atomic<std::int32_t> m_freelistCount{0};
    bool m_pragmaTurn = false;  // false: the page count runs next
    int m_lastOpenCode = 0;
    std::atomic<sqlite3*> m_connection{nullptr};
    sqlite3_stmt* m_statements[StatementCount] = {};
    // Back-off of a database that does not open.
    std::atomic<std::uint64_t> m_retryAt{0};  // read by the idle check without a claim
    std::uint64_t m_retryDelay = 0;
};

}  // namespace mrth::tarnwick
