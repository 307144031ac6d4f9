#pragma once
// What a database file holds before anything of ours runs on it: each of
// its schema's entries must be one its owner makes. CREATE TABLE IF NOT
// EXISTS takes a view or a virtual table of the same name for the table,
// and a trigger runs its own statements inside ours: a file whose schema
// holds anything else is foreign, and its owner takes it as damaged.

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>

namespace mrth::tarnwick {

// One table its owner makes, by the statement that makes it
// ("CREATE TABLE IF NOT EXISTS name(...)", as it is run).
struct SqliteTable {
    const char* name;
    const char* createSql;
};

// The schema's entries read and judged. More entries than this are never
// read: tables, their automatic indexes and AUTOINCREMENT's sequence table
// of our databases come to 8 at most.
inline constexpr int MaxSchemaEntries = 32;
// The schema read at most: SQLite reads and parses the whole schema before
// its first statement, in virtual-machine steps the progress handler counts
// (SqliteProgressSteps a call, about eight an entry). A file of thousands of
// entries is refused within this many calls, some hundreds of entries in,
// before the rest is read; ours take no call at all.
inline constexpr std::uint32_t SchemaReadBudget = 4;
// And in time, on a slow disk.
inline constexpr std::uint64_t SchemaReadMilliseconds = 5000;

struct SqliteSchemaCheck {
    // SQLite's code when the schema could not be read (SQLITE_NOTADB for a
    // file that is no database, SQLITE_BUSY while another holds it locked,
    // SQLITE_INTERRUPT when the read was stopped); SQLITE_OK once read.
    int code = SQLITE_OK;
    // Read, or too large to read, and not what the owner makes.
    bool foreign = false;
    // What was wrong, for the owner's log line.
    std::string why;
};

// Reads the schema of the main database of db and tells whether every entry
// is one of tables (of exactly that shape; a missing one is fine, its owner
// makes it), an automatic index of one of them, or the sequence table of
// AUTOINCREMENT where one of them uses it. Bounded in steps and in time
// (above), and by the bounds the calling thread stands under. Runs the
// connection's first statement: call it before any other.
[[nodiscard]] SqliteSchemaCheck checkSqliteSchema(sqlite3* db, std::span<const SqliteTable> tables);

// Whether a failed schema read (or a statement's code) says the file is
// damaged for good: no database, or a database whose pages are wrong.
[[nodiscard]] bool isDamagedDatabaseCode(int code);

// Moves the database at path and its side files as they stand (a journal
// left with it must never be played into a new database; what is no regular
// file there must not stay for the new one) to the first free
// "<path>.damaged-N", N from 1 to MaxKeptDamagedCopies, and logs it with
// why the file is damaged; false (logged too) when nothing could be moved.
inline constexpr int MaxKeptDamagedCopies = 99;
[[nodiscard]] bool setAsideDamagedDatabase(const std::string& path, const std::string& why);

}  // namespace mrth::tarnwick
