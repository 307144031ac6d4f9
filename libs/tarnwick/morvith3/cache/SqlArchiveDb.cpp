/*
 * Keeps one archive in one SQLite file: groups as rows of cache, keyed by group number, and the
 * archive's index as row 1 of cache_index. open() checks the files and the schema, creates the
 * tables and reads the page figures; statements are then prepared at first use and kept until
 * close(). Operations return SQLite codes, and those that go through noteResult raise m_recreate
 * when the code means that the file itself is unusable. An optional store is told of opens, closes
 * and size changes, and its stop flag guards the connection.
 */
#include "tarnwick/morvith3/cache/SqlArchiveDb.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

#include "core/LogManager.h"
#include "core/MonotonicTime.h"
#include "core/SleepPumpingMessages.h"
#include "core/ThreadRecord.h"
#include "platform/File.h"
#include "platform/UserFiles.h"
#include "tarnwick/morvith3/cache/DornSqlCache.h"
#include "tarnwick/morvith3/cache/SqliteGuard.h"
#include "tarnwick/morvith3/cache/SqliteSchema.h"
#include "tarnwick/morvith3/cache/SqliteSetup.h"

namespace mrth::tarnwick {
namespace {

// The statements of Tables joined for one sqlite3_exec. Change a column in both places: open()
// hands Tables to the schema check before it runs this text.
constexpr const char* Schema =
    "CREATE TABLE IF NOT EXISTS cache(KEY INTEGER PRIMARY KEY,DATA BLOB,VERSION INTEGER,CRC "
    "INTEGER);CREATE TABLE IF NOT EXISTS cache_index(KEY INTEGER PRIMARY KEY,DATA BLOB,VERSION "
    "INTEGER,CRC INTEGER);";
constexpr SqliteTable Tables[] = {
    {"cache",
     "CREATE TABLE IF NOT EXISTS cache(KEY INTEGER PRIMARY KEY,DATA BLOB,VERSION INTEGER,CRC "
     "INTEGER)"},
    {"cache_index",
     "CREATE TABLE IF NOT EXISTS cache_index(KEY INTEGER PRIMARY KEY,DATA BLOB,VERSION "
     "INTEGER,CRC INTEGER)"},
};
constexpr const char* Settings =
    "PRAGMA page_size;PRAGMA page_count;PRAGMA freelist_count;PRAGMA temp_store=MEMORY;PRAGMA "
    "journal_mode=OFF;PRAGMA synchronous=OFF;PRAGMA auto_vacuum=NONE;";
// page_count comes after VACUUM in the same batch, so the callback receives the size of the
// rebuilt file.
constexpr const char* VacuumText = "VACUUM; PRAGMA page_count;";

// Indexed by Statement, so the order must match that enum. The selects that ReadRow serves begin
// with DATA, VERSION, CRC; the full scan therefore has KEY last, as column 3. The key scan has CRC
// before VERSION.
constexpr const char* StatementTexts[] = {
    "PRAGMA page_count;",
    "PRAGMA freelist_count;",
    "INSERT OR REPLACE INTO cache(KEY,DATA,VERSION,CRC) VALUES(?,?,?,?);",
    "INSERT OR REPLACE INTO cache_index(KEY,DATA,VERSION,CRC) VALUES(1,?,?,?)",
    "SELECT DATA,VERSION,CRC FROM cache WHERE KEY = ?",
    "SELECT DATA,VERSION,CRC FROM cache_index WHERE KEY = 1",
    "SELECT DATA,VERSION,CRC,KEY FROM cache",
    "SELECT KEY, CRC, VERSION FROM cache",
    "DELETE FROM cache WHERE KEY = ?",
    "DELETE FROM cache_index WHERE KEY = 1",
    "BEGIN",
    "END",
};

// Reads the page figures by column name from the settings batch's rows.
int ReadPageFigures(void* context, int columns, char** values, char** names) {
    auto* figures = static_cast<std::int32_t*>(context);
    for (int i = 0; i < columns; ++i) {
        if (values[i] == nullptr || names[i] == nullptr) continue;
        const std::int32_t value = std::atoi(values[i]);
        if (std::strcmp(names[i], "page_size") == 0) figures[0] = value;
        if (std::strcmp(names[i], "page_count") == 0) figures[1] = value;
        if (std::strcmp(names[i], "freelist_count") == 0) figures[2] = value;
    }
    // Any other value would make sqlite3_exec abort the rest of the batch.
    return 0;
}

// Copies the blob out, because SQLite's pointer ends with the next step or reset: call this before
// the reset. A blob of length zero comes back as a null pointer and gives empty data.
void ReadRow(sqlite3_stmt* statement, SqlArchiveDb::Row& row) {
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, 0));
    const int bytes = sqlite3_column_bytes(statement, 0);
    row.data.assign(blob, blob + (blob == nullptr || bytes < 0 ? 0 : bytes));
    row.version = sqlite3_column_int(statement, 1);
    row.crc = sqlite3_column_int(statement, 2);
}

