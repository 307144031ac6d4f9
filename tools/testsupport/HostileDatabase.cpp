/*
 * Builds SQLite files that differ from an owner's schema in one chosen way. HostileCases lists the
 * cases for a set of tables, and MakeHostileDatabase turns one of them into a file: random bytes
 * are written directly, and the other kinds are SQL statements passed to Run inside one
 * transaction. A statement runs only while those before it succeeded, so error keeps the text of
 * the first failure.
 */
#include "testsupport/HostileDatabase.h"

#include <sqlite3.h>

#include <fstream>
#include <random>

namespace mrth::test {
namespace {

// SQLite allocates the message, so it is copied into error and then freed with sqlite3_free, which
// accepts null.
bool Run(sqlite3* db, const std::string& sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = sql + ": " + (message != nullptr ? message : "failed");
    sqlite3_free(message);
    return false;
}

// "CREATE TABLE IF NOT EXISTS x(...)" as "CREATE TABLE x(...)".
std::string Plain(const char* createSql) {
    std::string sql = createSql;
    // The trailing blank belongs to the match, so one space is left before the table name. Without
    // the clause, a table that already exists makes the statement fail instead of passing
    // unnoticed.
    const std::string ifNotExists = "IF NOT EXISTS ";
    const std::size_t at = sql.find(ifNotExists);
    if (at != std::string::npos) sql.erase(at, ifNotExists.size());
    return sql;
}

// Commas plus one: "KEY, DATA" gives 2. A comma inside a column's name or type would be counted
// too, so the list must hold bare names.
std::size_t ColumnCount(const char* columns) {
    std::size_t count = 1;
    for (const char* c = columns; *c != 0; ++c) count += *c == ',';
    return count;
}

}  // namespace

const char* HostilityName(Hostility hostility) {
    switch (hostility) {
        case Hostility::View:
            return "a view in place of";
        case Hostility::Trigger:
            return "a trigger on";
        case Hostility::OtherShape:
            return "another shape of";
        case Hostility::ForeignTable:
            return "a foreign table";
        case Hostility::RandomBytes:
            return "random bytes";
        case Hostility::ManyTables:
            return "many tables";
    }
    return "?";
}

std::string HostileCase::Name() const {
    return table.empty() ? HostilityName(hostility)
                         : std::string(HostilityName(hostility)) + " " + table;
}

// Two tables give eight cases: two views, two triggers, one other shape and three that name no
// table. The span must not be empty, because the first table is taken for the other shape.
std::vector<HostileCase> HostileCases(std::span<const OwnedTable> tables) {
    std::vector<HostileCase> cases;
    for (const Hostility kind : {Hostility::View, Hostility::Trigger}) {
        for (const OwnedTable& table : tables) cases.push_back({kind, table.name});
    }
    cases.push_back({Hostility::OtherShape, tables.front().name});
    for (const Hostility kind :
         {Hostility::ForeignTable, Hostility::RandomBytes, Hostility::ManyTables}) {
        cases.push_back({kind, {}});
    }
    return cases;
}

bool MakeHostileDatabase(const std::string& path, std::span<const OwnedTable> tables,
                         const HostileCase& hostile, std::string& error) {
    if (hostile.hostility == Hostility::RandomBytes) {
        // A fixed seed gives the same bytes on every run, so a failing test can be repeated.
        std::mt19937 random(7);
        std::string bytes(64 * 1024, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random());
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) error = "cannot write " + path;
        return static_cast<bool>(out);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        error = "cannot open " + path;
        // SQLite usually hands back a handle even when opening fails, and it has to be closed as
        // well.
        sqlite3_close(db);
        return false;
    }
    // One transaction lets the thousand tables of the largest case share a single commit.
    bool made = Run(db, "BEGIN", error);
    for (const OwnedTable& table : tables) {
        if (!made) break;
        // False for every table when the case names none, so all of them are then made as their
        // owner makes them.
        const bool target = hostile.table == table.name;
        if (target && hostile.hostility == Hostility::View) {
            std::string columns;
            // The view needs as many result columns as it declares: "KEY, DATA" becomes SELECT x,
            // x. Creating a view does not run its query, so this returns at once; only a later
            // read is endless.
            for (std::size_t i = 0; i < ColumnCount(table.columns); ++i)
                columns += i == 0 ? "x" : ", x";
            made = Run(db,
                       std::string("CREATE VIEW ") + table.name + "(" + table.columns +
                           ") AS SELECT " + columns + " FROM (" + EndlessQuery + ")",
                       error);
            continue;
        }
        if (target && hostile.hostility == Hostility::OtherShape) {
            made = Run(db, std::string("CREATE TABLE ") + table.name + "(name TEXT, kills REAL)",
                       error);
            continue;
        }
        made = Run(db, Plain(table.createSql), error);
        // A row in the first table, as a file in use holds.
        if (made && &table == &tables.front()) {
            std::string values;
            // One value for each column, so four columns get "1, 1, 1, 1".
            for (std::size_t i = 0; i < ColumnCount(table.columns); ++i)
                values += i == 0 ? "1" : ", 1";
            made = Run(db,
                       std::string("INSERT INTO ") + table.name + "(" + table.columns +
                           ") VALUES(" + values + ")",
                       error);
        }
        // The triggers come after the row above. Made earlier, the INSERT trigger would run its
        // endless query on that very row and this function would not return.
        if (made && target && hostile.hostility == Hostility::Trigger) {
            for (const char* change : {"INSERT", "UPDATE", "DELETE"}) {
                made = made &&
                       Run(db,
                           std::string("CREATE TRIGGER endless_") + change + " AFTER " + change +
                               " ON " + table.name + " BEGIN SELECT (" + EndlessQuery + "); END",
                           error);
            }
        }
    }
    if (made && hostile.hostility == Hostility::ForeignTable)
        made = Run(db, "CREATE TABLE other(a, b)", error);
    for (int i = 0; made && hostile.hostility == Hostility::ManyTables && i < ManyTablesCount; ++i)
        made = Run(db, "CREATE TABLE t" + std::to_string(i) + "(a)", error);
    // After a failure there is no COMMIT, and closing the connection rolls the open transaction
    // back.
    made = made && Run(db, "COMMIT", error);
    sqlite3_close(db);
    return made;
}

}  // namespace mrth::test
