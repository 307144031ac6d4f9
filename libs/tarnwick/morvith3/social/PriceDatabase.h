#pragma once
// The local trading-post price table: "pricedigest.sql" in the product's
// data folder, shared by every account, filled from a CSV price list that
// is downloaded from the configured address and refreshed every few hours.
// A price query starts the download when the refresh time has passed; a
// later query hands the finished download to an import on the worker pool,
// and a query after that takes the import's outcome. Queries never fail
// loudly: every problem answers status 0 or 1. Every value goes to SQLite
// as a bound 64-bit parameter.
//
// Logic thread only; the download and the import run on the worker pool.
// The logic thread reads or destroys the download only once it has
// finished, and the import's outcome only once its task has ended. While
// an import runs, queries go on over the same connection (SQLite's
// serialised mode): the import's own statements (0, 2, 4 and 5) are its
// alone, and the logic thread uses only the price read (3).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "web/RetryWait.h"

struct sqlite3;
struct sqlite3_stmt;

namespace mrth::tarnwick {

class HttpRequest;

class PriceDatabase {
public:
    static constexpr const char* FileName = "pricedigest.sql";
    static constexpr std::int64_t FormatVersion = 1;
    // An import is current for 4 hours; the next download may start after
    // 3 hours 40 minutes.
    static constexpr std::int64_t ExpirySeconds = 14400;
    static constexpr std::int64_t RefreshSeconds = 13200;
    // After a failed attempt the next may start this much later, the wait
    // doubling with each failure in a row up to RefreshSeconds: scripts ask
    // per item, several times a frame, and a failing server must not get
    // a download per query.
    static constexpr std::int64_t RetrySeconds = 120;
    static constexpr std::int32_t FirstItem = 1;
    static constexpr std::int32_t LastItem = 0xFFFE;
    // The bounds of a statement on the logic thread (a price read takes
    // microseconds), and of a whole import on the worker pool (a 5,000-line
    // list takes some milliseconds); an import is also stopped by its cancel.
    static constexpr std::uint64_t StatementMilliseconds = 1000;
    static constexpr std::uint64_t ImportMilliseconds = 60000;

    enum class PriceStatus : std::int32_t {
        Unavailable = 0,  // no database, no address, or no price for the item
        NotCurrent = 1,   // no import yet, or the last one is older than 4 hours
        Found = 2,
    };
    struct Price {
        PriceStatus status = PriceStatus::Unavailable;
        // -1 unless found; a stored price beyond 32 bits is clamped.
        std::int32_t price = -1;
    };

    // Wall-clock seconds since the epoch.
    using WallClock = std::function<std::int64_t()>;
    static std::int64_t systemWallClock();

    // Null unless address is not empty and SQLite is usable; else the
    // object, opened at path (":memory:" for one in memory). It stays when
    // opening fails, and then answers unavailable.
    static std::unique_ptr<PriceDatabase> create(std::string address, std::string path,
                                                 WallClock wallClock = &systemWallClock);
    // Closes and destroys the object, and with it a running download.
    static void shutdown(std::unique_ptr<PriceDatabase>& database);
    // Unavailable without a database object.
    static Price lookupPrice(PriceDatabase* database, std::int32_t item);

    ~PriceDatabase();
    PriceDatabase(const PriceDatabase&) = delete;
    PriceDatabase& operator=(const PriceDatabase&) = delete;

    // Opens (creating) the file, migrates an older format (its prices
    // dropped) and reads the last import time. A file that is no database,
    // is damaged, or holds anything but the two tables (a view or a trigger
    // of its own) is moved aside with its side files to path + ".damaged-N"
    // and made anew (logged). False, with nothing open, when the file cannot
    // be opened, read or written.
    bool open();
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const std::string& path() const { return m_path; }
    const std::string& address() const { return m_address; }

