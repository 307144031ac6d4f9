/*
 * Compares each row of a database's sqlite_master with the tables the caller lists, and renames a
 * damaged database out of the way. checkSqliteSchema steps through the rows and hands each to
 * judge, whose answer is empty for an accepted row and otherwise a phrase for the log. A refusal
 * comes back as foreign with that phrase, a failed read as SQLite's code, so a caller has to look
 * at both. isDamagedDatabaseCode sorts such codes, and setAsideDamagedDatabase does the renaming.
 */
#include "tarnwick/morvith3/cache/SqliteSchema.h"

#include <cstring>
#include <string_view>

#include "core/LogManager.h"
#include "platform/os/OsFiles.h"
#include "tarnwick/morvith3/cache/SqliteGuard.h"
#include "tarnwick/morvith3/cache/SqliteSetup.h"

namespace mrth::tarnwick {
namespace {

constexpr const char* SchemaSql =
    "SELECT type, name, tbl_name, sql FROM main.sqlite_master LIMIT ?";
constexpr std::string_view AutoIndexPrefix = "sqlite_autoindex_";
constexpr std::string_view SequenceTable = "sqlite_sequence";
constexpr std::string_view SequenceSql = "CREATE TABLE sqlite_sequence(name,seq)";
// Of a name from the file in a log line.
constexpr std::size_t LoggedNameBytes = 48;

// ASCII letters only, whatever the locale, which is also how SQLite compares names.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A statement's text as SQLite keeps it, without its spaces and in lower
// case: "CREATE TABLE IF NOT EXISTS" is kept as "CREATE TABLE".
std::string normalised(std::string_view sql) {
    std::string out;
    out.reserve(sql.size());
    for (const char c : sql) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += lower(c);
    }
    // Both "CREATE TABLE IF NOT EXISTS a(b INTEGER)" and "CREATE TABLE a(b INTEGER)" end as
    // "createtablea(binteger)".
    constexpr std::string_view IfNotExists = "createtableifnotexists";
    if (out.starts_with(IfNotExists)) out.replace(0, IfNotExists.size(), "createtable");
    return out;
}

// The view points into SQLite's memory and ends with the next step or the finalize. The text is
// fetched before its byte count, so that the count is of the UTF-8 form. NULL and empty text look
// alike here.
std::string_view column(sqlite3_stmt* stmt, int index) {
    const unsigned char* text = sqlite3_column_text(stmt, index);
    if (text == nullptr) return {};
    return {reinterpret_cast<const char*>(text),
            static_cast<std::size_t>(sqlite3_column_bytes(stmt, index))};
}

// A name of the file, short and printable, for the log.
std::string shown(std::string_view name) {
    std::string out = "\"";
    // A line break in a name becomes '?', so it cannot start a log line of its own.
    for (const char c : name.substr(0, LoggedNameBytes)) out += c >= 0x20 && c < 0x7F ? c : '?';
    if (name.size() > LoggedNameBytes) out += "...";
    return out + "\"";
}

const SqliteTable* findTable(std::span<const SqliteTable> tables, std::string_view name) {
    for (const SqliteTable& table : tables) {
        if (sameName(table.name, name)) return &table;
    }
    return nullptr;
}

// An entry's fault, or empty when it is one the owner makes.
std::string judge(std::span<const SqliteTable> tables, bool sequenced, sqlite3_stmt* row) {
    const std::string_view type = column(row, 0);
    const std::string_view name = column(row, 1);
    const std::string_view table = column(row, 2);
    // Asked before the text is fetched, since a conversion may change the reported type.
    const bool hasSql = sqlite3_column_type(row, 3) != SQLITE_NULL;
    const std::string_view sql = column(row, 3);
    if (type == "table") {
        // A virtual table is listed as a "table" too; its "CREATE VIRTUAL TABLE" text fails this
        // comparison.
        if (const SqliteTable* ours = findTable(tables, name)) {
            if (hasSql && normalised(sql) == normalised(ours->createSql)) return {};
            return "table " + shown(name) + " is of another shape";
        }
        if (sequenced && name == SequenceTable && hasSql && sql == SequenceSql) return {};
        return "a table " + shown(name) + " of no use here";
    }
    if (type == "index") {
        // For a table "groups", "sqlite_autoindex_groups_1" leaves "groups_1" after the prefix and
        // passes. An index made by CREATE INDEX keeps its SQL, so it is refused even on one of our
        // tables.
        const SqliteTable* ours = findTable(tables, table);
        // SQLite's own index of a UNIQUE column: "sqlite_autoindex_<table>_<n>".
        if (ours != nullptr && !hasSql && name.starts_with(AutoIndexPrefix) &&
            name.substr(AutoIndexPrefix.size()).starts_with(std::string(table) + "_")) {
            return {};
        }
        return "an index " + shown(name) + " on " + shown(table);
    }
    if (type == "view") return "a view " + shown(name);
    if (type == "trigger") return "a trigger " + shown(name) + " on " + shown(table);
    return "an entry " + shown(name) + " of the type " + shown(type);
}

}  // namespace

