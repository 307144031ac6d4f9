// SQLite's own files beside a database. Told before an open: each one that
// is no regular file is refused or set aside, named in the log. Met by
// SQLite itself later (one that came after the check): that open fails at
// once instead of waiting on a FIFO.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tarnwick/morvith3/cache/SqliteSetup.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FileBytes.h"
#include "testsupport/NonFile.h"
#include "testsupport/TempDir.h"

namespace mrth::tarnwick {
namespace {

namespace fs = std::filesystem;

// A database with a page of data, as an earlier run leaves one: SQLite looks
// for its journal and log at the first read.
void MakeKeptDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE kept(x); INSERT INTO kept VALUES(1)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST(SqliteSideFiles, EachThatIsNoRegularFileIsRefusedOrSetAside) {
    ASSERT_TRUE(initSqlite());
    for (const IrregularSideFile what : {IrregularSideFile::Refuse, IrregularSideFile::SetAside}) {
        for (const char* suffix : SqliteSideFileSuffixes) {
            for (const test::NonFile kind : test::NonFiles) {
                SCOPED_TRACE(std::string(test::NonFileName(kind)) + " at " + suffix +
                             (what == IrregularSideFile::SetAside ? ", set aside" : ", refused"));
                const test::TempDir temp;
                const std::string path = temp / "prices.db";
                const std::string side = path + suffix;
                test::PlacedNonFile placed(kind, side);
                ASSERT_TRUE(placed.Made());
                const auto log = test::CapturedLog::Attach();
                bool usable = true;
                EXPECT_TRUE(
                    placed.EndsWithoutWaiting([&] { usable = sqliteSideFilesUsable(path, what); }));
                test::CapturedLog::Detach(log);
                EXPECT_FALSE(usable);
                const bool setAside = what == IrregularSideFile::SetAside;
                EXPECT_EQ(fs::exists(fs::symlink_status(side)), !setAside);
                EXPECT_EQ(fs::exists(fs::symlink_status(side + ".damaged-1")), setAside);
                EXPECT_EQ(log->lines.size(), 1u) << testing::PrintToString(log->lines);
                EXPECT_EQ(log->Count(side + (setAside ? " is set aside as " + side + ".damaged-1"
                                                      : std::string(" is not a regular file"))),
                          1u)
                    << testing::PrintToString(log->lines);
                // Nothing made where a link points.
                EXPECT_FALSE(fs::exists(fs::symlink_status(side + ".target")));
                // Once set aside, the side files let the database open.
                EXPECT_EQ(
                    sqliteSideFilesUsable(path, IrregularSideFile::Refuse, SideFileLog::Quiet),
                    setAside);
            }
        }
    }
}

TEST(SqliteSideFiles, RegularOrMissingOnesAreLeftAlone) {
    const test::TempDir temp;
    const std::string path = temp / "prices.db";
    test::WriteFileText(path + "-journal", "");
    test::WriteFileText(path + "-shm", "index");
    const auto log = test::CapturedLog::Attach();
    EXPECT_TRUE(sqliteSideFilesUsable(path, IrregularSideFile::SetAside));
    test::CapturedLog::Detach(log);
    EXPECT_TRUE(log->lines.empty()) << testing::PrintToString(log->lines);
    EXPECT_EQ(test::ReadFileText(path + "-shm"), "index");
    EXPECT_FALSE(fs::exists(path + "-wal"));
}

// What comes after the check, where SQLite opens a side file by itself:
// that statement fails at once, the file named. (A link SQLite only looks
// through, finding nothing, is not opened: the statement goes on.)
TEST(SqliteFileGuard, WhatSqliteFindsBesideADatabaseLaterFailsTheStatementAtOnce) {
    ASSERT_TRUE(initSqlite());
    for (const char* suffix : {"-journal", "-wal"}) {
        for (const test::NonFile kind : test::NonFiles) {
            for (const bool writes : {false, true}) {
                const char* sql = writes ? "INSERT INTO kept VALUES(2)" : "SELECT x FROM kept";
                SCOPED_TRACE(std::string(test::NonFileName(kind)) + " at " + suffix + ", " + sql);
                const bool link =
                    kind == test::NonFile::LinkToNothing || kind == test::NonFile::LinkLoop;
                // A write makes the journal, through a link too.
                const bool opened = !link || (writes && std::string(suffix) == "-journal");
                const test::TempDir temp;
                const std::string path = temp / "prices.db";
                MakeKeptDatabase(path);
                sqlite3* db = nullptr;
                ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                          SQLITE_OK);
                const std::string side = path + suffix;
                test::PlacedNonFile placed(kind, side);
                ASSERT_TRUE(placed.Made());
                const auto log = test::CapturedLog::Attach();
                int code = SQLITE_OK;
                EXPECT_TRUE(placed.EndsWithoutWaiting(
                    [&] { code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }));
                test::CapturedLog::Detach(log);
                EXPECT_EQ(code & 0xFF, opened ? SQLITE_CANTOPEN : SQLITE_OK) << sqlite3_errmsg(db);
                sqlite3_close(db);
                EXPECT_EQ(log->Count(side + " is not a regular file: SQLite may not open it") > 0,
                          opened)
                    << testing::PrintToString(log->lines);
                EXPECT_TRUE(fs::exists(fs::symlink_status(side)));
                EXPECT_FALSE(fs::exists(fs::symlink_status(side + ".target")));
            }
        }
    }
}

// Guarded, SQLite still makes, syncs and removes its own files.
TEST(SqliteFileGuard, SqliteKeepsWorkingOnRegularFiles) {
    ASSERT_TRUE(initSqlite());
    const test::TempDir temp;
    for (const char* journal : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journal);
        const std::string path = temp / journal;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const std::string sql = std::string("PRAGMA journal_mode=") + journal +
                                "; PRAGMA synchronous=FULL; CREATE TABLE t(x); "
                                "INSERT INTO t VALUES(randomblob(9000)); VACUUM;";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_stmt* count = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &count, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(count, 0), 1);
        sqlite3_finalize(count);
        EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
        EXPECT_FALSE(fs::exists(path + "-journal"));
        EXPECT_FALSE(fs::exists(path + "-wal"));
    }
}

}  // namespace
}  // namespace mrth::tarnwick
