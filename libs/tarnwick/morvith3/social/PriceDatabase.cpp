/*
 * Keeps a local SQLite table of item prices and renews it from a CSV list fetched over HTTP.
 * Reading a price drives the cycle: getPrice() calls refresh(), which collects a finished import
 * or download, starts a new download when one is due and says whether the stored prices are
 * current. The list is written in one transaction on the worker pool, over the same connection,
 * and its outcome is applied later by the thread that calls refresh(). The import uses the
 * prepared statements, so close() stops it before it finalizes them.
 */
#include "tarnwick/morvith3/social/PriceDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "core/LogManager.h"
#include "core/TPSingleton.h"
#include "platform/os/OsLocalTime.h"
#include "platform/FilePath.h"
#include "platform/UserFiles.h"
#include "tarnwick/morvith3/cache/SqliteGuard.h"
#include "tarnwick/morvith3/cache/SqliteSchema.h"
#include "tarnwick/morvith3/cache/SqliteSetup.h"
#include "tarnwick/morvith3/social/DecimalScan.h"
#include "web/HttpRequest.h"

namespace mrth::tarnwick {

namespace {

// Statement indexes by what they do.
enum : std::size_t {
    WriteMetaSql = 0,
    ReadMetaSql = 1,
    WritePriceSql = 2,
    ReadPriceSql = 3,
    BeginSql = 4,
    EndSql = 5,
};

// The two rows of the meta table: the format version of the stored prices, and the time of their
// import in wall clock seconds.
constexpr std::int64_t VersionKey = 0;
constexpr std::int64_t ImportTimeKey = 1;

constexpr const char* MetaTableSql =
    "CREATE TABLE IF NOT EXISTS meta(KEY INTEGER PRIMARY KEY, DATA INTEGER)";
constexpr const char* PriceTableSql =
    "CREATE TABLE IF NOT EXISTS curPrice(KEY INTEGER PRIMARY KEY, PRICE INTEGER)";
constexpr const char* DropPricesSql = "DROP TABLE IF EXISTS curPrice";
constexpr SqliteTable Tables[] = {{"meta", MetaTableSql}, {"curPrice", PriceTableSql}};

constexpr std::string_view CsvTypes[] = {"text/csv", "text/comma-separated-values"};

// How often an import looks at its cancel flag, in lines.
constexpr std::size_t CancelCheckLines = 4096;

// "%d,%I64d" as scanf reads it, with both numbers range-checked.
bool readPriceLine(std::string_view line, std::int32_t& item, std::int64_t& price) {
    // The scans run in the order of the line, each going on where the last one stopped:
    // "4151,1200" gives item 4151 and price 1200. Text after the price is not looked at.
    return scanDecimal(line, item) && scanComma(line) && scanDecimal(line, price);
}

}  // namespace

std::int64_t PriceDatabase::systemWallClock() {
    return os::WallClockSeconds();
}

PriceDatabase::PriceDatabase(std::string address, std::string path, WallClock wallClock)
    : m_address(std::move(address)), m_path(std::move(path)), m_wallClock(std::move(wallClock)) {
    // The leading number is the count of placeholders in the SQL; run() binds that many values, so
    // the two must agree.
    m_statements[WriteMetaSql] = {2, "INSERT OR REPLACE INTO meta(KEY, DATA) VALUES(?, ?)"};
    m_statements[ReadMetaSql] = {1, "SELECT DATA from meta where KEY = ?"};
    m_statements[WritePriceSql] = {2, "INSERT OR REPLACE INTO curPrice(KEY,PRICE) VALUES(?,?)"};
    m_statements[ReadPriceSql] = {1, "SELECT PRICE from curPrice where KEY = ?"};
    m_statements[BeginSql] = {0, "BEGIN"};
    // END is SQLite's other word for COMMIT.
    m_statements[EndSql] = {0, "END"};
}

PriceDatabase::~PriceDatabase() {
    close();
}

std::unique_ptr<PriceDatabase> PriceDatabase::create(std::string address, std::string path,
                                                     WallClock wallClock) {
    // A database that fails to open is still returned. Its connection is null, so refresh()
    // answers Unavailable, whereas a null pointer from here means there is no address or SQLite
    // did not start.
    if (address.empty() || !initSqlite()) return nullptr;
    std::unique_ptr<PriceDatabase> database(
        new PriceDatabase(std::move(address), std::move(path), std::move(wallClock)));
    (void)database->open();
    return database;
}

void PriceDatabase::shutdown(std::unique_ptr<PriceDatabase>& database) {
    if (database) database->close();
    database.reset();
}

PriceDatabase::Price PriceDatabase::lookupPrice(PriceDatabase* database, std::int32_t item) {
    return database != nullptr ? database->getPrice(item) : Price{};
}

bool PriceDatabase::open() {
    close();
    const bool inMemory = m_path == SqliteInMemoryPath;
    // Made here when missing, so that it is private to the user, and only
    // ever a regular file: SQLite would wait for ever on a FIFO. Its side
    // files are SQLite's to make: anything else there leaves the table to
    // the caller's copy in memory.
    if (!inMemory && (!PrepareUserDatabase(FilePath(m_path.c_str())) ||
                      !sqliteSideFilesUsable(m_path, IrregularSideFile::Refuse))) {
        return false;
    }
    std::string why;
    const Opening opening = openOnce(why);
    // Only damage leads to a second try. A locked or full disk ends here, with the file left as it
    // is.
    if (opening != Opening::Damaged) return opening == Opening::Opened;
    if (inMemory) return false;
    // Damaged for good: kept for the user, and the prices go on in a new file.
    if (!setAsideDamagedDatabase(m_path, why)) return false;
    // One retry only: if the new file cannot be opened either, the database stays closed.
    return PrepareUserDatabase(FilePath(m_path.c_str())) && openOnce(why) == Opening::Opened;
}

PriceDatabase::Opening PriceDatabase::openOnce(std::string& why) {
    sqlite3* db = nullptr;
    // Serialised: an import on the worker pool shares the connection.
    if (sqlite3_open_v2(m_path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite may hand out a connection even when opening fails, and that one must be closed
        // too; closing null does nothing.
        sqlite3_close(db);
        return Opening::Failed;
    }
    // Stored before the checks, so that close() releases the connection on each failure path
    // below.
    m_db = db;
    guardSqliteConnection(m_db);
    const SqliteSchemaCheck schema = checkSqliteSchema(m_db, Tables);
    if (schema.foreign || isDamagedDatabaseCode(schema.code)) {
        why = schema.foreign ? schema.why : sqlite3_errstr(schema.code);
        close();
        return Opening::Damaged;
    }
    // A failure from here on is damage when SQLite says so (pages found
    // wrong later), else the file's or the disk's state (locked, full).
    const auto failed = [this, &why] {
        // Read before close(), which drops the connection that holds the code.
        const int code = sqlite3_errcode(m_db);
        close();
        if (!isDamagedDatabaseCode(code)) return Opening::Failed;
        why = sqlite3_errstr(code);
        return Opening::Damaged;
    };
    // The version is in the meta table, so that table and its read statement come first. The price
    // statements can be prepared only once curPrice exists.
    if (schema.code != SQLITE_OK || !exec(MetaTableSql) || !prepare(ReadMetaSql)) return failed();
    // Another format's prices cannot be read as this one's.
    const bool dropped = query(ReadMetaSql, VersionKey) != FormatVersion;
    if (dropped) (void)exec(DropPricesSql);
    if (!exec(PriceTableSql)) return failed();
    for (std::size_t i = 0; i < StatementCount; ++i) {
        if (!prepare(i)) return failed();
    }
    // Written last: if an earlier step fails, the old version stays in the file and the next open
    // drops the prices again.
    if (dropped && !run(WriteMetaSql, VersionKey, FormatVersion)) return failed();
    const std::int64_t imported = query(ReadMetaSql, ImportTimeKey);
    const std::int64_t now = m_wallClock();
    // An import time in the future, as after the clock was set back, counts as no import;
    // otherwise its prices would stay current for too long. The zeros make a refresh due at once
    // and the stored prices not current.
    if (imported == -1 || imported > now || now - imported > ExpirySeconds) {
        m_importTime = 0;
        m_expiryTime = 0;
        m_refreshTime = 0;
    } else {
        m_importTime = imported;
        m_refreshTime = imported + RefreshSeconds;
        m_expiryTime = imported + ExpirySeconds;
    }
    return Opening::Opened;
}

void PriceDatabase::close() {
    // Must come first, because a running import steps the statements finalized below.
    stopImport();
    if (m_db == nullptr) return;
    for (Statement& statement : m_statements) {
        // sqlite3_close() refuses a connection that still has statements, so they go first.
        // Finalizing null does nothing, which covers an open that stopped halfway.
        sqlite3_finalize(statement.statement);
        statement.statement = nullptr;
    }
    sqlite3_close(m_db);
    m_db = nullptr;
}

bool PriceDatabase::prepare(std::size_t index) {
    Statement& statement = m_statements[index];
    // openOnce() prepares ReadMetaSql early, and its loop over all the statements then passes over
    // it here.
    if (statement.statement != nullptr) return true;
    // A preparation may read the schema again.
    const SqliteBound bound(StatementMilliseconds);
    return sqlite3_prepare_v3(m_db, statement.sql, -1, SQLITE_PREPARE_PERSISTENT,
                              &statement.statement, nullptr) == SQLITE_OK;
}

bool PriceDatabase::exec(const char* sql) {
    const SqliteBound bound(StatementMilliseconds);
    return m_db != nullptr && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool PriceDatabase::run(std::size_t index, std::int64_t first, std::int64_t second) {
    Statement& statement = m_statements[index];
    // Cleared before each run, so a failed one does not show the last run's value. As -1 also
    // stands for no row, gaveRow is what tells a missing row from a stored -1.
    statement.lastResult = -1;
    statement.gaveRow = false;
    statement.stopped = false;
    sqlite3_stmt* const stmt = statement.statement;
    if (m_db == nullptr || stmt == nullptr) return false;
    bool bound = true;
    if (statement.parameterCount >= 1) bound = sqlite3_bind_int64(stmt, 1, first) == SQLITE_OK;
    if (bound && statement.parameterCount >= 2)
        bound = sqlite3_bind_int64(stmt, 2, second) == SQLITE_OK;
    int result = SQLITE_ERROR;
    if (bound) {
        const SqliteBound limit(StatementMilliseconds);
        result = sqlite3_step(stmt);
        if (result == SQLITE_ROW) {
            statement.lastResult = sqlite3_column_int64(stmt, 0);
            statement.gaveRow = true;
            // The value is copied before this second step, which ends the row. A query by primary
            // key has one row at most, so the step reaches SQLITE_DONE.
            result = sqlite3_step(stmt);
        }
        statement.stopped = result == SQLITE_INTERRUPT;
    }
    // Done on failure as well: a statement that was stepped and not reset refuses new bindings and
    // can keep its read lock.
    sqlite3_reset(stmt);
    return bound && (result == SQLITE_DONE || result == SQLITE_OK);
}

std::int64_t PriceDatabase::query(std::size_t index, std::int64_t key) {
    (void)run(index, key, -1);
    return m_statements[index].lastResult;
}

// A finished import is collected before a finished download, and both before the due time is
// tested, since each may move that time. Prices past their refresh time still count as found until
// they expire, so a download under way does not hide them.
PriceDatabase::PriceStatus PriceDatabase::refresh() {
    if (m_db == nullptr || m_address.empty()) return PriceStatus::Unavailable;
    // A wait of zero seconds only polls, so the caller is not held up by an import that is still
    // running.
    if (m_import && m_import->task.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        finishImport();
    }
    if (m_download && m_download->Finished()) finishDownload();
    const std::int64_t now = m_wallClock();
    if (now > m_refreshTime && !m_download && !m_import) {
        m_download = std::make_unique<HttpRequest>();
        // Set before Get() starts the transfer, so the limit holds from its first byte.
        m_download->m_maxBodyBytes = HttpBodyLimits::PriceListBytes;
        m_download->Get(m_address);
    }
    return m_importTime > 0 && now < m_expiryTime ? PriceStatus::Found : PriceStatus::NotCurrent;
}

void PriceDatabase::finishDownload() {
    HttpRequest& download = *m_download;
    // The trailing zero bytes are not part of the list. The minimum keeps the unsigned subtraction
    // from wrapping: a body of 100 bytes with 3 zeros gives 97, and a count above the size gives
    // 0.
    const std::size_t length = download.m_body.size() -
                               std::min<std::size_t>(download.m_trailingZeroBytes,
                                                     download.m_body.size());
    const bool csv = std::find(std::begin(CsvTypes), std::end(CsvTypes),
                               download.m_contentType) != std::end(CsvTypes);
    // One byte could be no more than a line feed, so such a body counts as a failed download.
    if (download.CurrentState() != HttpRequest::Done || !csv || length <= 1) {
        noteFailedAttempt(m_wallClock());
        // While m_download is set, refresh() starts no other, so it is dropped on this path too.
        m_download.reset();
        return;
    }
    // Up to the whole list's worth of lines and writes: on the worker pool,
    // so the tick goes on. The job counts its own outcome.
    auto job = std::make_unique<ImportJob>();
    // The length was worked out above, because this move takes the bytes away from the request.
    job->body = std::move(download.m_body);
    job->length = length;
    job->now = m_wallClock();
    m_download.reset();
    // The task holds a plain pointer to the job, so the job must outlive it: finishImport() takes
    // it only once the task is ready, and stopImport() waits before freeing it.
    ImportJob* const running = job.get();
    m_import = std::move(job);
    m_import->task = TPSingleton::Instance().Enqueue(
        [this, running] {
            running->thread = std::this_thread::get_id();
            running->outcome =
                importLines({reinterpret_cast<const char*>(running->body.data()), running->length},
                            running->now, &running->cancelled);
            // Set last, and read only after the future is ready, so a true value means the outcome
            // is complete as well.
            running->ran = true;
        },
        "PriceImport");
}

void PriceDatabase::finishImport() {
    // Moving the job out empties m_import, which lets refresh() start the next download.
    const std::unique_ptr<ImportJob> job = std::move(m_import);
    if (!job->ran) {
        // The pool is stopping and never ran it.
        noteFailedAttempt(job->now);
        return;
    }
    m_lastImportThread = job->thread;
    applyImport(job->outcome, job->now);
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                               "PriceDatabase::finishImport, the price list gave %lld prices%s",
                               static_cast<long long>(job->outcome.stored),
                               job->outcome.overran  ? " (not stored: the import ran too long)"
                               : job->outcome.complete ? ""
                                                       : " (not stored: incomplete)");
}

void PriceDatabase::stopImport() {
    if (!m_import) return;
    // Raised before the wait, so that a long import ends early instead of holding up the close.
    // The wait itself cannot be left out, as the task still uses this object and the job.
    m_import->cancelled.store(true, std::memory_order_release);
    if (m_import->task.valid()) m_import->task.wait();
    m_import.reset();
}

void PriceDatabase::noteFailedAttempt(std::int64_t now) {
    m_refreshTime = m_retryWait.fail(now);
}

bool PriceDatabase::importCsv(std::string_view body) {
    const std::int64_t now = m_wallClock();
    if (m_import) return false;  // the statements are the running import's
    const ImportOutcome outcome = importLines(body, now, nullptr);
    applyImport(outcome, now);
    // True means that the list was read and committed. A list without a usable price also gives
    // true, although applyImport() counts it as a failed attempt.
    return outcome.complete;
}

PriceDatabase::ImportOutcome PriceDatabase::importLines(std::string_view body, std::int64_t now,
                                                        const std::atomic<bool>* cancelled) {
    ImportOutcome outcome;
    // Without its last line feed the body is cut short: none of it is used.
    if (body.empty() || body.back() != '\n') return outcome;
    const SqliteBound bound(ImportMilliseconds, cancelled);
    // A transaction left open would refuse every later BEGIN; a statement
    // stopped by a bound (the import's or its own) has rolled it back
    // already, and any after it would run on their own.
    const auto stop = [this, cancelled] {
        (void)exec("ROLLBACK");
        // A fresh outcome with nothing stored, since the prices written so far went with the
        // rollback.
        ImportOutcome stopped;
        // Stopped by a deadline, not by its cancel (shutdown).
        stopped.overran = (cancelled == nullptr || !cancelled->load(std::memory_order_acquire)) &&
                          (m_statements[BeginSql].stopped || m_statements[WritePriceSql].stopped ||
                           m_statements[EndSql].stopped);
        return stopped;
    };
    // When BEGIN fails without being stopped, no transaction is open and there is nothing to roll
    // back.
    if (!run(BeginSql, 0, 0)) return m_statements[BeginSql].stopped ? stop() : outcome;
    // The first line is a header.
    std::size_t start = body.find('\n') + 1;
    std::size_t lines = 0;
    while (start < body.size()) {
        if (cancelled != nullptr && ++lines % CancelCheckLines == 0 &&
            cancelled->load(std::memory_order_acquire)) {
            return stop();
        }
        // A line feed is found each time, because the body was checked to end with one. With
        // "item,price\n4151,1200\n" the first pass starts at 11 and ends at 20, and the next
        // start, 21, is the size and ends the loop.
        const std::size_t end = body.find('\n', start);
        std::int32_t item = 0;
        std::int64_t price = 0;
        // A line that cannot be read or is out of range is passed over; it does not fail the
        // import.
        if (readPriceLine(body.substr(start, end - start), item, price) && item >= FirstItem &&
            item <= LastItem && price > 0) {
            if (run(WritePriceSql, item, price)) {
                // Counts successful writes, so an item listed twice counts twice while its later
                // price replaces the earlier one.
                ++outcome.stored;
            } else if (m_statements[WritePriceSql].stopped) {
                return stop();
            }
        }
        start = end + 1;
    }
    if (!run(EndSql, 0, 0)) return stop();
    outcome.complete = true;
    // Written only after the prices are committed, so the stored time does not vouch for prices
    // that were rolled back. The result is ignored: the running client takes its times from
    // applyImport(), and only the next open reads this row.
    if (outcome.stored > 0) (void)run(WriteMetaSql, ImportTimeKey, now);
    return outcome;
}

void PriceDatabase::applyImport(const ImportOutcome& outcome, std::int64_t now) {
    // The times of the last good import stay as they are, so its prices remain usable until they
    // expire, and only the next attempt is put off.
    if (!outcome.complete || outcome.stored == 0) {
        noteFailedAttempt(now);
        return;
    }
    m_importTime = now;
    m_expiryTime = now + ExpirySeconds;
    m_refreshTime = now + RefreshSeconds;
    m_retryWait.succeed();
}

// May run while an import is under way: it uses only the price read statement, which the import
// leaves alone, so neither disturbs the other's results.
PriceDatabase::Price PriceDatabase::getPrice(std::int32_t item) {
    const PriceStatus status = refresh();
    if (status != PriceStatus::Found) return {status, -1};
    (void)run(ReadPriceSql, item, -1);
    const Statement& read = m_statements[ReadPriceSql];
    // The prices are current but this item has no row, so the answer is a default Price.
    if (!read.gaveRow) return {};
    // Prices are stored in 64 bits but answered in 32.
    const std::int64_t price = std::clamp<std::int64_t>(
        read.lastResult, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max());
    return {PriceStatus::Found, static_cast<std::int32_t>(price)};
}

// Only waits: the finished download is turned into an import by the next refresh().
void PriceDatabase::waitForDownload() const {
    if (m_download && m_download->m_task.valid()) m_download->m_task.wait();
}

// Likewise only waits; the outcome takes effect at the next refresh().
void PriceDatabase::waitForImport() const {
    if (m_import && m_import->task.valid()) m_import->task.wait();
}

}  // namespace mrth::tarnwick
