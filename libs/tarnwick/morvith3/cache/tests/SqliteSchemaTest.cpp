// What a database holds before its owner runs anything on it: every
// hostile schema (a view in place of a table, a trigger on one, a table of
// another shape, a table the owner never made, more tables than it makes)
// is refused with what is wrong, a schema of thousands of tables within a
// few of the handler's calls, and a file of random bytes is damaged; the
// owner's own schema, a part of it, and none at all pass.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "tarnwick/morvith3/cache/SqliteGuard.h"
#include "tarnwick/morvith3/cache/SqliteSchema.h"
#include "tarnwick/morvith3/cache/SqliteSetup.h"
#include "testsupport/HostileDatabase.h"
#include "testsupport/TempDir.h"

namespace mrth::tarnwick {
namespace {

// A table with AUTOINCREMENT and a UNIQUE column (its sequence table and
// automatic index), and a plain one.
constexpr test::OwnedTable Owned[] = {
    {"names",
     "CREATE TABLE IF NOT EXISTS names(ID INTEGER PRIMARY KEY AUTOINCREMENT, name STRING UNIQUE)",
     "ID, name"},
    {"counts", "CREATE TABLE IF NOT EXISTS counts(KEY INTEGER PRIMARY KEY, n INTEGER)", "KEY, n"},
};
constexpr SqliteTable Tables[] = {{Owned[0].name, Owned[0].createSql},
                                  {Owned[1].name, Owned[1].createSql}};

class SqliteSchemaTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(initSqlite()); }

    SqliteSchemaCheck Check(const std::string& path) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        guardSqliteConnection(db);
        const SqliteSchemaCheck check = checkSqliteSchema(db, Tables);
        sqlite3_close(db);
        return check;
    }
    bool Exec(const std::string& path, const char* sql) {
        sqlite3* db = nullptr;
        const bool ran = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                         sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ran;
    }

    test::TempDir m_dir;
};

TEST_F(SqliteSchemaTest, EachHostileSchemaIsRefusedWithWhatIsWrong) {
    struct Expected {
        bool foreign;
        int code;
        std::string why;
    };
    const auto expected = [](const test::HostileCase& c) -> Expected {
        const std::string table = "\"" + c.table + "\"";
        switch (c.hostility) {
            case test::Hostility::View:
                return {true, SQLITE_OK, "a view " + table};
            case test::Hostility::Trigger:
                return {true, SQLITE_OK, "a trigger \"endless_INSERT\" on " + table};
            case test::Hostility::OtherShape:
                return {true, SQLITE_OK, "table " + table + " is of another shape"};
            case test::Hostility::ForeignTable:
                return {true, SQLITE_OK, "a table \"other\" of no use here"};
            case test::Hostility::RandomBytes:
                return {false, SQLITE_NOTADB, ""};
            case test::Hostility::ManyTables:
                return {true, SQLITE_OK, "a schema too large to read"};
        }
        return {};
    };
    int n = 0;
    for (const test::HostileCase& hostile : test::HostileCases(Owned)) {
        SCOPED_TRACE(hostile.Name());
        const std::string path = m_dir / ("db" + std::to_string(++n));
        std::string error;
        ASSERT_TRUE(test::MakeHostileDatabase(path, Owned, hostile, error)) << error;
        const SqliteSchemaCheck check = Check(path);
        const Expected want = expected(hostile);
        EXPECT_EQ(check.foreign, want.foreign);
        EXPECT_EQ(check.code, want.code);
        EXPECT_EQ(check.why, want.why);
        EXPECT_EQ(isDamagedDatabaseCode(check.code),
                  hostile.hostility == test::Hostility::RandomBytes);
    }
}

TEST_F(SqliteSchemaTest, TheOwnersSchemaAPartOfItOrNoneAtAllPass) {
    const std::string path = m_dir / "db";
    EXPECT_EQ(Check(path).why, "");
    EXPECT_FALSE(Check(path).foreign);
    ASSERT_TRUE(Exec(path, Owned[1].createSql));
    EXPECT_FALSE(Check(path).foreign);
    ASSERT_TRUE(Exec(path, Owned[0].createSql));
    ASSERT_TRUE(Exec(path, "INSERT INTO names(name) VALUES('a'); INSERT INTO counts VALUES(1, 2)"));
    const SqliteSchemaCheck check = Check(path);
    EXPECT_FALSE(check.foreign) << check.why;
    EXPECT_EQ(check.code, SQLITE_OK);
    // The same shape written in other case and spacing is the same table.
    const std::string other = m_dir / "other";
    ASSERT_TRUE(Exec(other, "create table COUNTS( key integer primary key,\n n INTEGER )"));
    EXPECT_FALSE(Check(other).foreign) << Check(other).why;
}

TEST_F(SqliteSchemaTest, ALockedFileIsNotForeign) {
    const std::string path = m_dir / "db";
    ASSERT_TRUE(Exec(path, Owned[1].createSql));
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE; INSERT INTO counts VALUES(1, 1)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    const SqliteSchemaCheck check = Check(path);
    EXPECT_FALSE(check.foreign);
    EXPECT_EQ(check.code, SQLITE_BUSY);
    EXPECT_FALSE(isDamagedDatabaseCode(check.code));
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

}  // namespace
}  // namespace mrth::tarnwick
