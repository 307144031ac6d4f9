// The bounds every statement runs under, on a fake process clock that the
// statements themselves move (a SQL function advances it): a statement past
// its deadline stops, and not before; a raised cancel flag (the bound's or
// the connection's) stops it; a budget stops it after so many of the
// handler's calls; a statement within its bounds runs to its end, and
// another thread's bound does not stop it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "core/Clock.h"
#include "core/MonotonicTime.h"
#include "tarnwick/morvith3/cache/SqliteGuard.h"
#include "tarnwick/morvith3/cache/SqliteSetup.h"
#include "testsupport/FakeClock.h"
#include "testsupport/HostileDatabase.h"

namespace mrth::tarnwick {
namespace {

// Counts to the argument's end (or for ever), calling tick(1) once a row.
constexpr const char* TickingCount =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE tick() AND x < ?) "
    "SELECT count(*) FROM c";
constexpr std::int64_t Endless = INT64_MAX;

class SqliteGuardTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(initSqlite());
        ASSERT_EQ(sqlite3_open(SqliteInMemoryPath, &m_db), SQLITE_OK);
        guardSqliteConnection(m_db, &m_connectionCancel);
        ASSERT_EQ(
            sqlite3_create_function(m_db, "tick", 0, SQLITE_UTF8, this, &Tick, nullptr, nullptr),
            SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(m_db); }

    // Each row moves the clock by a millisecond.
    static void Tick(sqlite3_context* context, int, sqlite3_value**) {
        auto* self = static_cast<SqliteGuardTest*>(sqlite3_user_data(context));
        self->m_clock.AdvanceMilliseconds(1);
        ++self->m_ticks;
        sqlite3_result_int(context, 1);
    }

    // Runs the count to rows on db; SQLite's code.
    static int Count(sqlite3* db, std::int64_t rows, std::int64_t& counted) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, TickingCount, -1, &stmt, nullptr) != SQLITE_OK)
            return SQLITE_ERROR;
        sqlite3_bind_int64(stmt, 1, rows);
        const int code = sqlite3_step(stmt);
        counted = code == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return code;
    }

    test::FakeClock m_clock;
    ScopedProcessClock m_scopedClock{m_clock};
    std::atomic<bool> m_connectionCancel{false};
    sqlite3* m_db = nullptr;
    std::int64_t m_ticks = 0;
};

TEST_F(SqliteGuardTest, AStatementPastItsDeadlineStopsAndNotBefore) {
    constexpr std::uint64_t Deadline = 200;
    const std::uint64_t start = GetMonotonicTimeMs();
    const SqliteBound bound(Deadline);
    std::int64_t counted = 0;
    EXPECT_EQ(Count(m_db, Endless, counted), SQLITE_INTERRUPT);
    EXPECT_EQ(bound.stopped(), SqliteStop::Deadline);
    const std::uint64_t ran = GetMonotonicTimeMs() - start;
    EXPECT_GE(ran, Deadline);
    // Stopped at the handler's first call past it.
    EXPECT_LT(ran, Deadline + SqliteProgressSteps);
    EXPECT_GE(m_ticks, static_cast<std::int64_t>(Deadline));
}

TEST_F(SqliteGuardTest, AStatementWithinItsBoundsRunsToItsEnd) {
    // Many of the handler's calls, each well inside the deadline.
    constexpr std::int64_t Rows = 100000;
    const SqliteBound bound(Rows * 2);
    std::int64_t counted = 0;
    EXPECT_EQ(Count(m_db, Rows, counted), SQLITE_ROW);
    EXPECT_EQ(counted, Rows);
    EXPECT_EQ(bound.stopped(), SqliteStop::None);
}

TEST_F(SqliteGuardTest, ARaisedCancelFlagStopsTheStatement) {
    for (const bool byBound : {true, false}) {
        SCOPED_TRACE(byBound ? "the bound's flag" : "the connection's flag");
        std::atomic<bool> cancel{true};
        m_connectionCancel.store(!byBound);
        // A deadline that never comes.
        const SqliteBound bound(UINT64_MAX, byBound ? &cancel : nullptr);
        std::int64_t counted = 0;
        EXPECT_EQ(Count(m_db, Endless, counted), SQLITE_INTERRUPT);
        EXPECT_EQ(bound.stopped(), SqliteStop::Cancelled);
        EXPECT_LE(m_ticks, SqliteProgressSteps);
        m_ticks = 0;
    }
    m_connectionCancel.store(false);
    std::int64_t counted = 0;
    EXPECT_EQ(Count(m_db, 5000, counted), SQLITE_ROW);
}

TEST_F(SqliteGuardTest, ABudgetStopsTheStatementAfterSoManyCalls) {
    const SqliteBound bound(UINT64_MAX, nullptr, 3);
    std::int64_t counted = 0;
    EXPECT_EQ(Count(m_db, Endless, counted), SQLITE_INTERRUPT);
    EXPECT_EQ(bound.stopped(), SqliteStop::Budget);
    // Some rows a thousand steps, four calls.
    EXPECT_LE(m_ticks, 4 * SqliteProgressSteps);
}

TEST_F(SqliteGuardTest, AnOuterBoundStopsTheStatementsOfTheInnerOnes) {
    std::atomic<bool> cancel{false};
    const SqliteBound outer(UINT64_MAX, &cancel);
    for (const bool raised : {false, true}) {
        SCOPED_TRACE(raised ? "raised" : "lowered");
        cancel.store(raised);
        const SqliteBound inner(UINT64_MAX);
        std::int64_t counted = 0;
        EXPECT_EQ(Count(m_db, raised ? Endless : 5000, counted),
                  raised ? SQLITE_INTERRUPT : SQLITE_ROW);
        EXPECT_EQ(inner.stopped(), raised ? SqliteStop::Cancelled : SqliteStop::None);
    }
    EXPECT_EQ(outer.stopped(), SqliteStop::Cancelled);
}

// A connection shared by threads (serialised): each statement stops by the
// bound of the thread that steps it.
TEST_F(SqliteGuardTest, AnotherThreadsBoundDoesNotStopTheStatement) {
    sqlite3* shared = nullptr;
    ASSERT_EQ(sqlite3_open_v2(SqliteInMemoryPath, &shared,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                              nullptr),
              SQLITE_OK);
    guardSqliteConnection(shared);
    ASSERT_EQ(
        sqlite3_create_function(shared, "tick", 0, SQLITE_UTF8, this, &Tick, nullptr, nullptr),
        SQLITE_OK);
    std::atomic<bool> expired{false};
    std::atomic<bool> done{false};
    std::thread other([&] {
        // Passed at once, while this thread's statement runs.
        const SqliteBound bound(0);
        expired.store(true);
        while (!done.load()) std::this_thread::yield();
    });
    while (!expired.load()) std::this_thread::yield();
    const SqliteBound bound(UINT64_MAX);
    std::int64_t counted = 0;
    EXPECT_EQ(Count(shared, 50000, counted), SQLITE_ROW);
    EXPECT_EQ(counted, 50000);
    done.store(true);
    other.join();
    sqlite3_close(shared);
}

}  // namespace
}  // namespace mrth::tarnwick