    // Takes a finished import, hands a finished download to an import,
    // starts a new download when the refresh time has passed, and tells
    // whether the prices are current.
    PriceStatus refresh();
    // refresh(), then, when current, the item's stored price (unavailable
    // when it has none).
    Price getPrice(std::int32_t item);
    // A CSV body: a header line, then "item,price" lines, the last ended
    // by a line feed. Lines with an item from 1 to 65534 and a price above
    // 0 are stored in one transaction, others skipped. False when the body
    // is incomplete or the transaction cannot be made. On the calling
    // thread; false while an import of a download runs.
    bool importCsv(std::string_view body);

    // Wall-clock seconds; 0 when no import is valid.
    std::int64_t importTime() const { return m_importTime; }
    std::int64_t expiryTime() const { return m_expiryTime; }
    std::int64_t refreshTime() const { return m_refreshTime; }
    // A download is running, or has finished and waits for the next query.
    bool hasDownload() const { return m_download != nullptr; }
    // An import is running, or has ended and waits for the next query.
    bool hasImport() const { return m_import != nullptr; }
    // Wait for a running download or import to end (tests and tools).
    void waitForDownload() const;
    void waitForImport() const;
    // The thread the last import of a download ran on (tests).
    std::thread::id lastImportThread() const { return m_lastImportThread; }

private:
    static constexpr std::size_t StatementCount = 6;
    struct Statement {
        std::int32_t parameterCount = 0;
        const char* sql = nullptr;
        sqlite3_stmt* statement = nullptr;
        std::int64_t lastResult = -1;
        bool gaveRow = false;
        bool stopped = false;  // by a bound, at its last run
    };

    PriceDatabase(std::string address, std::string path, WallClock wallClock);
    enum class Opening { Opened, Damaged, Failed };
    // One attempt; why says what was damaged.
    Opening openOnce(std::string& why);
    bool prepare(std::size_t index);
    // Binds the values the statement takes, steps it (column 0 of a row is
    // its last result) and resets it; true when it ran to its end.
    bool run(std::size_t index, std::int64_t first, std::int64_t second);
    // The statement's last result for the key; -1 when it gave no row.
    std::int64_t query(std::size_t index, std::int64_t key);
    bool exec(const char* sql);

    struct ImportOutcome {
        bool complete = false;  // the transaction was made
        std::int64_t stored = 0;
        bool overran = false;  // stopped by ImportMilliseconds
    };
    // One import, run on the worker pool; its outputs are read once the task
    // has ended.
    struct ImportJob {
        std::vector<std::uint8_t> body;
        std::size_t length = 0;  // of the body, without the trailing zero bytes
        std::int64_t now = 0;
        std::atomic<bool> cancelled{false};
        bool ran = false;
        ImportOutcome outcome;
        std::thread::id thread;
        std::future<void> task;
    };
    // The body's lines in one transaction, and the import time when any was
    // stored: the import's own statements only, so any thread may run it
    // while the logic thread reads prices. A raised cancel, or the import
    // outrunning ImportMilliseconds, stops the statement running and rolls
    // back.
    ImportOutcome importLines(std::string_view body, std::int64_t now,
                              const std::atomic<bool>* cancelled);
    // The times after an import that began at now.
    void applyImport(const ImportOutcome& outcome, std::int64_t now);
    void finishDownload();
    void finishImport();
    // Cancels a running import and waits for its task.
    void stopImport();
    // A download or import that stored nothing: the next may start after
    // the current retry wait, which then doubles.
    void noteFailedAttempt(std::int64_t now);

    std::string m_address;
    std::string m_path;
    WallClock m_wallClock;
    std::unique_ptr<HttpRequest> m_download;
    std::unique_ptr<ImportJob> m_import;
    std::thread::id m_lastImportThread;
    std::int64_t m_importTime = 0;
    std::int64_t m_expiryTime = 0;
    std::int64_t m_refreshTime = 0;
    RetryWait m_retryWait{RetrySeconds, RefreshSeconds};
    sqlite3* m_db = nullptr;
    std::array<Statement, StatementCount> m_statements;
};

}  // namespace mrth::tarnwick
