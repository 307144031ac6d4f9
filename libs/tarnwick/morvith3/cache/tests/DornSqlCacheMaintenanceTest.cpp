/*
 * Exercises the slow jobs of the SQL store: the first scan of an archive, the later verification
 * of its rows, and moving the database files to another folder. Rows are usually written to disk
 * first, then a fresh store is made over them and driven from the test's own thread with runRound
 * or Drain. Group states and a listener show what the store concluded. Where the rows on disk
 * matter, the store is destroyed before a side connection reads the file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tarnwick/morvith3/cache/tests/SqlStoreFixture.h"

namespace mrth::tarnwick {
namespace {

TEST_F(SqlStoreTest, FirstUseScanReportsMatchingRowsAndDeletesUnlistedOnes) {
    // Rows 1 to 4 meet an index of 1, 2, 4 and 6. Row 1 matches and is reported; row 2 differs
    // from the index and counts as missing, but stays on disk; row 3 is not listed and goes; 6 has
    // no row at all.
    const TestGroup kept = MakeGroup(1, 1);
    const TestGroup stale = MakeGroup(2, 1);
    const TestGroup unlisted = MakeGroup(3, 1);
    const TestGroup absentCrc = MakeGroup(4, 1);
    Store({kept, stale, unlisted, absentCrc});

    auto store = MakeStore();
    TestGroup newer = MakeGroup(2, 2);
    TestGroup noCrc = absentCrc;
    // A listed group whose index entry has CRC 0 still counts as missing, yet its row is deleted
    // like an unlisted one.
    noCrc.crc = 0;
    const auto index = MakeIndex({kept, newer, noCrc, MakeGroup(6, 1)});
    store->setArchiveIndex(1, index, false);
    store->setStoreState(1, DornSqlCache::ScanWanted);
    store->runRound();
    EXPECT_EQ(store->storeState(1), DornSqlCache::Scanned);
    RecordingListener listener;
    store->takeResults(listener);
    ASSERT_EQ(listener.found.size(), 1u);
    EXPECT_TRUE(listener.found[0].fromScan);
    EXPECT_EQ(listener.found[0].job.group, 1);
    EXPECT_EQ(BytesOf(listener.found[0].job.data), kept.payload);
    EXPECT_EQ(store->groupState(1, 1), DornSqlCache::Stored);
    EXPECT_EQ(store->groupState(1, 2), DornSqlCache::Missing);
    EXPECT_EQ(store->groupState(1, 6), DornSqlCache::Missing);
    EXPECT_EQ(store->missingCount(1), 3);  // 2, 4 and 6

    Drain(*store);
    store.reset();
    SideConnection side(DbPath(1));
    EXPECT_EQ(side.Integer("SELECT count(*) FROM cache"), 2);  // 1 and the stale 2
    EXPECT_EQ(side.Integer("SELECT count(*) FROM cache WHERE KEY IN (3, 4)"), 0);
}

TEST_F(SqlStoreTest, ScanOfANewFileEndsReadyWithEverythingMissing) {
    auto store = MakeStore();
    const auto index = MakeIndex({MakeGroup(1, 1), MakeGroup(2, 1)});
    store->setStoreState(1, DornSqlCache::ScanWanted);
    // Without the worker's index the scan waits (the round idles, no spin).
    store->runRound();
    EXPECT_EQ(store->storeState(1), DornSqlCache::ScanWanted);
    EXPECT_EQ(store->openDatabases(), 0u);
    store->setArchiveIndex(1, index, false);
    store->runRound();
    // With no row to report the scan ends in Ready, whereas the scan above, which had a found
    // group to hand over, ended in Scanned.
    EXPECT_EQ(store->storeState(1), DornSqlCache::Ready);
    EXPECT_EQ(store->groupState(1, 2), DornSqlCache::Missing);
    EXPECT_EQ(store->missingCount(1), 2);
}

TEST_F(SqlStoreTest, VerificationYieldsToInteractiveReadsAndResumes) {
    std::vector<TestGroup> groups;
    for (std::int32_t id = 0; id < 50; ++id) groups.push_back(MakeGroup(id, 1, 40));
    Store(groups);
    auto store = MakeStore();
    std::vector<TestGroup> newer = groups;
    // Group 7 is the one row that no longer matches, which gives the missing count of 1 at the
    // end.
    newer[7] = MakeGroup(7, 2, 40);
    const auto index = MakeIndex(newer);
    // Open the database once, with an ordinary read.
    Read(*store, *index, 1, 0);
    Drain(*store);
    // The true marks the already open database for verification.
    store->setArchiveIndex(1, index, true);
    EXPECT_TRUE(store->database(1).needsVerify());

    std::int32_t rowsSeen = 0;
    bool asked = false;
    // The hook runs once for each verified row and queues an interactive read at the tenth. The
    // asked flag matters because rowsSeen is reset later: the second pass reaches 10 again and
    // would otherwise interrupt itself.
    SqlCacheTestAccess::SetVerifyRowHook(*store, [&](std::int32_t) {
        if (++rowsSeen == 10 && !asked) {
            asked = true;
            Read(*store, *index, 1, 1, 0, true);  // the game asks meanwhile
        }
    });
    store->runRound();
    // The pass gave way before row 40, so that group is still Unknown and the database keeps its
    // mark.
    EXPECT_TRUE(store->database(1).needsVerify());
    EXPECT_EQ(store->groupState(1, 40), DornSqlCache::Unknown);
    Drain(*store);  // the interactive read

    // Quiet period: no verification yet.
    rowsSeen = 0;
    store->runRound();
    EXPECT_EQ(rowsSeen, 0);
    m_clock.AdvanceMilliseconds(DornSqlCache::QuietMilliseconds);
    store->runRound();
    // All 50 rows are seen, so the interrupted pass starts over from the first row instead of
    // going on after the tenth.
    EXPECT_EQ(rowsSeen, 50);
    EXPECT_FALSE(store->database(1).needsVerify());
    EXPECT_EQ(store->groupState(1, 40), DornSqlCache::Stored);
    EXPECT_EQ(store->groupState(1, 7), DornSqlCache::Missing);
    EXPECT_EQ(store->missingCount(1), 1);
    EXPECT_FALSE(store->database(1).isOpen());
}

TEST_F(SqlStoreTest, MoveToTheSameFolderDoesNothing) {
    Store({MakeGroup(1, 1)});
    auto store = MakeStore();
    store->moveFiles(FilePath(StoreFolder()));
    EXPECT_FALSE(store->isMoving());
    // Moves replace what is at the target, so here the file must be neither replaced nor removed.
    EXPECT_TRUE(FilePath(DbPath(1)).IsFile());
}

TEST_F(SqlStoreTest, MoveTakesEveryDatabaseToTheNewFolderReplacingTargets) {
    const TestGroup group = MakeGroup(1, 1);
    Store({group}, 1);
    Store({group}, 2);
    const std::string target = m_dir / "moved";
    ASSERT_TRUE(FilePath(target).CreateWithOpenAcl());
    {
        // An older file at the target is replaced.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DbPath(2, target).c_str(), &db), SQLITE_OK);
        // This table marks the old file. If the move had left it in place, the count at the end
        // would be 1.
        sqlite3_exec(db, "CREATE TABLE other(x)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    auto store = MakeStore();
    const auto index = MakeIndex({group});
    Read(*store, *index, 1, 1);
    Drain(*store);
    ASSERT_TRUE(store->database(1).isOpen());
    // Archive 2's database is not opened before the move: its file moves too.

    store->moveFiles(FilePath(target));
    EXPECT_FALSE(store->isMoving());
    EXPECT_EQ(store->folder().View(), target);
    EXPECT_FALSE(FilePath(StoreFolder()).Exists());
    // A database that was open before the move is open again afterwards, at its new path.
    EXPECT_TRUE(store->database(1).isOpen());
    EXPECT_EQ(store->database(1).path().View(), DbPath(1, target));

    RecordingListener listener;
    // Takes out the result of the read made before the move, so the 2 below counts just the reads
    // from the new folder.
    store->takeResults(listener);
    listener.clear();
    Read(*store, *index, 1, 1);
    Read(*store, *index, 2, 1);
    Drain(*store);
    store->takeResults(listener);
    EXPECT_EQ(listener.found.size(), 2u);
    store.reset();
    SideConnection side(DbPath(2, target));
    EXPECT_EQ(side.Integer("SELECT count(*) FROM sqlite_master WHERE name = 'other'"), 0);
}

TEST_F(SqlStoreTest, StopDuringAMoveJoinsTheMoveThread) {
    Store({MakeGroup(1, 1)});
    auto store = MakeStore();
    const auto index = MakeIndex({MakeGroup(1, 1)});
    Read(*store, *index, 1, 1);
    Drain(*store);
    // Held here, the archive cannot be moved: the move thread keeps trying.
    ASSERT_TRUE(SqlCacheTestAccess::Claim(*store, 1));
    // Unlike moveFiles, this hands the work to a thread, so the test polls until the move shows as
    // running, for 2000 sleeps of a millisecond at the most.
    store->moveTo(FilePath(m_dir / "elsewhere"));
    for (int i = 0; i < 2000 && !store->isMoving(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(store->isMoving());
    // The claim is still held here and released afterwards, so stop returns only if the move
    // thread gives up instead of waiting for the archive.
    store->stop();
    EXPECT_FALSE(store->isMoving());
    SqlCacheTestAccess::Release(*store, 1);
    EXPECT_TRUE(FilePath(DbPath(1)).IsFile());
}

}  // namespace
}  // namespace mrth::tarnwick
