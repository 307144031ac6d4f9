#pragma once
// Database files made to hold up whoever opens them: a view in place of one
// of the owner's tables over a query that never ends, a trigger on one that
// runs such a query on every change, a table of another shape, a table the
// owner never made, random bytes, or a schema of more tables than any owner
// makes. For the tests of each database's open and of the client that
// opens them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mrth::test {

// One of the owner's tables: its name, the statement that makes it and its
// columns ("KEY, DATA").
struct OwnedTable {
    const char* name;
    const char* createSql;
    const char* columns;
};

enum class Hostility { View, Trigger, OtherShape, ForeignTable, RandomBytes, ManyTables };
const char* HostilityName(Hostility hostility);

struct HostileCase {
    Hostility hostility;
    // The table that is not the owner's (View, Trigger, OtherShape).
    std::string table;
    std::string Name() const;
};

// Every case for the tables: a view in place of each, a trigger on each,
// then one of each other kind.
std::vector<HostileCase> HostileCases(std::span<const OwnedTable> tables);

// The tables a many-table schema holds: more than any owner's schema read
// takes in.
inline constexpr int ManyTablesCount = 1000;

// Makes path (which must not exist) as the case says: the other tables as
// their owner makes them, with one row in the first. False with error.
bool MakeHostileDatabase(const std::string& path, std::span<const OwnedTable> tables,
                         const HostileCase& hostile, std::string& error);

// The client's databases as their owners make them: the price list, the
// loot tracker, and one archive of the disk cache.
inline constexpr OwnedTable PriceListTables[] = {
    {"meta", "CREATE TABLE IF NOT EXISTS meta(KEY INTEGER PRIMARY KEY, DATA INTEGER)", "KEY, DATA"},
    {"curPrice", "CREATE TABLE IF NOT EXISTS curPrice(KEY INTEGER PRIMARY KEY, PRICE INTEGER)",
     "KEY, PRICE"},
};
inline constexpr OwnedTable LootTrackerTables[] = {
    {"source",
     "CREATE TABLE IF NOT EXISTS source(ID INTEGER PRIMARY KEY AUTOINCREMENT, sourceName STRING "
     "UNIQUE, count INTEGER)",
     "ID, sourceName, count"},
    {"loot",
     "CREATE TABLE IF NOT EXISTS loot(objectId INTEGER, count INTEGER, sourceName STRING, "
     "UNIQUE(objectId, sourceName))",
     "objectId, count, sourceName"},
    {"ignoreLoot",
     "CREATE TABLE IF NOT EXISTS ignoreLoot(ID INTEGER PRIMARY KEY AUTOINCREMENT, pattern STRING "
     "UNIQUE)",
     "ID, pattern"},
    {"lootTemp",
     "CREATE TABLE IF NOT EXISTS lootTemp(ID INTEGER PRIMARY KEY AUTOINCREMENT, objectId INTEGER, "
     "count INTEGER, sourceName STRING)",
     "ID, objectId, count, sourceName"},
};
inline constexpr OwnedTable SqlCacheTables[] = {
    {"cache",
     "CREATE TABLE IF NOT EXISTS cache(KEY INTEGER PRIMARY KEY,DATA BLOB,VERSION INTEGER,CRC "
     "INTEGER)",
     "KEY, DATA, VERSION, CRC"},
    {"cache_index",
     "CREATE TABLE IF NOT EXISTS cache_index(KEY INTEGER PRIMARY KEY,DATA BLOB,VERSION "
     "INTEGER,CRC INTEGER)",
     "KEY, DATA, VERSION, CRC"},
};

// An endless query: the count of an endless recursion.
inline constexpr const char* EndlessQuery =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) AS x FROM c";

}  // namespace mrth::test
