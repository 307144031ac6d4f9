// Web answers far larger than what they stand for, against the local test
// server: the hiscore page, the price list and an interface image are each
// refused at their own limit, with the reason in the log, and nothing of
// them reaches the tables. A price list that fits is imported on the worker
// pool while the logic thread's queries go on.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "PriceDatabaseTestSupport.h"
#include "httpserver/HttpTestServer.h"
#include "httpserver/PriceCsvBody.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/net/ClientPacketSink.h"
#include "tarnwick/morvith3/social/ClientHiscoreLookup.h"
#include "testsupport/CapturedLog.h"
#include "web/HttpBodyLimits.h"
#include "web/WebImage.h"

namespace mrth::tarnwick {
namespace {

using namespace std::chrono_literals;
using Status = PriceDatabase::PriceStatus;

constexpr const char* LimitHiscorePath = "/m=hiscore_vethra/hiscore_lookup.ws";
constexpr const char* LimitPricePath = "/prices.csv";
constexpr const char* LimitImagePath = "/banner.png";
// Far past every limit; the server makes it as it sends.
constexpr std::uint64_t LimitHugeBytes = std::uint64_t{512} << 20;

class NoLimitPackets final : public ClientPacketSink {
public:
    bool sendClientPacket(OutboundPacket&) override { return false; }
};

bool WaitForLimit(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class WebAnswerLimitTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server = test::HttpTestServer::Start({}, error);
        ASSERT_TRUE(server) << error;
        log = test::CapturedLog::Attach();
    }
    void TearDown() override { test::CapturedLog::Detach(log); }

