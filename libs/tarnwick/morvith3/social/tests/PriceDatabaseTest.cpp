// The price table on a wall clock the test moves, over a file in a
// temporary folder: the import's lines, its transaction, times and bound,
// the retry waits after failed attempts, the 32-bit answer, and opening
// files of another format, with an import time, locked, damaged or hostile. No download
// starts here: every query comes while the refresh time lies ahead.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/Clock.h"

#include "PriceDatabaseTestSupport.h"
#include "tarnwick/morvith3/cache/SqliteSetup.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FakeClock.h"
#include "testsupport/HostileDatabase.h"
#include "testsupport/NonFile.h"

namespace mrth::tarnwick {
namespace {

using Prices = std::vector<std::pair<std::int64_t, std::int64_t>>;
using Status = PriceDatabase::PriceStatus;

// Never asked in these tests: the refresh time always lies ahead.
constexpr const char* Address = "http://127.0.0.1:9/prices.csv";
constexpr const char* PriceRows = "SELECT KEY, PRICE FROM curPrice ORDER BY KEY";
constexpr const char* MetaRows = "SELECT KEY, DATA FROM meta ORDER BY KEY";

std::tuple<std::int64_t, std::int64_t, std::int64_t> Times(const PriceDatabase& db) {
    return {db.importTime(), db.expiryTime(), db.refreshTime()};
}

class PriceDatabaseTest : public testing::Test {
protected:
    void SetUp() override {
        db = file.open(Address);
        ASSERT_NE(db, nullptr);
        ASSERT_TRUE(db->isOpen());
    }
    test::PriceFile file;
    std::unique_ptr<PriceDatabase> db;
};

TEST_F(PriceDatabaseTest, ImportStoresTheQualifyingLinesInOneGo) {
    ASSERT_TRUE(db->importCsv("item,price\n1,100\n2,0\n70000,5\nabc,def\n"));
    EXPECT_EQ(file.rows(PriceRows), (Prices{{1, 100}}));
    const std::int64_t now = test::PriceFile::Start;
    EXPECT_EQ(Times(*db), std::make_tuple(now, now + 14400, now + 13200));
    EXPECT_EQ(file.rows(MetaRows), (Prices{{0, 1}, {1, now}}));
    const PriceDatabase::Price found = db->getPrice(1);
    EXPECT_EQ(std::make_tuple(found.status, found.price), std::make_tuple(Status::Found, 100));
    const PriceDatabase::Price none = db->getPrice(2);
    EXPECT_EQ(std::make_tuple(none.status, none.price), std::make_tuple(Status::Unavailable, -1));

    // Read as scanf's "%d,%I64d" reads them, numbers range-checked.
    ASSERT_TRUE(db->importCsv("h\n 7, 8\n+9,+10\n11,12 and more\n13,14\r\n-3,5\n65535,1\n"
                              "65534,2\n2147483648,5\n15,9223372036854775808\n16 ,17\n18\n"
                              "19,\n,20\n\n"));
    EXPECT_EQ(file.rows(PriceRows),
              (Prices{{1, 100}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {65534, 2}}));
}

TEST_F(PriceDatabaseTest, ABodyCutShortOrWithoutPricesKeepsWhatWasThere) {
    // Without its final line feed nothing is read.
    EXPECT_FALSE(db->importCsv("item,price\n1,100\n2,200"));
    EXPECT_FALSE(db->importCsv(""));
    EXPECT_EQ(file.rows(PriceRows), Prices{});
    const std::int64_t start = test::PriceFile::Start;
    // Two failures in a row: the second waits twice as long.
    EXPECT_EQ(Times(*db), std::make_tuple(0, 0, start + 240));

    file.now = start + 1000;
    ASSERT_TRUE(db->importCsv("item,price\n5,50\n"));
    file.now = start + 2000;
    // A body without one qualifying line is read, and changes nothing
    // but the time of the next attempt.
    EXPECT_TRUE(db->importCsv("item,price\n0,5\n6,-1\n"));
    EXPECT_EQ(file.rows(PriceRows), (Prices{{5, 50}}));
    EXPECT_EQ(Times(*db), std::make_tuple(start + 1000, start + 1000 + 14400, start + 2000 + 120));
    EXPECT_EQ(file.rows(MetaRows), (Prices{{0, 1}, {1, start + 1000}}));
}

TEST_F(PriceDatabaseTest, RetryWaitsDoubleUpToTheRefreshTimeAndAnImportResetsThem) {
    std::vector<std::int64_t> waits;
    for (int i = 0; i < 9; ++i) {
        EXPECT_FALSE(db->importCsv("cut"));
        waits.push_back(db->refreshTime() - file.now);
    }
    EXPECT_EQ(waits, (std::vector<std::int64_t>{120, 240, 480, 960, 1920, 3840, 7680, 13200,
                                                13200}));
    ASSERT_TRUE(db->importCsv("item,price\n5,50\n"));
    EXPECT_FALSE(db->importCsv("cut"));
    EXPECT_EQ(db->refreshTime() - file.now, 120);
}

TEST_F(PriceDatabaseTest, PricesBeyond32BitsAnswerTheLargestInt) {
    ASSERT_TRUE(db->importCsv("item,price\n1,2147483648\n2,1099511627776\n3,2147483647\n"));
    EXPECT_EQ(file.rows(PriceRows),
              (Prices{{1, 2147483648}, {2, 1099511627776}, {3, 2147483647}}));
    for (const std::int32_t item : {1, 2, 3}) {
        SCOPED_TRACE(item);
        const PriceDatabase::Price price = PriceDatabase::lookupPrice(db.get(), item);
        EXPECT_EQ(std::make_tuple(price.status, price.price),
                  std::make_tuple(Status::Found, 2147483647));
    }
}

TEST(PriceDatabaseOpen, AnotherFormatLosesItsPricesAndBecomesThisOne) {
    for (const std::int64_t version : {2, 1}) {
        SCOPED_TRACE(version);
        test::PriceFile file;
        ASSERT_TRUE(file.write(version, file.now - 60, {{4, 520}}));
        const std::unique_ptr<PriceDatabase> db = file.open(Address);
        ASSERT_TRUE(db->isOpen());
        EXPECT_EQ(file.rows(PriceRows), version == 1 ? (Prices{{4, 520}}) : Prices{});
        EXPECT_EQ(file.rows(MetaRows), (Prices{{0, 1}, {1, file.now - 60}}));
    }
}

TEST(PriceDatabaseOpen, TheImportTimeHoldsOnlyWhileItIsCurrent) {
    const std::int64_t now = test::PriceFile::Start;
    struct Case {
        std::int64_t imported;
        std::tuple<std::int64_t, std::int64_t, std::int64_t> times;
    };
    const Case cases[] = {
        {now - 3 * 3600, {now - 3 * 3600, now + 3600, now - 3 * 3600 + 13200}},
        {now - 14400, {now - 14400, now, now - 14400 + 13200}},
        {now - 14401, {0, 0, 0}},
        {now + 1, {0, 0, 0}},
        {-1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imported);
        test::PriceFile file;
        ASSERT_TRUE(file.write(1, c.imported, {}));
        EXPECT_EQ(Times(*file.open(Address)), c.times);
    }
}

TEST(PriceDatabaseOpen, ALockedFileLeavesTheTableUnavailable) {
    test::PriceFile locked;
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(locked.path().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "CREATE TABLE other(x); BEGIN EXCLUSIVE; INSERT INTO other VALUES(1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::unique_ptr<PriceDatabase> db = locked.open(Address);
    ASSERT_NE(db, nullptr);
    EXPECT_FALSE(db->isOpen());
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // Locked, not damaged: nothing was moved.
    EXPECT_FALSE(std::filesystem::exists(locked.path() + ".damaged-1"));

    for (PriceDatabase* unavailable : {db.get(), static_cast<PriceDatabase*>(nullptr)}) {
        const PriceDatabase::Price price = PriceDatabase::lookupPrice(unavailable, 4);
        EXPECT_EQ(std::make_tuple(price.status, price.price),
                  std::make_tuple(Status::Unavailable, -1));
        if (unavailable != nullptr) {
            EXPECT_FALSE(unavailable->importCsv("item,price\n4,1\n"));
        }
    }
    // Without an address there is no table at all.
    EXPECT_EQ(locked.open(""), nullptr);
}

// A file of random bytes, a view in place of a table over a query that
// never ends (which held the open for ever), a trigger on one (which held
// every import for ever), a table of another shape, one of no use, or
// thousands of them: each is kept aside, named in the log with what is
// wrong, and the prices go on in a new file.
TEST(PriceDatabaseOpen, AHostileOrDamagedFileIsKeptAsideAndANewOneMade) {
    for (const test::HostileCase& hostile : test::HostileCases(test::PriceListTables)) {
        SCOPED_TRACE(hostile.Name());
        test::PriceFile file;
        std::string error;
        ASSERT_TRUE(test::MakeHostileDatabase(file.path(), test::PriceListTables, hostile, error))
            << error;
        const auto log = test::CapturedLog::Attach();
        const std::unique_ptr<PriceDatabase> db = file.open(Address);
        test::CapturedLog::Detach(log);
        ASSERT_TRUE(db->isOpen());
        const std::string kept = file.path() + ".damaged-1";
        EXPECT_EQ(log->Count(file.path() + " is damaged: kept as " + kept + ", a new one made ("),
                  1u)
            << testing::PrintToString(log->lines);
        EXPECT_TRUE(std::filesystem::is_regular_file(kept));
        EXPECT_TRUE(db->importCsv("item,price\n4,520\n"));
        EXPECT_EQ(file.rows(PriceRows), (Prices{{4, 520}}));
        EXPECT_EQ(db->getPrice(4).price, 520);
    }
}

// A trigger that another program adds to the open file runs inside the
// import's statements: the import stops at its deadline, stores nothing and
// leaves no transaction open.
TEST(PriceDatabaseImport, AnImportPastItsDeadlineStopsAndStoresNothing) {
    test::PriceFile file;
    const std::unique_ptr<PriceDatabase> db = file.open(Address);
    ASSERT_TRUE(db->isOpen());
    ASSERT_TRUE(db->importCsv("item,price\n4,520\n"));
    ASSERT_TRUE(file.exec(std::string("CREATE TRIGGER endless AFTER INSERT ON curPrice BEGIN "
                                      "SELECT (") +
                          test::EndlessQuery + "); END"));
    test::FakeClock clock;
    {
        const ScopedProcessClock scoped(clock);
        std::atomic<bool> done{false};
        // Only the deadline can end the import: the clock passes it once.
        std::thread mover([&] {
            while (!done.load()) {
                clock.AdvanceMilliseconds(PriceDatabase::ImportMilliseconds / 4);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        file.now += 60;
        EXPECT_FALSE(db->importCsv("item,price\n4,1\n5,1\n"));
        done.store(true);
        mover.join();
    }
    EXPECT_EQ(file.rows(PriceRows), (Prices{{4, 520}}));
    ASSERT_TRUE(file.exec("DROP TRIGGER endless"));
    EXPECT_TRUE(db->importCsv("item,price\n5,50\n"));
    EXPECT_EQ(file.rows(PriceRows), (Prices{{4, 520}, {5, 50}}));
}

// The 5,000-line list of the benchmark is stored whole under the import's
// bounds.
TEST(PriceDatabaseImport, ALongListIsStoredWhole) {
    test::PriceFile file;
    const std::unique_ptr<PriceDatabase> db = file.open(Address);
    std::string body = "id,price\n";
    for (int i = 1; i <= 5000; ++i) body += std::to_string(i) + "," + std::to_string(i * 7) + "\n";
    ASSERT_TRUE(db->importCsv(body));
    EXPECT_EQ(file.rows("SELECT count(*), sum(PRICE) FROM curPrice"),
              (Prices{{5000, 7LL * 5000 * 5001 / 2}}));
}

// SQLite's side files of a kept table, standing there as no regular file: the
// open refuses them without waiting (SQLite would wait for ever reading a
// FIFO journal) and names them, and the file is left as it was; the client
// keeps its table in memory instead.
TEST(PriceDatabaseOpen, ASideFileThatIsNoRegularFileLeavesTheFileUnopened) {
    for (const char* suffix : SqliteSideFileSuffixes) {
        for (const test::NonFile kind : test::NonFiles) {
            SCOPED_TRACE(std::string(test::NonFileName(kind)) + " at " + suffix);
            test::PriceFile file;
            ASSERT_TRUE(file.write(1, file.now - 60, {{4, 520}}));
            const std::string side = file.path() + suffix;
            test::PlacedNonFile placed(kind, side);
            ASSERT_TRUE(placed.Made());
            const auto log = test::CapturedLog::Attach();
            std::unique_ptr<PriceDatabase> db;
            EXPECT_TRUE(placed.EndsWithoutWaiting([&] { db = file.open(Address); }));
            test::CapturedLog::Detach(log);
            ASSERT_NE(db, nullptr);
            EXPECT_FALSE(db->isOpen());
            EXPECT_EQ(log->Count(side + " is not a regular file"), 1u)
                << testing::PrintToString(log->lines);
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(side)));
            // With the side file gone, the prices read as they were kept.
            db.reset();
            std::filesystem::remove(side);
            EXPECT_EQ(file.rows(PriceRows), (Prices{{4, 520}}));
        }
    }
}

}  // namespace
}  // namespace mrth::tarnwick
