// The loot tracker over its file in a temporary folder: entries by
// position after the file is opened again, names that look like SQL kept
// as text, a file another connection holds locked, and files that are
// damaged or hostile.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tarnwick/morvith3/cache/SqliteSetup.h"
#include "tarnwick/morvith3/script/LootTrackerDb.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/HostileDatabase.h"
#include "testsupport/NonFile.h"
#include "testsupport/TempDir.h"

namespace mrth::tarnwick {
namespace {

namespace fs = std::filesystem;
using Entry = std::tuple<std::string, std::int32_t, std::int32_t>;

Entry EntryOf(const LootTrackerDb::LootEntry& entry) {
    return {entry.sourceName, entry.objectId, entry.count};
}

class LootTrackerDbTest : public testing::Test {
protected:
    std::string path() const { return m_folder / LootTrackerDb::FileName; }
    // A second connection that holds the whole file until release().
    void lock() {
        ASSERT_EQ(sqlite3_open(path().c_str(), &m_locker), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(m_locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void release() {
        sqlite3_exec(m_locker, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_locker);
        m_locker = nullptr;
    }
    ~LootTrackerDbTest() override {
        if (m_locker != nullptr) release();
    }

    test::TempDir m_folder;
    sqlite3* m_locker = nullptr;
};

TEST_F(LootTrackerDbTest, EntriesByPositionRightAfterTheFileIsOpenedAgain) {
    LootTrackerDb db;
    ASSERT_TRUE(db.open(path()));
    db.runNameStatement(LootTrackerDb::NameStatement::AddSource, "Chest");
    for (const auto& [object, count] : {std::pair{30, 5}, {10, 2}, {20, 9}})
        db.addLoot(object, count, "Chest");
    const std::int32_t chest = db.getSourceId("Chest");
    // The scratch table's numbering runs on past these lookups.
    for (std::int32_t i = 0; i < 4; ++i) (void)db.getLootEntry(chest, 2);
    db.close();

    ASSERT_TRUE(db.open(path()));
    const std::vector<Entry> expected = {{"Chest", 10, 2}, {"Chest", 20, 9}, {"Chest", 30, 5}};
    for (std::int32_t position = 1; position <= 3; ++position) {
        SCOPED_TRACE(position);
        EXPECT_EQ(EntryOf(db.getLootEntry(chest, position)), expected[position - 1]);
    }
    EXPECT_EQ(EntryOf(db.getLootEntry(chest, 4)), Entry("Chest", -1, -1));
}

TEST_F(LootTrackerDbTest, ANameThatReadsAsSqlIsStoredAsText) {
    const std::string name = "x'); DROP TABLE loot;--";
    LootTrackerDb db;
    ASSERT_TRUE(db.open(path()));
    db.runNameStatement(LootTrackerDb::NameStatement::AddSource, name);
    db.runNameStatement(LootTrackerDb::NameStatement::CountSource, name);
    db.addLoot(995, 7, name);
    db.runNameStatement(LootTrackerDb::NameStatement::AddIgnorePattern, name);
    const std::int32_t id = db.getSourceId(name);
    ASSERT_GT(id, 0);
    EXPECT_EQ(db.getSourceName(id), name);
    EXPECT_EQ(db.getSourceCount(name), 1);
    EXPECT_EQ(db.countLootObjects(id), 1);
    EXPECT_EQ(EntryOf(db.getLootEntry(id, 1)), Entry(name, 995, 7));
    EXPECT_EQ(db.getIgnorePattern(1), name);
    db.close();

    // Read apart: the text as given, every table still there.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT sourceName, objectId, count FROM loot", -1, &stmt,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), name);
    EXPECT_EQ(sqlite3_column_int(stmt, 1), 995);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    sqlite3_close(reader);
}

TEST_F(LootTrackerDbTest, ALockedFileAnswersTheDefaults) {
    {
        LootTrackerDb seed;
        ASSERT_TRUE(seed.open(path()));
        seed.runNameStatement(LootTrackerDb::NameStatement::AddSource, "Imp");
        seed.runNameStatement(LootTrackerDb::NameStatement::CountSource, "Imp");
        seed.addLoot(1, 1, "Imp");
        seed.runNameStatement(LootTrackerDb::NameStatement::AddIgnorePattern, "Ash");
    }
    // Locked while open, and locked at the open.
    LootTrackerDb open;
    ASSERT_TRUE(open.open(path()));
    lock();
    LootTrackerDb late;
    EXPECT_FALSE(late.open(path()));
    for (LootTrackerDb* db : {&open, &late}) {
        SCOPED_TRACE(db == &open ? "open" : "late");
        db->runNameStatement(LootTrackerDb::NameStatement::CountSource, "Imp");
        db->addLoot(1, 5, "Imp");
        EXPECT_EQ(db->countSources(), -1);
        EXPECT_EQ(db->getSourceCount("Imp"), 0);
        EXPECT_EQ(db->getSourceId("Imp"), 0);
        EXPECT_EQ(db->getSourceName(1), "");
        EXPECT_EQ(db->countLootObjects(1), -1);
        EXPECT_EQ(EntryOf(db->getLootEntry(1, 1)), Entry("", -1, -1));
        EXPECT_EQ(db->countIgnorePatterns(), -1);
        EXPECT_EQ(db->getIgnorePattern(1), "");
    }
    release();
    // Nothing the locked calls did reached the file.
    EXPECT_EQ(open.getSourceCount("Imp"), 1);
    EXPECT_EQ(EntryOf(open.getLootEntry(1, 1)), Entry("Imp", 1, 1));
}

// SQLite's side files of a kept tracker, standing there as no regular file:
// the open does not wait on them (SQLite would wait for ever reading a FIFO
// journal) and names them; the tracker, its side files with it, is kept
// aside as a damaged one, and tracking goes on in a new file.
TEST_F(LootTrackerDbTest, ASideFileThatIsNoRegularFileCountsAsDamage) {
    for (const char* suffix : SqliteSideFileSuffixes) {
        for (const test::NonFile kind : test::NonFiles) {
            SCOPED_TRACE(std::string(test::NonFileName(kind)) + " at " + suffix);
            const test::TempDir folder;
            const std::string path = folder / LootTrackerDb::FileName;
            {
                LootTrackerDb seed;
                ASSERT_TRUE(seed.open(path));
                seed.runNameStatement(LootTrackerDb::NameStatement::AddSource, "Imp");
            }
            const std::string side = path + suffix;
            test::PlacedNonFile placed(kind, side);
            ASSERT_TRUE(placed.Made());
            const auto log = test::CapturedLog::Attach();
            LootTrackerDb db;
            bool opened = false;
            EXPECT_TRUE(placed.EndsWithoutWaiting([&] { opened = db.open(path); }));
            test::CapturedLog::Detach(log);
            ASSERT_TRUE(opened);
            EXPECT_EQ(db.getSourceId("Imp"), 0);
            db.runNameStatement(LootTrackerDb::NameStatement::AddSource, "Ash");
            EXPECT_GT(db.getSourceId("Ash"), 0);
            EXPECT_EQ(log->Count(side + " is not a regular file"), 1u)
                << testing::PrintToString(log->lines);
            EXPECT_EQ(log->Count(path + " is damaged: kept as " + path + ".damaged-1"), 1u)
                << testing::PrintToString(log->lines);
            const std::string kept = path + ".damaged-1";
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(kept)));
            EXPECT_TRUE(fs::exists(fs::symlink_status(kept + suffix)));
            EXPECT_FALSE(fs::exists(fs::symlink_status(side + ".target")));
        }
    }
}

// A view in place of a table (over a query that never ends), a trigger on
// one (which ran such a query in every write), a table of another shape
// (refused at every login for good), one of no use, thousands of them (read
// whole, seconds at every login), or random bytes: each is kept aside,
// named in the log with what is wrong, and tracking goes on in a new file.
TEST_F(LootTrackerDbTest, AHostileOrDamagedFileIsKeptAsideAndANewOneMade) {
    for (const test::HostileCase& hostile : test::HostileCases(test::LootTrackerTables)) {
        SCOPED_TRACE(hostile.Name());
        const test::TempDir folder;
        const std::string path = folder / LootTrackerDb::FileName;
        std::string error;
        ASSERT_TRUE(test::MakeHostileDatabase(path, test::LootTrackerTables, hostile, error))
            << error;
        const auto log = test::CapturedLog::Attach();
        LootTrackerDb db;
        const bool opened = db.open(path);
        test::CapturedLog::Detach(log);
        ASSERT_TRUE(opened);
        const std::string kept = path + ".damaged-1";
        EXPECT_EQ(log->Count(path + " is damaged: kept as " + kept + ", a new one made ("), 1u)
            << testing::PrintToString(log->lines);
        EXPECT_TRUE(fs::is_regular_file(kept));
        db.runNameStatement(LootTrackerDb::NameStatement::AddSource, "Imp");
        db.runNameStatement(LootTrackerDb::NameStatement::CountSource, "Imp");
        db.addLoot(7, 2, "Imp");
        db.runNameStatement(LootTrackerDb::NameStatement::AddIgnorePattern, "Ash");
        EXPECT_EQ(db.countSources(), 1);
        EXPECT_EQ(EntryOf(db.getLootEntry(db.getSourceId("Imp"), 1)), Entry("Imp", 7, 2));
        EXPECT_EQ(db.countIgnorePatterns(), 1);
        // And the new file opens again as it is.
        db.close();
        const auto again = test::CapturedLog::Attach();
        EXPECT_TRUE(db.open(path));
        test::CapturedLog::Detach(again);
        EXPECT_EQ(again->lines.size(), 0u) << testing::PrintToString(again->lines);
        EXPECT_EQ(db.getSourceCount("Imp"), 1);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
