// The website route of the hiscore lookup against the local test server:
// the request as sent, the answer read once it is done, and the failures.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "httpserver/HiscoreCsvBody.h"
#include "httpserver/HttpTestServer.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/net/ClientPacketSink.h"
#include "tarnwick/morvith3/social/ClientHiscoreLookup.h"

namespace mrth::tarnwick {
namespace {

// The page of table 1, which every lookup in these tests asks for; a start with another table
// would need its own route on the server.
constexpr const char* LookupPath = "/m=hiscore_vethra_solo/hiscore_lookup.ws";

// Refuses each packet, so a lookup that went to the game server by mistake would fail instead of
// seeming to work.
class NoPackets final : public ClientPacketSink {
public:
    bool sendClientPacket(OutboundPacket&) override { return false; }
};

class HiscoreWebLookupTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server = test::HttpTestServer::Start({}, error);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // server.
        ASSERT_TRUE(server) << error;
        lookup.setRoute(HiscoreLookup::WebRoute);
    }
    // Ticks until the lookup is no longer running (at most 10 s).
    HiscoreLookup::State finish() {
        // A steady clock, so a change of the system time cannot shorten or stretch the wait. When
        // time runs out the state returned is still Running, and the caller's check fails instead
        // of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (lookup.getState() == HiscoreLookup::Running &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lookup.handleResponse();
        }
        return lookup.getState();
    }

    std::unique_ptr<test::HttpTestServer> server;
    NoPackets sink;
    ClientPacketSender sender{sink};
    // The server does not exist yet when the lookup is built, so the address comes from a function
    // called later, after SetUp.
    ClientHiscoreLookup lookup{sender, [this] { return server->Url("/"); }};
};

TEST_F(HiscoreWebLookupTest, AnAnswerFillsTheTables) {
    test::HiscoreCsvBody answer;
    answer.overall = {10, 1500, 250000};
    // Fills all the skill lines with unranked rows, since the activity line is only reached after
    // the full set of skills.
    answer.skills.assign(test::HiscoreCsvBody::SkillLines, {-1, 1, -1});
    answer.skills[0] = {3, 50, 1000};
    answer.activities = {{1, 0, 4600000000}};
    // The route must be in place before start, which sends the request.
    server->SetRoute(LookupPath, test::HttpRoute::Text(test::EncodeHiscoreCsv(answer)));
    lookup.start("Zed Ab", 1);
    EXPECT_EQ(finish(), HiscoreLookup::ResultsPresent);
    // The website counts ranks from 1 and the tables from 0, so 10 is stored as 9 and, below, 3 as
    // 2; the unranked -1 stays.
    EXPECT_EQ(lookup.overall(), (HiscoreEntry{9, 250000}));
    EXPECT_EQ(lookup.skill(0), (HiscoreEntry{2, 1000}));
    EXPECT_EQ(lookup.skill(1), (HiscoreEntry{-1, -1}));
    EXPECT_EQ(lookup.activity(0), (HiscoreEntry{0, 4600000000}));
    const auto requests = server->Requests();
    // Ticking many times in finish polls the one request and sends no further ones.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, std::string(LookupPath) + "?player=Zed%20Ab");
    EXPECT_EQ(requests[0].Header("Accept"), "application/json");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(HiscoreWebLookupTest, FailuresAreStoredWithTheirMessage) {
    struct Case {
        const char* what;
        test::HttpRoute route;
        std::string message;
    };
    const Case cases[] = {
        {"not found", test::HttpRoute::Status(404), "An HTTP error has occurred"},
        {"overall line only", test::HttpRoute::Text("5,6,7\n"), "No data found"},
        {"empty body", test::HttpRoute::Text(""), "Overall rank data in response malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server->SetRoute(LookupPath, c.route);
        // Starts again from the failed state without a reset. The messages differ from case to
        // case, so one left over from the last lookup would be noticed.
        lookup.start("Zed", 1);
        EXPECT_EQ(finish(), HiscoreLookup::Failed);
        EXPECT_EQ(lookup.message(), c.message);
    }
}

TEST_F(HiscoreWebLookupTest, ACancelledLookupIsLetGo) {
    server->SetRoute(LookupPath, test::HttpRoute::Silence());
    lookup.start("Zed", 1);
    EXPECT_EQ(lookup.getState(), HiscoreLookup::Running);
    // Cancelling brings the lookup back to idle by itself, with no tick and no answer.
    lookup.cancel();
    EXPECT_EQ(lookup.getState(), HiscoreLookup::Idle);
    // Another route has no address: the request fails without a peer, and
    // stays running until a tick reads it, however soon it ends.
    lookup.setRoute(2);
    lookup.start("Zed", 1);
    // Gives the request time to end by itself, so that the running state checked next shows that
    // only handleResponse moves the lookup on.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(lookup.getState(), HiscoreLookup::Running);
    EXPECT_EQ(finish(), HiscoreLookup::Failed);
    EXPECT_EQ(lookup.message(), "An HTTP error has occurred");
}

}  // namespace
}  // namespace mrth::tarnwick