int BindBlob(sqlite3_stmt* statement, int index, std::span<const std::uint8_t> data) {
    // SQLITE_STATIC: the caller keeps the bytes until the step has run.
    static const std::uint8_t empty = 0;
    // A null pointer would bind SQL NULL instead of an empty blob, so empty data gets the address
    // of a real byte with length 0.
    return sqlite3_bind_blob64(statement, index, data.empty() ? &empty : data.data(), data.size(),
                               SQLITE_STATIC);
}

}  // namespace

SqlArchiveDb::~SqlArchiveDb() {
    close();
}

std::string SqlArchiveDb::fileName(std::int32_t archive, Kind kind) {
    char name[64];
    std::snprintf(name, sizeof name, FileFormat, kind == ReadOnly ? CorePrefix : "", archive);
    return name;
}

// The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX, 779, gives 779 &
// 0xFF = 11, SQLITE_CORRUPT. Without the mask the detailed forms would slip through.
bool SqlArchiveDb::isRecreateCode(int code) {
    switch (code & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_SCHEMA:
        case SQLITE_NOLFS:
        case SQLITE_FORMAT:
        case SQLITE_NOTADB:
            return true;
        default:
            return false;
    }
}

bool SqlArchiveDb::isBusyCode(int code) {
    return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED;
}

// kind must be set before open(), which takes its flags and file checks from it. store may be
// null: the connection is then guarded without a stop flag, and the notices to the store are left
// out.
void SqlArchiveDb::configure(DornSqlCache* store, std::int32_t archive, Kind kind) {
    m_store = store;
    m_archive = archive;
    m_kind = kind;
}

// Raises the flag and does not lower it: a good result after a bad one leaves the request for a
// new file standing.
void SqlArchiveDb::noteResult(int code) {
    if (isRecreateCode(code)) m_recreate.store(true);
}

void SqlArchiveDb::setPageFigures(std::int32_t pageSize, std::int32_t pageCount,
                                  std::int32_t freelistCount) {
    m_pageSize.store(pageSize);
    m_pageCount.store(pageCount);
    m_freelistCount.store(freelistCount);
}

// Writes the application id and user version into a new file, but merely queries them in an old
// one. The callback skips those rows, as their column names match none of its three. True when the
// page count differs from the one known before.
bool SqlArchiveDb::runSettings(bool newFile) {
    char tail[160];
    if (newFile) {
        std::snprintf(tail, sizeof tail, "%s=%u;%s=%u;", "PRAGMA application_id", DatabaseMagic,
                      "PRAGMA user_version", UserVersion);
    } else {
        std::snprintf(tail, sizeof tail, "%s;%s;", "PRAGMA application_id", "PRAGMA user_version");
    }
    const std::string batch = std::string(Settings) + tail;
    std::int32_t figures[3] = {m_pageSize.load(), m_pageCount.load(), m_freelistCount.load()};
    const std::int32_t pagesBefore = figures[1];
    // The batch's own result is not checked: the figures it read are kept.
    const SqliteBound bound(StatementMilliseconds);
    static_cast<void>(
        sqlite3_exec(m_connection.load(), batch.c_str(), &ReadPageFigures, figures, nullptr));
    setPageFigures(figures[0], figures[1], figures[2]);
    return figures[1] != pagesBefore;
}

namespace {

bool isRegularFile(const FilePath& path) {
    File file;
    file.SetPath(path);
    FileError error;
    return file.OpenRegular(FileOpenRead, std::numeric_limits<std::uint64_t>::max(), error);
}

}  // namespace