SqliteSchemaCheck checkSqliteSchema(sqlite3* db, std::span<const SqliteTable> tables) {
    SqliteSchemaCheck check;
    bool sequenced = false;
    for (const SqliteTable& table : tables)
        sequenced |= normalised(table.createSql).find("autoincrement") != std::string::npos;

    // Stands before the prepare, which already reads the schema, and lives until stopped() is
    // asked below.
    const SqliteBound bound(SchemaReadMilliseconds, nullptr, SchemaReadBudget);
    sqlite3_stmt* stmt = nullptr;
    // The first statement of the connection: its preparation reads the schema.
    int code = sqlite3_prepare_v2(db, SchemaSql, -1, &stmt, nullptr);
    int entries = 0;
    if (code == SQLITE_OK) {
        // One row more than is allowed: with a maximum of 32, a 33rd row shows that there are too
        // many.
        sqlite3_bind_int(stmt, 1, MaxSchemaEntries + 1);
        while ((code = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (++entries > MaxSchemaEntries) {
                check.foreign = true;
                check.why =
                    "more than " + std::to_string(MaxSchemaEntries) + " entries in its schema";
                break;
            }
            check.why = judge(tables, sequenced, stmt);
            if (!check.why.empty()) {
                check.foreign = true;
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    // Comes before the code is looked at: after a break the code is still SQLITE_ROW, which would
    // be reported as a failed read.
    if (check.foreign) return check;
    // Running out of steps makes the schema foreign; a stop for another reason stays a failed read
    // with its code.
    if (bound.stopped() == SqliteStop::Budget) {
        check.foreign = true;
        check.why = "a schema too large to read";
        return check;
    }
    // SQLITE_OK would tell the caller that the schema was read, so it is replaced.
    if (code != SQLITE_DONE) check.code = code == SQLITE_OK ? SQLITE_ERROR : code;
    return check;
}

bool isDamagedDatabaseCode(int code) {
    // Extended codes keep the primary one in their low byte: SQLITE_CORRUPT_VTAB, 267, gives 11,
    // SQLITE_CORRUPT. Busy or interrupted reads fall to the default.
    switch (code & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
            return true;
        default:
            return false;
    }
}

namespace {

// Links are not followed, so a dangling one still counts as a taken name.
bool exists(const std::string& path) {
    os::FileStatus status;
    return os::StatPath(path.c_str(), os::FollowLinks::No, status) == 0;
}

}  // namespace

namespace {

std::string moveAsideDamaged(const std::string& path) {
    for (int n = 1; n <= MaxKeptDamagedCopies; ++n) {
        const std::string kept = path + ".damaged-" + std::to_string(n);
        if (exists(kept)) continue;
        // If the name was taken since the check, the rename fails instead of replacing that file,
        // and the search ends.
        if (os::RenameNoReplace(path.c_str(), kept.c_str()) != 0) return {};
        // The database went first, so a failure there leaves its side files beside it. The suffix
        // follows the number: "a.db-wal" becomes "a.db.damaged-1-wal", the name SQLite expects
        // beside "a.db.damaged-1".
        for (const char* suffix : SqliteSideFileSuffixes) {
            const std::string from = path + suffix;
            if (exists(from))
                static_cast<void>(os::RenameNoReplace(from.c_str(), (kept + suffix).c_str()));
        }
        return kept;
    }
    return {};
}

}  // namespace

bool setAsideDamagedDatabase(const std::string& path, const std::string& why) {
    const std::string kept = moveAsideDamaged(path);
    if (kept.empty()) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "%s is damaged (%s) and cannot be moved aside", path.c_str(),
                                   why.c_str());
        return false;
    }
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                               "%s is damaged: kept as %s, a new one made (%s)", path.c_str(),
                               kept.c_str(), why.c_str());
    return true;
}

}  // namespace mrth::tarnwick
