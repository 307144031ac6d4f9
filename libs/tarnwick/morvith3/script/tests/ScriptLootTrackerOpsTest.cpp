// The loot-tracker ops through assembled scripts, over a database file in a
// temporary folder that the tests also read apart with SQLite.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "tarnwick/morvith3/script/LootTrackerDb.h"
#include "tarnwick/morvith3/script/ScriptOpGroups.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TempDir.h"

namespace mrth::tarnwick {
namespace {

// Script text built by these helpers drives the loot ops against a LootTrackerDb, which the
// fixture opens in its own temporary folder and hands to the host by pointer. Some tests seed the
// database by calling it directly, then let the script read or change it. Results are checked
// twice over: by what the script left on its stacks, and by SQL on a second connection, which sees
// only what was committed. Later tests lock, damage or leave out the file to pin down the failure
// answers.
std::string LootOp(int opcode) {
    return "op " + std::to_string(opcode) + " 0\n";
}
std::string LootInt(int value) {
    return "push_int " + std::to_string(value) + "\n";
}
std::string LootText(const std::string& text) {
    return "push_string \"" + text + "\"\n";
}

class ScriptLootTrackerOpsTest : public testing::Test {
protected:
    ScriptLootTrackerOpsTest() {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(m_db.open(path()));
        m_rig.host.loot = &m_db;
        installClientAndGameStateOps(m_rig.vm);
    }

    std::string path() const { return m_folder / LootTrackerDb::FileName; }
    void run(const std::string& script) {
        m_rig.runText(script + "return");
        EXPECT_EQ(m_rig.vm.status.Code(), 0);
    }
    // One integer from a query on a second connection.
    std::int64_t query(const char* sql) const {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        // Stays -99 when the statement cannot be prepared or gives no row, so a missing table is
        // not mistaken for a count of 0.
        std::int64_t value = -99;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return value;
    }