bool SqlArchiveDb::open() {
    if (isOpen()) return true;
    if (!initSqlite()) {
        m_lastOpenCode = SQLITE_MISUSE;
        return false;
    }
    // SQLite's side files get the database's rule: in a writable one's they
    // make room, and the database, which lost what they held, is made anew;
    // a read-only one's are left alone. Logged once until an open succeeds.
    const SideFileLog log = m_retryDelay == 0 ? SideFileLog::Logged : SideFileLog::Quiet;
    if (!sqliteSideFilesUsable(
            std::string(m_path.View()),
            m_kind == ReadOnly ? IrregularSideFile::Refuse : IrregularSideFile::SetAside, log)) {
        m_lastOpenCode = SQLITE_CANTOPEN;
        if (m_kind != ReadOnly) m_recreate.store(true);
        return false;
    }
    // Asked before the open below, which creates a missing file: afterwards a new file could not
    // be told from an old one, and runSettings would not write its ids.
    const bool existed = m_path.IsFile();
    // SQLite would wait for ever reading a FIFO: only a regular file is
    // opened, and what else stands in a writable one's place makes room.
    if (m_kind == ReadOnly ? !isRegularFile(m_path) : !PrepareUserDatabase(m_path)) {
        m_lastOpenCode = SQLITE_CANTOPEN;
        return false;
    }
    const int flags =
        m_kind == ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* connection = nullptr;
    int code = sqlite3_open_v2(m_path.CStr(), &connection, flags, nullptr);
    SqliteSchemaCheck schema;
    if (code == SQLITE_OK) {
        // Stored before the checks because runSettings takes the connection from m_connection; the
        // failure path sets it back to null.
        m_connection.store(connection);
        // The store's stop ends whatever statement runs.
        guardSqliteConnection(connection, m_store != nullptr ? &m_store->m_stopping : nullptr);
        schema = checkSqliteSchema(connection, Tables);
        // A foreign schema is given the code of a file that is no database, so it takes the same
        // path as damage.
        code = schema.foreign ? SQLITE_NOTADB : schema.code;
        if (code == SQLITE_OK) {
            const SqliteBound bound(StatementMilliseconds);
            code = sqlite3_exec(connection, Schema, nullptr, nullptr, nullptr);
        }
        if (code == SQLITE_OK) {
            static_cast<void>(runSettings(!existed));
            // Makes refreshPageFigure start with the page count after each open.
            m_pragmaTurn = false;
            if (m_store != nullptr) m_store->onDatabaseOpened();
            m_lastOpenCode = SQLITE_OK;
            return true;
        }
    }
    // sqlite3_open_v2 can hand out a connection even when it fails, and that one must be closed
    // too.
    if (connection != nullptr) sqlite3_close(connection);
    m_connection.store(nullptr);
    m_lastOpenCode = code;
    // Once until an open succeeds: a read-only one is tried again later.
    if ((schema.foreign || isRecreateCode(code)) && m_retryDelay == 0) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "%s is damaged (%s): %s",
                                   m_path.CStr(),
                                   schema.foreign ? schema.why.c_str() : sqlite3_errstr(code),
                                   m_kind == ReadOnly ? "not used" : "made anew");
    }
    // A plain SQLITE_ERROR asks for a new file here, but not in noteResult, where a single
    // statement may have failed. A busy code raises nothing, so the same file can be tried again.
    if ((code & 0xFF) == SQLITE_ERROR || isRecreateCode(code)) m_recreate.store(true);
    return false;
}

void SqlArchiveDb::finalizeAll() {
    for (sqlite3_stmt*& statement : m_statements) {
        if (statement != nullptr) sqlite3_finalize(statement);
        statement = nullptr;
    }
}

