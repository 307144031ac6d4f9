/*
 * Keeps loot counts per source and a list of ignore patterns in an SQLite database. open creates
 * missing tables and then prepares all statements once; a damaged file is set aside and replaced
 * by a new one. Queries bind and step a prepared statement, read its result and finish it, which
 * readies it for the next call. Loot rows refer to their source by name, so calls that take a
 * source id look the name up first. While no database is open, calls do nothing or return a
 * fallback.
 */
#include "tarnwick/morvith3/script/LootTrackerDb.h"

#include <sqlite3.h>

#include <string>

#include "platform/FilePath.h"
#include "platform/UserFiles.h"
#include "tarnwick/morvith3/cache/SqliteGuard.h"
#include "tarnwick/morvith3/cache/SqliteSchema.h"
#include "tarnwick/morvith3/cache/SqliteSetup.h"

namespace mrth::tarnwick {

namespace {

// The unique columns are more than a check: inserts in StatementSql name them in ON CONFLICT, and
// SQLite refuses to prepare such a statement without a matching constraint. The column order of
// loot matters too, because CopyLootSql fills lootTemp from SELECT *.
constexpr SqliteTable Tables[] = {
    {"source",
     "CREATE TABLE IF NOT EXISTS source(ID INTEGER PRIMARY KEY AUTOINCREMENT, sourceName STRING "
     "UNIQUE, count INTEGER)"},
    {"loot",
     "CREATE TABLE IF NOT EXISTS loot(objectId INTEGER, count INTEGER, sourceName STRING, "
     "UNIQUE(objectId, sourceName))"},
    {"ignoreLoot",
     "CREATE TABLE IF NOT EXISTS ignoreLoot(ID INTEGER PRIMARY KEY AUTOINCREMENT, pattern STRING "
     "UNIQUE)"},
    {"lootTemp",
     "CREATE TABLE IF NOT EXISTS lootTemp(ID INTEGER PRIMARY KEY AUTOINCREMENT, objectId INTEGER, "
     "count INTEGER, sourceName STRING)"},
};

// The order has to match the index constants below. CountSourcesSql skips sources whose count is
// 0, so a source just added by the first statement is not counted until the second has run for it.
constexpr const char* StatementSql[LootTrackerDb::StatementCount] = {
    "INSERT INTO source(sourceName, count) VALUES(?, 0) ON CONFLICT(sourceName) DO NOTHING",
    "UPDATE source SET count=count + 1 WHERE sourceName=?",
    "SELECT COUNT(0) FROM source WHERE count IS NOT 0",
    "SELECT count FROM source WHERE sourceName=?",
    "SELECT ID FROM source WHERE sourceName=?",
    "SELECT sourceName FROM source WHERE ID=?",
    "DELETE FROM loot WHERE sourceName=?",
    "DELETE FROM source WHERE sourceName=?",
    "INSERT INTO loot(objectId, count, sourceName) VALUES(?, ?, ?) ON CONFLICT(objectId, "
    "sourceName) DO UPDATE SET count = count + ?",
    "SELECT COUNT(DISTINCT objectId) FROM loot WHERE sourceName=?",
    "INSERT INTO lootTemp(objectId, count, sourceName) SELECT * FROM loot WHERE sourceName=? "
    "ORDER BY objectId",
    "SELECT * FROM lootTemp WHERE ID=?",
    "INSERT INTO ignoreLoot(pattern) VALUES(?) ON CONFLICT(pattern) DO NOTHING",
    "DELETE FROM ignoreLoot WHERE pattern=?",
    "DELETE FROM ignoreLoot WHERE id=?",
    "SELECT COUNT(DISTINCT pattern) FROM ignoreLoot",
    "SELECT pattern FROM ignoreLoot WHERE id=?",
    "DROP TABLE IF EXISTS ignoreLoot",
};

// Statement indexes by what they do.
enum : std::size_t {
    AddSourceSql = 0,
    CountSourceSql = 1,
    CountSourcesSql = 2,
    SourceCountSql = 3,
    SourceIdSql = 4,
    SourceNameSql = 5,
    DeleteLootSql = 6,
    DeleteSourceSql = 7,
    AddLootSql = 8,
    CountObjectsSql = 9,
    CopyLootSql = 10,
    TempRowSql = 11,
    AddPatternSql = 12,
    RemovePatternSql = 13,
    RemovePatternIdSql = 14,
    CountPatternsSql = 15,
    PatternSql = 16,
    DropPatternsSql = 17,
};

// Indexed by the value of NameStatement, so the order must follow that enum. Each statement here
// takes a single text parameter.
constexpr std::size_t NameStatementSql[] = {AddSourceSql,  CountSourceSql, DeleteSourceSql,
                                            DeleteLootSql, AddPatternSql,  RemovePatternSql};

constexpr const char* InMemory = SqliteInMemoryPath;

bool stepSucceeded(int result) {
    return result == SQLITE_OK || result == SQLITE_ROW || result == SQLITE_DONE;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the call, and the
// explicit length means it need not be 0-ended.
void bindText(sqlite3_stmt* stmt, int parameter, std::string_view text) {
    sqlite3_bind_text64(stmt, parameter, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

LootTrackerDb::~LootTrackerDb() {
    close();
}

// Closes any earlier database first, even when the new one then fails to open. Damage to a file
// leads to one retry on a fresh file, and a second failure of any kind returns false.
bool LootTrackerDb::open(const std::string& path) {
    close();
    if (!initSqlite()) return false;
    const bool inMemory = path == InMemory;
    // What SQLite keeps beside the file, standing there as no regular file,
    // is lost to it: the database counts as damaged.
    const bool sideFilesUsable = inMemory || sqliteSideFilesUsable(path, IrregularSideFile::Refuse);
    std::string why = "a side file is no regular file";
    const Opening opening = sideFilesUsable ? openOnce(path, why) : Opening::Damaged;
    if (opening != Opening::Damaged) return opening == Opening::Opened;
    if (inMemory) return false;
    // Damaged for good: kept for the user, and tracking goes on in a new file.
    if (!setAsideDamagedDatabase(path, why)) return false;
    return openOnce(path, why) == Opening::Opened;
}

LootTrackerDb::Opening LootTrackerDb::openOnce(const std::string& path, std::string& why) {
    // Made here when missing, so that it is private to the user (SQLite
    // would make it readable to everyone), and only ever a regular file.
    if (path != InMemory && !PrepareUserDatabase(FilePath(path.c_str()))) return Opening::Failed;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return Opening::Failed;
    }
    // Stored before the remaining steps so that close can release everything if one of them fails,
    // including a partly filled statement array.
    m_db = db;
    m_path = path;
    guardSqliteConnection(m_db);
    const SqliteSchemaCheck schema = checkSqliteSchema(m_db, Tables);
    int code = schema.code;
    if (schema.foreign) {
        why = schema.why;
        close();
        return Opening::Damaged;
    }
    // Tables come before statements because SQLite cannot prepare SQL that names a missing table.
    // code starts as the result of the schema check, so a failure there skips both loops and is
    // judged below.
    for (std::size_t i = 0; code == SQLITE_OK && i < std::size(Tables); ++i) {
        const SqliteBound bound(StatementMilliseconds);
        code = sqlite3_exec(m_db, Tables[i].createSql, nullptr, nullptr, nullptr);
    }
    for (std::size_t i = 0; code == SQLITE_OK && i < StatementCount; ++i) {
        const SqliteBound bound(StatementMilliseconds);
        code = sqlite3_prepare_v3(m_db, StatementSql[i], -1, SQLITE_PREPARE_PERSISTENT,
                                  &m_statements[i], nullptr);
    }
    if (code == SQLITE_OK) return Opening::Opened;
    close();
    // A file that is no database, or whose pages are wrong, can only fail
    // the same way again; anything else (locked, full) may pass later.
    if (!isDamagedDatabaseCode(code)) return Opening::Failed;
    why = sqlite3_errstr(code);
    return Opening::Damaged;
}

void LootTrackerDb::close() {
    if (m_db == nullptr) return;
    // Statements go first: sqlite3_close refuses with SQLITE_BUSY while any is left. Slots never
    // prepared are null, which sqlite3_finalize accepts.
    for (sqlite3_stmt*& stmt : m_statements) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    sqlite3_close(m_db);
    m_db = nullptr;
}

int LootTrackerDb::step(sqlite3_stmt* stmt) {
    const SqliteBound bound(StatementMilliseconds);
    return sqlite3_step(stmt);
}

bool LootTrackerDb::exec(const char* sql) {
    const SqliteBound bound(StatementMilliseconds);
    return m_db != nullptr && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3_stmt* LootTrackerDb::statement(std::size_t index) const {
    return m_db != nullptr ? m_statements[index] : nullptr;
}

// Has to follow each step of a prepared statement: one left on a row stays active, and DROP TABLE
// would then fail as locked. stmt must not be null.
void LootTrackerDb::finish(sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

// Leaves the statement on its row for the caller to read and then finish. With no database the
// result is SQLITE_MISUSE, which the readers below treat as no row.
int LootTrackerDb::stepText(std::size_t index, std::string_view text) {
    sqlite3_stmt* stmt = statement(index);
    if (stmt == nullptr) return SQLITE_MISUSE;
    bindText(stmt, 1, text);
    return step(stmt);
}

int LootTrackerDb::stepInt(std::size_t index, std::int32_t value) {
    sqlite3_stmt* stmt = statement(index);
    if (stmt == nullptr) return SQLITE_MISUSE;
    sqlite3_bind_int(stmt, 1, value);
    return step(stmt);
}

// Takes the result of a step already made on the same statement and finishes that statement with
// or without a row, so callers need no cleanup.
std::int32_t LootTrackerDb::intOrDefault(int result, std::size_t index, std::int32_t fallback) {
    sqlite3_stmt* stmt = statement(index);
    if (stmt == nullptr) return fallback;
    const std::int32_t value = result == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : fallback;
    finish(stmt);
    return value;
}

std::string LootTrackerDb::textOrEmpty(int result, std::size_t index) {
    sqlite3_stmt* stmt = statement(index);
    if (stmt == nullptr) return {};
    std::string value;
    if (result == SQLITE_ROW) {
        // The text is copied into value before finish, because the reset makes this pointer
        // invalid. The byte count is asked for after the text, so that it describes the UTF-8 form
        // just fetched.
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        if (text != nullptr)
            value.assign(reinterpret_cast<const char*>(text),
                         static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    }
    finish(stmt);
    return value;
}

void LootTrackerDb::runNameStatement(NameStatement which, std::string_view text) {
    const auto n = static_cast<std::size_t>(which);
    if (n >= std::size(NameStatementSql)) return;
    (void)stepText(NameStatementSql[n], text);
    if (sqlite3_stmt* stmt = statement(NameStatementSql[n])) finish(stmt);
}

std::int32_t LootTrackerDb::countSources() {
    sqlite3_stmt* stmt = statement(CountSourcesSql);
    if (stmt == nullptr) return -1;
    return intOrDefault(step(stmt), CountSourcesSql, -1);
}

std::int32_t LootTrackerDb::getSourceCount(std::string_view sourceName) {
    return intOrDefault(stepText(SourceCountSql, sourceName), SourceCountSql, 0);
}

// 0 can mean not found because AUTOINCREMENT ids start at 1.
std::int32_t LootTrackerDb::getSourceId(std::string_view sourceName) {
    return intOrDefault(stepText(SourceIdSql, sourceName), SourceIdSql, 0);
}

std::string LootTrackerDb::getSourceName(std::int32_t sourceId) {
    return textOrEmpty(stepInt(SourceNameSql, sourceId), SourceNameSql);
}

// Loot goes first, and the sources stay if that fails, so the call leaves no loot row whose source
// it has deleted.
void LootTrackerDb::clearAll() {
    if (exec("DELETE FROM loot")) (void)exec("DELETE FROM source");
}

// count is bound twice, once for a new row and once for the sum on a conflict: with 3 stored for
// an object and source, adding 5 leaves one row with 8.
void LootTrackerDb::addLoot(std::int32_t objectId, std::int32_t count,
                            std::string_view sourceName) {
    sqlite3_stmt* stmt = statement(AddLootSql);
    if (stmt == nullptr) return;
    sqlite3_bind_int(stmt, 1, objectId);
    sqlite3_bind_int(stmt, 2, count);
    bindText(stmt, 3, sourceName);
    sqlite3_bind_int(stmt, 4, count);
    (void)step(stmt);
    finish(stmt);
}

std::int32_t LootTrackerDb::countLootObjects(std::int32_t sourceId) {
    const std::string name = getSourceName(sourceId);
    if (name.empty()) return -1;
    return intOrDefault(stepText(CountObjectsSql, name), CountObjectsSql, 0);
}

// Finds the entry at a 1-based position among the source's loot sorted by objectId. The copy in
// lootTemp gives the rows consecutive ids, which turns a position into an id lookup.
LootTrackerDb::LootEntry LootTrackerDb::getLootEntry(std::int32_t sourceId, std::int32_t position) {
    LootEntry entry;
    entry.sourceName = getSourceName(sourceId);
    if (entry.sourceName.empty()) return entry;
    // The scratch table's keys keep growing from one copy to the next: the
    // rows of this copy start after the ones the last copy used.
    const int copied = stepText(CopyLootSql, entry.sourceName);
    finish(statement(CopyLootSql));
    // The result is tested as well as the range, because after a failed copy sqlite3_changes could
    // still hold the count of an earlier statement.
    if (copied == SQLITE_DONE && position >= 1 && position <= sqlite3_changes(m_db)) {
        // With 3 rows copied and 10 as the last id, first is 10 - 3 + 1 = 8, and position 2 reads
        // id 9.
        const sqlite3_int64 first = sqlite3_last_insert_rowid(m_db) - sqlite3_changes(m_db) + 1;
        sqlite3_stmt* row = statement(TempRowSql);
        sqlite3_bind_int64(row, 1, first + position - 1);
        if (step(row) == SQLITE_ROW) {
            entry.objectId = sqlite3_column_int(row, 1);
            entry.count = sqlite3_column_int(row, 2);
        }
        finish(row);
    }
    (void)exec("DELETE FROM lootTemp");
    return entry;
}

void LootTrackerDb::removeIgnorePatternById(std::int32_t patternId) {
    (void)stepInt(RemovePatternIdSql, patternId);
    if (sqlite3_stmt* stmt = statement(RemovePatternIdSql)) finish(stmt);
}

std::int32_t LootTrackerDb::countIgnorePatterns() {
    sqlite3_stmt* stmt = statement(CountPatternsSql);
    if (stmt == nullptr) return -1;
    const int result = step(stmt);
    // The step fails once dropIgnoreTable has removed the table, and the answer is then -1 rather
    // than 0.
    if (!stepSucceeded(result)) {
        finish(stmt);
        return -1;
    }
    return intOrDefault(result, CountPatternsSql, 0);
}

std::string LootTrackerDb::getIgnorePattern(std::int32_t patternId) {
    return textOrEmpty(stepInt(PatternSql, patternId), PatternSql);
}

// The table comes back only with the next open, which runs the CREATE statements again.
void LootTrackerDb::dropIgnoreTable() {
    sqlite3_stmt* stmt = statement(DropPatternsSql);
    if (stmt == nullptr) return;
    (void)step(stmt);
    finish(stmt);
}

}  // namespace mrth::tarnwick
