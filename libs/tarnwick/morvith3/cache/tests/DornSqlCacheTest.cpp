/*
 * Covers the everyday work of the SQL store: the order of queued reads, grouping of writes,
 * retries on a locked database, compaction and closing idle files. Jobs are queued first and
 * nothing happens to them until the test calls runRound for a single round or Drain to work the
 * queues off. Results then wait in the store until takeResults passes them to a listener. Timed
 * rules follow the fixture's clock, which the tests move by exact amounts.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tarnwick/morvith3/cache/tests/SqlStoreFixture.h"

namespace mrth::tarnwick {
namespace {

// Keeps the order of the results, which is what the priority test compares.
std::vector<std::int32_t> GroupsOf(const std::vector<SqlReadResult>& results) {
    std::vector<std::int32_t> groups;
    for (const SqlReadResult& result : results) groups.push_back(result.job.group);
    return groups;
}

TEST_F(SqlStoreTest, UrgentReadsGoFirstAndLessUrgentJobsYield) {
    std::vector<TestGroup> groups;
    for (std::int32_t id = 1; id <= 5; ++id) groups.push_back(MakeGroup(id, 1));
    Store(groups);
    auto store = MakeStore();
    const auto index = MakeIndex(groups);
    // The lower the priority value, the sooner a job runs, so these are queued in the reverse of
    // the order they should be served in.
    Read(*store, *index, 1, 1, 3);
    Read(*store, *index, 1, 2, 2);
    Read(*store, *index, 1, 3, 0, true);
    store->runRound();  // the work list was empty: takes the three in and reads group 3
    RecordingListener listener;
    store->takeResults(listener);
    EXPECT_EQ(GroupsOf(listener.found), (std::vector<std::int32_t>{3}));
    // Arrives after the others were taken in. The list is not empty and the
    // sizes were just computed, so the round takes nothing in: its job of
    // priority 2 meets group 4 waiting, yields and ends the round.
    Read(*store, *index, 1, 4, 0, true);
    store->runRound();
    store->takeResults(listener);
    EXPECT_EQ(GroupsOf(listener.found), (std::vector<std::int32_t>{3}));
    Drain(*store);
    store->takeResults(listener);
    // The listener is never cleared, so this is the whole history. Group 4 came last but overtakes
    // the waiting two, then priority 2 goes before priority 3.
    EXPECT_EQ(GroupsOf(listener.found), (std::vector<std::int32_t>{3, 4, 2, 1}));
}

// SQLite calls this as each statement starts, with the prepared statement in the third argument.
// The count goes under the text up to the first space or bracket, so an INSERT INTO counts as
// INSERT, and a lone END, where nothing is found, is taken whole.
int CountStatements(unsigned, void* context, void* statement, void*) {
    auto* counts = static_cast<std::map<std::string, int>*>(context);
    const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    const std::string sql = text == nullptr ? "" : text;
    ++(*counts)[sql.substr(0, sql.find_first_of(" ("))];
    return 0;
}

TEST_F(SqlStoreTest, WritesOfOneArchiveShareOneTransaction) {
    auto store = MakeStore();
    const TestGroup first = MakeGroup(1, 1);
    const auto index = MakeIndex({first});
    Read(*store, *index, 1, 1);  // opens the database
    Drain(*store);
    std::map<std::string, int> counts;
    ASSERT_NE(store->database(1).connection(), nullptr);
    // The trace needs an open connection, hence the read above. Set only now, it does not count
    // the statements run while opening.
    sqlite3_trace_v2(store->database(1).connection(), SQLITE_TRACE_STMT, &CountStatements, &counts);
    // All ten writes are queued before the store gets to run, so they can be taken together: one
    // BEGIN, ten INSERTs, one END.
    for (std::int32_t id = 1; id <= 10; ++id) {
        const TestGroup group = MakeGroup(id, 1);
        store->queueWrite(1, id, test::MakeBuffer(group.container),
                          static_cast<std::int32_t>(group.crc), 1, 2);
    }
    Drain(*store);
    EXPECT_EQ(counts["BEGIN"], 1);
    EXPECT_EQ(counts["END"], 1);
    EXPECT_EQ(counts["INSERT"], 10);
    EXPECT_FALSE(store->database(1).inTransaction());
    // The trace has to go before the test ends: counts is declared after the store and destroyed
    // before it, so a statement run while the store closes would write into a dead map.
    sqlite3_trace_v2(store->database(1).connection(), 0, nullptr, nullptr);
}

TEST_F(SqlStoreTest, BusyDatabaseRequeuesTheReadWithoutAResult) {
    const TestGroup group = MakeGroup(8, 1);
    Store({group});
    const auto index = MakeIndex({group});
    for (const bool openFirst : {true, false}) {
        SCOPED_TRACE(openFirst ? "locked while open" : "locked before the store opens it");
        auto store = MakeStore();
        RecordingListener listener;
        if (openFirst) {
            Read(*store, *index, 1, 8);
            Drain(*store);
            store->takeResults(listener);
            listener.clear();
        }
        SideConnection side(DbPath(1));
        // The exclusive transaction of another connection makes the store find the database busy,
        // once while reading and once while opening it.
        ASSERT_EQ(side.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        Read(*store, *index, 1, 8);
        store->runRound();
        EXPECT_EQ(store->queuedRetries(), 1u);
        store->takeResults(listener);
        // A locked database says nothing about the row, so the group is reported neither found nor
        // missing and stays Queued until the retry.
        EXPECT_TRUE(listener.found.empty());
        EXPECT_TRUE(listener.missing.empty());
        EXPECT_EQ(store->groupState(1, 8), DornSqlCache::Queued);

        ASSERT_EQ(side.Exec("COMMIT"), SQLITE_OK);
        Drain(*store);
        store->takeResults(listener);
        EXPECT_EQ(listener.found.size(), 1u);
        EXPECT_EQ(store->queuedRetries(), 0u);
    }
}

TEST_F(SqlStoreTest, CompactionPicksDatabasesOverFourPercentFree) {
    struct Case {
        std::int32_t freePages;
        bool picked;
    };
    for (const Case c : {Case{5, true}, Case{4, false}}) {
        SCOPED_TRACE(c.freePages);
        auto store = MakeStore();
        const auto index = MakeIndex({MakeGroup(1, 1)});
        Read(*store, *index, 1, 1);
        Drain(*store);
        // Sets the figures by hand: of 100 pages, 5 free is 5 percent and picked, while 4 free is
        // exactly the limit and not.
        store->database(1).setPageFigures(4096, 100, c.freePages);
        EXPECT_EQ(store->pickVacuum(), nullptr);  // not due yet
        m_clock.AdvanceMilliseconds(DornSqlCache::VacuumPeriodMilliseconds);
        EXPECT_EQ(store->pickVacuum() == &store->database(1), c.picked);
        // When a due check finds nothing worth compacting, vacuumEnabled turns false as well.
        EXPECT_EQ(store->vacuumEnabled(), c.picked);
    }
}

TEST_F(SqlStoreTest, SparseDatabaseIsCompactedWhenIdle) {
    std::vector<TestGroup> groups;
    for (std::int32_t id = 0; id < 40; ++id) groups.push_back(MakeGroup(id, 1, 4000));
    Store(groups);
    {
        // The block closes this connection before the store opens the file. Deleting 30 of the 40
        // rows leaves their pages on the free list, as SQLite does not shrink the file by itself.
        SideConnection side(DbPath(1));
        ASSERT_EQ(side.Exec("DELETE FROM cache WHERE KEY >= 10"), SQLITE_OK);
    }
    auto store = MakeStore();
    const auto index = MakeIndex(groups);
    Read(*store, *index, 1, 1);
    Drain(*store);
    const std::int32_t pagesBefore = store->database(1).pageCount();
    // Makes sure the deletion freed enough by the store's measure; otherwise the compaction below
    // would not be due.
    ASSERT_GT(store->database(1).freelistCount() * 100 / pagesBefore, 4);
    m_clock.AdvanceMilliseconds(DornSqlCache::VacuumPeriodMilliseconds);
    store->runRound();  // idle: waits briefly, then compacts
    EXPECT_EQ(store->database(1).freelistCount(), 0);
    EXPECT_LT(store->database(1).pageCount(), pagesBefore);
    store.reset();
    SideConnection side(DbPath(1));
    EXPECT_EQ(side.Integer("PRAGMA freelist_count"), 0);
    // Keys 0 to 9 must survive the compaction.
    EXPECT_EQ(side.Integer("SELECT count(*) FROM cache"), 10);
}

TEST_F(SqlStoreTest, IdleDatabasesCloseAfterTheLastInteractiveRead) {
    auto store = MakeStore();
    const auto index = MakeIndex({MakeGroup(1, 1)});
    Read(*store, *index, 1, 1, 0, true);
    Drain(*store);
    EXPECT_EQ(store->openDatabases(), 1u);
    m_clock.AdvanceMilliseconds(DornSqlCache::IdleCloseMilliseconds - 1);
    // A pending verification could run in this quiet time and leave the database closed, which
    // would look like the idle rule.
    store->database(1).setNeedsVerify(false);
    store->runRound();
    EXPECT_EQ(store->openDatabases(), 1u);
    // One more millisecond reaches the limit exactly, and that is enough to close.
    m_clock.AdvanceMilliseconds(1);
    store->runRound();
    EXPECT_EQ(store->openDatabases(), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
