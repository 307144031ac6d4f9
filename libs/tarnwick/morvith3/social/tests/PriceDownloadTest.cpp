// The price table's downloads against the local test server, on a wall
// clock the test moves: when a query starts one, what a finished one
// imports, and the waits after failed ones, counted at the server.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "PriceDatabaseTestSupport.h"
#include "core/Clock.h"
#include "httpserver/HttpTestServer.h"
#include "httpserver/PriceCsvBody.h"
#include "testsupport/FakeClock.h"

namespace mrth::tarnwick {
namespace {

using Status = PriceDatabase::PriceStatus;

constexpr const char* PricePath = "/prices.csv";
constexpr std::int64_t Hour = 3600;

class PriceDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server = mrth::test::HttpTestServer::Start({}, error);
        ASSERT_TRUE(server) << error;
        server->SetRoute(PricePath, mrth::test::HttpRoute::Text(
                                        mrth::test::EncodePriceCsv({{4, 520}, {6, 31}}),
                                        mrth::test::PriceCsvType));
    }
    std::unique_ptr<PriceDatabase> open() { return file.open(server->Url(PricePath)); }
    std::size_t downloads() const { return server->Requests().size(); }

    std::unique_ptr<mrth::test::HttpTestServer> server;
    test::PriceFile file;
};

TEST_F(PriceDownloadTest, AQueryStartsADownloadOnceTheRefreshTimeHasPassed) {
    struct Case {
        std::int64_t age;
        Status status;
        bool download;
    };
    const Case cases[] = {
        {5 * Hour, Status::NotCurrent, true},
        {3 * Hour, Status::Found, false},
        {3 * Hour + 45 * 60, Status::Found, true},
    };
    std::size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        test::PriceFile aged;
        ASSERT_TRUE(aged.write(1, aged.now - c.age, {{4, 400}}));
        const std::unique_ptr<PriceDatabase> db = aged.open(server->Url(PricePath));
        EXPECT_EQ(db->refresh(), c.status);
        EXPECT_EQ(db->hasDownload(), c.download);
        db->waitForDownload();
        if (c.download) ++expected;
        EXPECT_EQ(downloads(), expected);
        // Current prices answer while the download runs, and an item
        // without a row has none.
        if (c.status == Status::Found) {
            EXPECT_EQ(db->getPrice(9).status, Status::Unavailable);
            EXPECT_EQ(db->hasDownload(), false);  // the finished one was read
        }
    }
}

TEST_F(PriceDownloadTest, AFinishedDownloadIsImportedByTheNextQuery) {
    for (const char* type : {"text/csv", "text/comma-separated-values"}) {
        SCOPED_TRACE(type);
        server->SetRoute(PricePath, mrth::test::HttpRoute::Text("id,price\n4,520\n", type));
        test::PriceFile fresh;
        const std::unique_ptr<PriceDatabase> db = fresh.open(server->Url(PricePath));
        const PriceDatabase::Price pending = db->getPrice(4);
        EXPECT_EQ(std::make_tuple(pending.status, pending.price),
                  std::make_tuple(Status::NotCurrent, -1));
        db->waitForDownload();
        // The next query hands the body to the import, a later one reads it.
        EXPECT_EQ(db->getPrice(4).status, Status::NotCurrent);
        db->waitForImport();
        const PriceDatabase::Price found = db->getPrice(4);
        EXPECT_EQ(std::make_tuple(found.status, found.price), std::make_tuple(Status::Found, 520));
        EXPECT_EQ(db->importTime(), fresh.now);
        EXPECT_FALSE(db->hasDownload());
        EXPECT_FALSE(db->hasImport());
    }
    EXPECT_EQ(downloads(), 2u);
}

TEST_F(PriceDownloadTest, AFailedDownloadWaitsLongerAfterEachFailure) {
    const mrth::test::HttpRoute failures[] = {
        mrth::test::HttpRoute::Status(500, "id,price\n4,520\n"),
        mrth::test::HttpRoute::Text("id,price\n4,520\n", "text/html"),
        mrth::test::HttpRoute::Text("\n", "text/csv"),
    };
    std::size_t expected = 0;
    for (const mrth::test::HttpRoute& route : failures) {
        SCOPED_TRACE(route.contentType + std::to_string(route.status));
        server->SetRoute(PricePath, route);
        test::PriceFile fresh;
        const std::unique_ptr<PriceDatabase> db = fresh.open(server->Url(PricePath));
        // Many queries, one request; then none until each wait is over.
        for (const std::int64_t wait : {120, 240, 480}) {
            for (int i = 0; i < 5; ++i) EXPECT_EQ(db->refresh(), Status::NotCurrent);
            db->waitForDownload();
            ++expected;
            EXPECT_EQ(downloads(), expected);
            const std::int64_t failedAt = fresh.now;
            EXPECT_EQ(db->refresh(), Status::NotCurrent);  // reads the failure
            EXPECT_EQ(db->refreshTime(), failedAt + wait);
            fresh.now = failedAt + wait;
            EXPECT_EQ(db->getPrice(4).status, Status::NotCurrent);
            EXPECT_FALSE(db->hasDownload());
            fresh.now = failedAt + wait + 1;
        }
        EXPECT_EQ(downloads(), expected);
    }
}

// A trigger another program adds to the open file runs inside every write
// of the import on the worker pool, for ever, and the client's shutdown
// waited for it: the shutdown's cancel stops the statement. The process
// clock stands still, so nothing else can.
TEST_F(PriceDownloadTest, AShutdownStopsAnImportThatWouldNotEnd) {
    std::unique_ptr<PriceDatabase> db = open();
    EXPECT_EQ(db->getPrice(4).status, Status::NotCurrent);
    db->waitForDownload();
    ASSERT_TRUE(file.exec(std::string("CREATE TRIGGER endless AFTER INSERT ON curPrice BEGIN "
                                      "SELECT (") +
                          mrth::test::EndlessQuery + "); END"));
    mrth::test::FakeClock still;
    const ScopedProcessClock scoped(still);
    // Hands the download to the import, which meets the trigger.
    EXPECT_EQ(db->getPrice(4).status, Status::NotCurrent);
    ASSERT_TRUE(db->hasImport());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PriceDatabase::shutdown(db);
    EXPECT_EQ(db, nullptr);
    // Nothing of the stopped import was stored.
    EXPECT_EQ(file.rows("SELECT count(*), 0 FROM curPrice"),
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}}));
}

}  // namespace
}  // namespace mrth::tarnwick