// Waits, without a time limit, until m_owner is 0 or the calling thread, so that no statement is
// finalized under another thread's step. The main thread pumps its messages meanwhile. True when
// nothing was open.
bool SqlArchiveDb::close() {
    const std::uint64_t self = CurrentThreadId();
    for (;;) {
        const std::uint64_t owner = m_owner.load();
        if (owner == 0 || owner == self) break;
        if (IsMainThread()) {
            SleepPumpingMessages(1);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    sqlite3* connection = m_connection.load();
    // Cleared even without a connection; otherwise ensureOpen would call close() again each time.
    m_closed.store(false);
    if (connection == nullptr) return true;
    // Must come before sqlite3_close, which refuses with SQLITE_BUSY while a prepared statement is
    // left.
    finalizeAll();
    const bool closed = sqlite3_close(connection) == SQLITE_OK;
    m_connection.store(nullptr);
    m_inTransaction.store(false);
    if (m_store != nullptr) m_store->onDatabaseClosed();
    return closed;
}

// Prepares the statement at first use and hands out the same one from then on. Null when the
// database is closed or the preparation failed; the callers turn that into SQLITE_MISUSE or the
// connection's last error.
sqlite3_stmt* SqlArchiveDb::statement(Statement which) {
    sqlite3_stmt*& slot = m_statements[which];
    if (slot == nullptr && isOpen()) {
        // A preparation may read the schema again.
        const SqliteBound bound(StatementMilliseconds);
        const int code =
            sqlite3_prepare_v2(m_connection.load(), StatementTexts[which], -1, &slot, nullptr);
        if (code != SQLITE_OK) {
            noteResult(code);
            slot = nullptr;
        }
    }
    // Every user resets after its step and binds all of its parameters (a
    // blob's binding is cleared once stepped): only a statement left
    // mid-step needs a reset here.
    if (slot != nullptr && sqlite3_stmt_busy(slot) != 0) sqlite3_reset(slot);
    return slot;
}

// The bound is made anew for each step, so a scan is measured row by row and not as a whole.
int SqlArchiveDb::step(sqlite3_stmt* s) {
    const SqliteBound bound(StatementMilliseconds);
    return sqlite3_step(s);
}

// For statements without parameters. SQLITE_DONE is success; the result of the reset is dropped
// because the step has already given the error.
int SqlArchiveDb::runSimple(Statement which) {
    sqlite3_stmt* s = statement(which);
    if (s == nullptr) return isOpen() ? sqlite3_errcode(m_connection.load()) : SQLITE_MISUSE;
    const int code = step(s);
    sqlite3_reset(s);
    noteResult(code);
    return code;
}

// Replaces the row if the group is already stored. A read-only database answers SQLITE_DONE
// without writing, so callers see the same code as after a successful insert.
int SqlArchiveDb::insertGroup(std::int32_t group, std::span<const std::uint8_t> data,
                              std::int32_t version, std::int32_t crc) {
    if (isReadOnly()) return SQLITE_DONE;
    sqlite3_stmt* s = statement(InsertGroup);
    if (s == nullptr) return isOpen() ? sqlite3_errcode(m_connection.load()) : SQLITE_MISUSE;
    sqlite3_bind_int(s, 1, group);
    BindBlob(s, 2, data);
    sqlite3_bind_int(s, 3, version);
    sqlite3_bind_int(s, 4, crc);
    const int code = step(s);
    sqlite3_reset(s);
    // The blob was bound without a copy; clearing keeps the statement from holding a pointer to
    // bytes the caller may free after the return.
    sqlite3_clear_bindings(s);
    noteResult(code);
    return code;
}

// The key is fixed to 1 in the statement text, so the parameters start with the data and a new
// index replaces the old one.
int SqlArchiveDb::insertIndex(std::span<const std::uint8_t> data, std::int32_t version,
                              std::int32_t crc) {
    if (isReadOnly()) return SQLITE_DONE;
    sqlite3_stmt* s = statement(InsertIndex);
    if (s == nullptr) return isOpen() ? sqlite3_errcode(m_connection.load()) : SQLITE_MISUSE;
    BindBlob(s, 1, data);
    sqlite3_bind_int(s, 2, version);
    sqlite3_bind_int(s, 3, crc);
    const int code = step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    noteResult(code);
    return code;
}

// SQLITE_ROW when the group was found, SQLITE_DONE when it is not stored; row is left untouched
// unless a row came back.
int SqlArchiveDb::selectGroup(std::int32_t group, Row& row) {
    sqlite3_stmt* s = statement(SelectGroup);
    if (s == nullptr) return isOpen() ? sqlite3_errcode(m_connection.load()) : SQLITE_MISUSE;
    sqlite3_bind_int(s, 1, group);
    const int code = step(s);
    if (code == SQLITE_ROW) ReadRow(s, row);
    sqlite3_reset(s);
    noteResult(code);
    return code;
}

int SqlArchiveDb::selectIndex(Row& row) {
    sqlite3_stmt* s = statement(SelectIndex);
    if (s == nullptr) return isOpen() ? sqlite3_errcode(m_connection.load()) : SQLITE_MISUSE;
    const int code = step(s);
    if (code == SQLITE_ROW) ReadRow(s, row);
    sqlite3_reset(s);
    noteResult(code);
    return code;
}

// The Row is reused from one visit to the next, so a visitor must copy what it wants to keep. It
// must not start the same scan on this object: both would share one statement, and the inner call
// would reset the outer walk.
int SqlArchiveDb::scanGroups(const std::function<bool(std::int32_t, const Row&)>& visit) {
    sqlite3_stmt* s = statement(ScanGroups);
    if (s == nullptr) return isOpen() ? sqlite3_errcode(m_connection.load()) : SQLITE_MISUSE;
    Row row;
    int code = SQLITE_DONE;
    while ((code = step(s)) == SQLITE_ROW) {
        ReadRow(s, row);
        if (!visit(sqlite3_column_int(s, 3), row)) {
            // A visitor that stops early gives the same code as a scan that reached the end.
            code = SQLITE_DONE;
            break;
        }
    }
    sqlite3_reset(s);
    noteResult(code);
    return code;
}

// Walks the groups without reading their data. visit receives group, CRC and version, whereas
// insertGroup takes the version before the CRC.
int SqlArchiveDb::scanKeys(
    const std::function<bool(std::int32_t, std::int32_t, std::int32_t)>& visit) {
    sqlite3_stmt* s = statement(ScanKeys);
    if (s == nullptr) return isOpen() ? sqlite3_errcode(m_connection.load()) : SQLITE_MISUSE;
    int code = SQLITE_DONE;
    while ((code = step(s)) == SQLITE_ROW) {
        if (!visit(sqlite3_column_int(s, 0), sqlite3_column_int(s, 1), sqlite3_column_int(s, 2))) {
            code = SQLITE_DONE;
            break;
        }
    }
    sqlite3_reset(s);
    noteResult(code);
    return code;
}

// Deleting a group that is not stored is SQLITE_DONE as well.
int SqlArchiveDb::deleteGroup(std::int32_t group) {
    if (isReadOnly()) return SQLITE_DONE;
    sqlite3_stmt* s = statement(DeleteGroup);
    if (s == nullptr) return isOpen() ? sqlite3_errcode(m_connection.load()) : SQLITE_MISUSE;
    sqlite3_bind_int(s, 1, group);
    const int code = step(s);
    sqlite3_reset(s);
    noteResult(code);
    return code;
}

int SqlArchiveDb::deleteIndex() {
    if (isReadOnly()) return SQLITE_DONE;
    return runSimple(DeleteIndex);
}

int SqlArchiveDb::begin() {
    const int code = runSimple(Begin);
    // Set on success alone: after a failed BEGIN there is no new transaction for end() to finish.
    if (code == SQLITE_DONE) m_inTransaction.store(true);
    return code;
}

int SqlArchiveDb::end() {
    const int code = runSimple(End);
    if (isBusyCode(code)) return code;  // the same END is tried again
    // Any other failure ends the transaction too: left open, every later
    // job of the archive would wait for an END that never comes.
    sqlite3* const connection = m_connection.load();
    // An autocommit of 0 means that a transaction is still open. SQLite may have ended it by
    // itself after the error, and then there is nothing to roll back.
    if (code != SQLITE_DONE && connection != nullptr && sqlite3_get_autocommit(connection) == 0) {
        const SqliteBound bound(StatementMilliseconds);
        static_cast<void>(sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr));
    }
    m_inTransaction.store(false);
    return code;
}

// Asks for one figure per call, in turn: page count, freelist count, page count and so on. The
// turn moves on even if the query fails.
int SqlArchiveDb::refreshPageFigure() {
    const Statement which = m_pragmaTurn ? FreelistCount : PageCount;
    m_pragmaTurn = !m_pragmaTurn;
    sqlite3_stmt* s = statement(which);
    if (s == nullptr) return isOpen() ? sqlite3_errcode(m_connection.load()) : SQLITE_MISUSE;
    const int code = step(s);
    if (code == SQLITE_ROW) {
        const std::int32_t value = sqlite3_column_int(s, 0);
        if (which == PageCount) {
            // The page count decides the file's size, so the store hears of a change in it; the
            // freelist count tells of unused pages inside the file and is just kept.
            if (value != m_pageCount.load() && m_store != nullptr) m_store->markSizesDirty();
            m_pageCount.store(value);
        } else {
            m_freelistCount.store(value);
        }
    }
    sqlite3_reset(s);
    noteResult(code);
    return code == SQLITE_ROW ? SQLITE_DONE : code;
}

// Must run outside a transaction, where SQLite refuses VACUUM. Success is SQLITE_OK, not
// SQLITE_DONE, as this goes through sqlite3_exec; on failure the old figures stay.
int SqlArchiveDb::vacuum() {
    if (!isOpen()) return SQLITE_MISUSE;
    std::int32_t figures[3] = {m_pageSize.load(), m_pageCount.load(), m_freelistCount.load()};
    const SqliteBound bound(VacuumMilliseconds);
    const int code =
        sqlite3_exec(m_connection.load(), VacuumText, &ReadPageFigures, figures, nullptr);
    noteResult(code);
    // A rebuilt file has no free pages, so 0 is stored without another query.
    if (code == SQLITE_OK) setPageFigures(figures[0], figures[1], 0);
    return code;
}

// With a store, the store decides. Without one, a close asked for through m_closed is carried out
// first, and the file is then opened afresh.
bool SqlArchiveDb::ensureOpen() {
    if (m_store != nullptr) return m_store->ensureOpen(*this);
    if (m_closed.load()) close();
    return isOpen() || open();
}

}  // namespace mrth::tarnwick