    // The order matters at the end of a test: the rig goes first, then the database it points at,
    // then the folder with the file.
    test::TempDir m_folder;
    LootTrackerDb m_db;
    test::ScriptRig m_rig;
};

TEST_F(ScriptLootTrackerOpsTest, SourcesAreCountedAndLootAddsUpPerObject) {
    // 7600 adds a source and 7615 counts one. 7602 answers 0 with two sources present and 1 after
    // the count, so it does not report the number of sources.
    run(LootText("Goblin") + LootOp(7600) + LootText("Goblin") + LootOp(7600) + LootText("Imp") +
        LootOp(7600) + LootOp(7602) + LootText("Goblin") + LootOp(7615) + LootOp(7602) +
        LootText("Goblin") + LootOp(7617) + LootText("Imp") + LootOp(7617) + LootText("None") +
        LootOp(7617));
    EXPECT_EQ(m_rig.ints(), (std::vector<std::int32_t>{0, 1, 1, 0, 0}));
    // Goblin was added twice but has one row.
    EXPECT_EQ(query("SELECT COUNT(*) FROM source"), 2);

    // Op 7616 takes object, amount and source name. Object 995 comes in twice, 3 and then 4, and
    // must end as a single row with 7.
    run(LootInt(995) + LootInt(3) + LootText("Goblin") + LootOp(7616) + LootInt(995) + LootInt(4) +
        LootText("Goblin") + LootOp(7616) + LootInt(526) + LootInt(1) + LootText("Goblin") +
        LootOp(7616) + LootText("Goblin") + LootOp(7604) + LootText("Nobody") + LootOp(7604) +
        LootInt(1) + LootOp(7603) + LootInt(9) + LootOp(7603) + LootInt(1) + LootOp(7605) +
        LootInt(9) + LootOp(7605));
    // The 2 is 7605's answer for source 1: its different objects, 995 and 526, not the 8 items
    // they add up to.
    EXPECT_EQ(m_rig.ints(), (std::vector<std::int32_t>{1, 0, 2, -1}));
    EXPECT_EQ(m_rig.strings(), (std::vector<std::string>{"Goblin", ""}));
    EXPECT_EQ(query("SELECT count FROM loot WHERE objectId=995 AND sourceName='Goblin'"), 7);
    EXPECT_EQ(query("SELECT COUNT(*) FROM loot"), 2);
}

TEST_F(ScriptLootTrackerOpsTest, LootRowsByPositionInObjectOrderOnEveryCall) {
    m_db.runNameStatement(LootTrackerDb::NameStatement::AddSource, "Chest");
    // Added in the order 30, 10, 20, so that object order and insertion order differ.
    m_db.addLoot(30, 5, "Chest");
    m_db.addLoot(10, 2, "Chest");
    m_db.addLoot(20, 9, "Chest");
    // Loot for a name that was never added as a source: source 2 still does not exist and must
    // answer -1.
    m_db.addLoot(15, 1, "Other");
    // Positions from 1; asked twice, past the end, for a missing source.
    run(LootInt(1) + LootInt(1) + LootOp(7606) + LootInt(1) + LootInt(3) + LootOp(7606) +
        LootInt(1) + LootInt(1) + LootOp(7606) + LootInt(1) + LootInt(4) + LootOp(7606) +
        LootInt(1) + LootInt(0) + LootOp(7606) + LootInt(2) + LootInt(1) + LootOp(7606));
    // A call answers object and amount. Position 3 gives 30 and 5, the third by object id;
    // positions 0 and 4 lie outside the three rows and give a pair of -1.
    EXPECT_EQ(m_rig.ints(),
              (std::vector<std::int32_t>{10, 2, 30, 5, 10, 2, -1, -1, -1, -1, -1, -1}));
    // The calls must leave no rows behind in this table; -99 would mean that it is not there.
    EXPECT_EQ(query("SELECT COUNT(*) FROM lootTemp"), 0);
}

TEST_F(ScriptLootTrackerOpsTest, DeletingASourceAndClearingAll) {
    for (const char* source : {"A", "B"}) {
        m_db.runNameStatement(LootTrackerDb::NameStatement::AddSource, source);
        m_db.addLoot(1, 1, source);
    }
    m_db.runNameStatement(LootTrackerDb::NameStatement::AddIgnorePattern, "Bones*");
    // Source A goes but its loot row stays, so two loot rows remain. That leftover row is what
    // 7607 has to clear further down.
    run(LootText("A") + LootOp(7601));  // the source only
    EXPECT_EQ(query("SELECT COUNT(*) FROM source"), 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM loot"), 2);
    run(LootText("B") + LootOp(7608));  // its loot and the source
    EXPECT_EQ(query("SELECT COUNT(*) FROM source"), 0);
    EXPECT_EQ(query("SELECT COUNT(*) FROM loot WHERE sourceName='B'"), 0);
    run(LootOp(7607));
    EXPECT_EQ(query("SELECT COUNT(*) FROM loot"), 0);
    // Clearing the loot leaves the ignore patterns alone.
    EXPECT_EQ(query("SELECT COUNT(*) FROM ignoreLoot"), 1);
}

TEST_F(ScriptLootTrackerOpsTest, IgnorePatternsUntilTheTableIsDropped) {
    // The second "Bones*" adds nothing, so the count is 2. Then 7611 deletes by number and 7610 by
    // text, which takes the count to 1 and 0.
    run(LootText("Bones*") + LootOp(7609) + LootText("Bones*") + LootOp(7609) + LootText("Ash") +
        LootOp(7609) + LootOp(7612) + LootInt(1) + LootOp(7613) + LootInt(7) + LootOp(7613) +
        LootInt(1) + LootOp(7611) + LootOp(7612) + LootText("Ash") + LootOp(7610) + LootOp(7612));
    EXPECT_EQ(m_rig.ints(), (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(m_rig.strings(), (std::vector<std::string>{"Bones*", ""}));

    // 7614 drops the table. Adding "y" afterwards fails without stopping the script; the count
    // then answers -1 and the text is empty.
    run(LootText("x") + LootOp(7609) + LootOp(7614) + LootText("y") + LootOp(7609) + LootOp(7612) +
        LootInt(1) + LootOp(7613));
    EXPECT_EQ(m_rig.ints(), std::vector<std::int32_t>{-1});
    EXPECT_EQ(m_rig.strings(), std::vector<std::string>{""});
    // The next open makes the table again, empty.
    ASSERT_TRUE(m_db.open(path()));
    run(LootOp(7612));
    EXPECT_EQ(m_rig.ints(), std::vector<std::int32_t>{0});
}

TEST_F(ScriptLootTrackerOpsTest, AFailingStepAnswersMinusOne) {
    m_db.runNameStatement(LootTrackerDb::NameStatement::AddSource, "A");
    m_db.runNameStatement(LootTrackerDb::NameStatement::CountSource, "A");
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &locker), SQLITE_OK);
    // The exclusive transaction keeps the tracker's own connection from using the file until the
    // rollback.
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Only the two counts push an answer. The failed 7615 pushes nothing, and the script still
    // ends with status 0.
    run(LootOp(7602) + LootOp(7612) + LootText("A") + LootOp(7615));
    EXPECT_EQ(m_rig.ints(), (std::vector<std::int32_t>{-1, -1}));
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    run(LootOp(7602) + LootText("A") + LootOp(7617));
    EXPECT_EQ(m_rig.ints(), (std::vector<std::int32_t>{1, 1}));  // the locked count changed nothing
}

// Permission bits only. A failed stat gives a value that no masked mode can equal.
std::uint32_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFFFFFu;
}

// The tracker is the user's own: private like every file of the user folder.
TEST_F(ScriptLootTrackerOpsTest, ANewTrackerIsPrivateToTheUser) {
    EXPECT_EQ(ModeOf(path()), 0600u);
}

// A damaged file is kept aside for the user and a new tracker made, so that
// tracking goes on; the next damage keeps its own copy.
TEST_F(ScriptLootTrackerOpsTest, ADamagedTrackerIsMovedAsideAndMadeAnew) {
    m_db.close();
    // Filler without the SQLite header, so the file cannot be opened as a database.
    const std::string damaged(4096, 'x');
    for (const char* kept : {".damaged-1", ".damaged-2"}) {
        SCOPED_TRACE(kept);
        test::WriteFileText(path(), damaged);
        // Made readable for others on purpose, so that the 0600 found below must come from the new
        // file.
        ASSERT_EQ(::chmod(path().c_str(), 0644), 0);
        const auto log = test::CapturedLog::Attach();
        EXPECT_TRUE(m_db.open(path()));
        test::CapturedLog::Detach(log);
        EXPECT_EQ(log->Count("LootTracker.db is damaged"), 1u)
            << testing::PrintToString(log->lines);
        // The copy keeps the damaged bytes unchanged. In the second round the number moves on to
        // 2, as .damaged-1 is taken.
        EXPECT_EQ(test::ReadFileText(path() + kept), damaged);
        EXPECT_EQ(ModeOf(path()), 0600u);
        run(LootText("Goblin") + LootOp(7600) + LootText("Goblin") + LootOp(7615) +
            LootText("Goblin") + LootOp(7617));
        // The answer is 1 in the second round too: the count of the first round went with the
        // damaged file.
        EXPECT_EQ(m_rig.ints(), std::vector<std::int32_t>{1});
        // Closed so that the next round can overwrite the file.
        m_db.close();
    }
}

TEST(ScriptLootTrackerOpsClosed, WithoutATrackerEveryOpAnswersItsDefault) {
    test::ScriptRig rig;
    installClientAndGameStateOps(rig.vm);
    LootTrackerDb closed;
    // No tracker at all and a tracker that was never opened must answer alike. The cast gives both
    // list elements the same type.
    for (LootTrackerDb* db : {static_cast<LootTrackerDb*>(nullptr), &closed}) {
        rig.host.loot = db;
        // 7618 comes last because an unknown op ends the run with status 2; the answers before it
        // can still be read. 7606 gives two of the -1 values, and 7617 answers 0 rather than -1.
        rig.runText(LootText("A") + LootOp(7600) + LootOp(7602) + LootInt(1) + LootInt(1) +
                    LootOp(7606) + LootInt(1) + LootInt(2) + LootText("A") + LootOp(7616) +
                    LootOp(7612) + LootText("A") + LootOp(7617) + LootInt(1) + LootOp(7613) +
                    LootOp(7618) + "return");
        EXPECT_EQ(rig.vm.status.Code(), 2);  // 7618 is not defined
        EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{-1, -1, -1, -1, 0}));
        EXPECT_EQ(rig.strings(), std::vector<std::string>{""});
    }
}

}  // namespace
}  // namespace mrth::tarnwick