    std::unique_ptr<test::HttpTestServer> server;
    std::shared_ptr<test::CapturedLog> log;
};

TEST_F(WebAnswerLimitTest, OversizeAnswersAreRefusedAtTheirOwnLimit) {
    enum Owner { Hiscore, Prices, Image };
    struct Case {
        const char* what;
        Owner owner;
        const char* path;
        const char* type;
        std::uint64_t limit;
        bool chunked;  // no length announced: refused once the limit is passed
    };
    const Case cases[] = {
        {"hiscore page, announced", Hiscore, LimitHiscorePath, "text/plain",
         HttpBodyLimits::HiscorePageBytes, false},
        {"hiscore page, unannounced", Hiscore, LimitHiscorePath, "text/plain",
         HttpBodyLimits::HiscorePageBytes, true},
        {"price list, announced", Prices, LimitPricePath, "text/csv",
         HttpBodyLimits::PriceListBytes, false},
        {"price list, unannounced", Prices, LimitPricePath, "text/csv",
         HttpBodyLimits::PriceListBytes, true},
        {"web image, announced", Image, LimitImagePath, "image/png", HttpBodyLimits::WebImageBytes,
         false},
        {"web image, unannounced", Image, LimitImagePath, "image/png",
         HttpBodyLimits::WebImageBytes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::HttpRoute route = test::HttpRoute::Text("1,2\n", c.type);
        route.repeatedBodyBytes = LimitHugeBytes;
        route.chunked = c.chunked;
        server->SetRoute(c.path, route);
        log->lines.clear();

        if (c.owner == Hiscore) {
            NoLimitPackets sink;
            ClientPacketSender sender{sink};
            ClientHiscoreLookup lookup{sender, [this] { return server->Url("/"); }};
            lookup.setRoute(HiscoreLookup::WebRoute);
            lookup.start("Zed", 0);
            ASSERT_TRUE(WaitForLimit([&] {
                lookup.handleResponse();
                return lookup.getState() != HiscoreLookup::Running;
            }));
            EXPECT_EQ(lookup.getState(), HiscoreLookup::Failed);
            EXPECT_EQ(lookup.message(), "An HTTP error has occurred");
        } else if (c.owner == Prices) {
            test::PriceFile file;
            const std::unique_ptr<PriceDatabase> db = file.open(server->Url(LimitPricePath));
            EXPECT_EQ(db->refresh(), Status::NotCurrent);
            db->waitForDownload();
            EXPECT_EQ(db->refresh(), Status::NotCurrent);
            // Nothing to import, and the next try waits like any failure.
            EXPECT_FALSE(db->hasImport());
            EXPECT_FALSE(db->hasDownload());
            EXPECT_EQ(db->refreshTime(), file.now + PriceDatabase::RetrySeconds);
            EXPECT_EQ(file.rows("SELECT KEY, PRICE FROM curPrice").size(), 0u);
        } else {
            WebImage image(server->Url(LimitImagePath));
            ASSERT_TRUE(WaitForLimit([&] { return image.poll() != WebImage::Loading; }));
            EXPECT_EQ(image.poll(), WebImage::None);
        }

        const std::string reason = c.chunked
                                       ? "it ran past the " + std::to_string(c.limit) + " bytes"
                                       : "it announces " + std::to_string(LimitHugeBytes) +
                                             " bytes, more than the " + std::to_string(c.limit);
        EXPECT_EQ(log->Count(std::string("the answer of ") + server->Url(c.path) +
                             " is refused: " + reason),
                  1u)
            << (log->lines.empty() ? std::string("(no log)") : log->lines.back());
    }
}

TEST_F(WebAnswerLimitTest, APriceListIsImportedOffTheLogicThread) {
    // The largest list there is, every item once, then lines to skip up to
    // nearly the limit: the most work an answer can hand the import.
    std::vector<test::PriceCsvLine> lines;
    for (std::int64_t item = PriceDatabase::FirstItem; item <= PriceDatabase::LastItem; ++item)
        lines.push_back({item, item * 3});
    std::string body = test::EncodePriceCsv(lines);
    while (body.size() + 16 < HttpBodyLimits::PriceListBytes) body += "skipped,line\n";
    server->SetRoute(LimitPricePath, test::HttpRoute::Text(body, test::PriceCsvType));

    test::PriceFile file;
    const std::unique_ptr<PriceDatabase> db = file.open(server->Url(LimitPricePath));
    EXPECT_EQ(db->refresh(), Status::NotCurrent);
    db->waitForDownload();
    // This query hands the body over and returns: the import is the pool's.
    EXPECT_EQ(db->refresh(), Status::NotCurrent);
    EXPECT_TRUE(db->hasImport());
    EXPECT_FALSE(db->hasDownload());
    // Queries go on meanwhile, over the same connection (this one may also
    // take the import's outcome, when it has ended).
    const PriceDatabase::Price during = db->getPrice(7);
    EXPECT_TRUE(during.status == Status::NotCurrent ||
                (during.status == Status::Found && during.price == 21));
    db->waitForImport();
    const PriceDatabase::Price found = db->getPrice(PriceDatabase::LastItem);
    EXPECT_EQ(found.status, Status::Found);
    EXPECT_EQ(found.price, PriceDatabase::LastItem * 3);
    EXPECT_FALSE(db->hasImport());
    EXPECT_NE(db->lastImportThread(), std::thread::id());
    EXPECT_NE(db->lastImportThread(), std::this_thread::get_id());
    EXPECT_EQ(db->importTime(), file.now);
    EXPECT_EQ(file.rows("SELECT KEY, PRICE FROM curPrice").size(),
              static_cast<std::size_t>(PriceDatabase::LastItem));
    EXPECT_EQ(log->Count("the price list gave 65534 prices"), 1u);
}

TEST_F(WebAnswerLimitTest, ClosingDuringAnImportStopsIt) {
    std::string body = "id,price\n";
    while (body.size() + 16 < HttpBodyLimits::PriceListBytes) body += "5,9\n";
    server->SetRoute(LimitPricePath, test::HttpRoute::Text(body, test::PriceCsvType));
    test::PriceFile file;
    std::unique_ptr<PriceDatabase> db = file.open(server->Url(LimitPricePath));
    (void)db->refresh();
    db->waitForDownload();
    (void)db->refresh();
    ASSERT_TRUE(db->hasImport());
    // Waits for the import to let go of the connection; ASan and TSan see
    // any use of it after the close.
    PriceDatabase::shutdown(db);
    EXPECT_EQ(db, nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick
