// The HTTP group download against the local HTTP server.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/TPSingleton.h"
#include "httpserver/HttpTestServer.h"
#include "tarnwick/morvith3/cache/DornHttpClient.h"

namespace mrth::tarnwick {
namespace {

using test::HttpRoute;
using test::HttpTestServer;
using namespace std::chrono_literals;

// Ends the worker pool after the last test, before the exit handlers.
class WorkerPoolTeardown : public ::testing::Environment {
public:
    void TearDown() override { TPSingleton::Destroy(); }
};
::testing::Environment* const g_workerPoolTeardown =
    ::testing::AddGlobalTestEnvironment(new WorkerPoolTeardown);

// What one callback reported. A failure carries no body and no payload, so both stay empty; the
// payload is the caller's own bytes handed back on success.
struct Outcome {
    std::int32_t archive = 0;
    std::int32_t group = 0;
    bool success = false;
    std::vector<std::uint8_t> body;
    std::vector<std::uint8_t> payload;
    bool urgent = false;
};

class DornHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_server = HttpTestServer::Start({}, error);
        ASSERT_NE(m_server, nullptr) << error;
        m_base = m_server->Url("");
    }

    // The fixed values 11 and 12 turn up as c and v in the query string. The callbacks append to
    // m_outcomes without a lock, so they must run on the thread that pumps, and they hold this
    // fixture, which outlives the clients made inside a test.
    bool Enqueue(DornHttpClient& client, std::int32_t archive, std::int32_t group,
                 std::vector<std::uint8_t> payload = {}) {
        return client.enqueue(
            archive, group, 11, 12, 2, true,
            [this](std::int32_t a, std::int32_t g, const std::shared_ptr<Buffer>& body,
                   const std::vector<std::uint8_t>& data, bool urgent) {
                // Copies the buffer's full capacity, so the zeros behind the content are part of
                // what a test compares.
                m_outcomes.push_back({a, g, true,
                                      std::vector<std::uint8_t>(body->data(), body->data() + body->capacity()),
                                      data, urgent});
            },
            [this](std::int32_t a, std::int32_t g, bool urgent) {
                m_outcomes.push_back({a, g, false, {}, {}, urgent});
            },
            payload);
    }

    // Waits for a total, not for new outcomes, so a test that pumps twice clears m_outcomes in
    // between. The 30 second limit turns a lost callback into a failed check instead of a hang.
    void PumpUntil(DornHttpClient& client, std::size_t outcomes) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (m_outcomes.size() < outcomes && std::chrono::steady_clock::now() < deadline) {
            client.pump();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_EQ(m_outcomes.size(), outcomes);
    }

    std::unique_ptr<HttpTestServer> m_server;
    std::string m_base;
    std::vector<Outcome> m_outcomes;
};

// A negative value is written with its sign, so -5 appears as c=-5.
TEST(DornHttpRequestTest, GroupUrl) {
    EXPECT_EQ(DornHttpRequest::groupUrl("http://b", 7, 1234, 927, -5, 3),
              "http://b/group?m=0&a=7&k=927&g=1234&c=-5&v=3");
}

TEST_F(DornHttpClientTest, FetchesGroupsAndRefusesWrongContent) {
    m_server->SetGroup(7, 1234, {1, 2, 3});
    DornHttpClient client(m_base, 31);
    ASSERT_TRUE(Enqueue(client, 7, 1234, {9}));
    ASSERT_TRUE(Enqueue(client, 7, 99));  // not in the catalogue: 404
    PumpUntil(client, 2);
    // The two transfers may finish in either order, so the outcomes are told apart by group and
    // not by position.
    const Outcome& found = m_outcomes[0].group == 1234 ? m_outcomes[0] : m_outcomes[1];
    const Outcome& missing = m_outcomes[0].group == 1234 ? m_outcomes[1] : m_outcomes[0];
    EXPECT_TRUE(found.success);
    EXPECT_EQ(found.body, (std::vector<std::uint8_t>{1, 2, 3, 0, 0}));  // two trailing zeros
    EXPECT_EQ(found.payload, std::vector<std::uint8_t>{9});
    EXPECT_TRUE(found.urgent);
    EXPECT_FALSE(missing.success);
    const auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Either request may have reached the server first. The values checked here are the same for
    // both, so the order does not matter.
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(HttpTestServer::QueryValue(requests[0].target, "k"), "31");
    EXPECT_EQ(HttpTestServer::QueryValue(requests[0].target, "c"), "11");
    EXPECT_EQ(HttpTestServer::QueryValue(requests[0].target, "v"), "12");

    // A 200 answer of another content type is a failure.
    m_outcomes.clear();
    // The route now answers for the same group that was served a moment ago, so the failure can
    // only come from the changed answer.
    m_server->SetRoute("/group", HttpRoute::Text("<html></html>", "text/html"));
    ASSERT_TRUE(Enqueue(client, 7, 1234));
    PumpUntil(client, 1);
    EXPECT_FALSE(m_outcomes[0].success);
    EXPECT_EQ(m_outcomes[0].group, 1234);
}

TEST(DornHttpClientLimitTest, ATwentyFirstRequestWaitsForAFreedSlot) {
    // Group 0 is answered; every other group gets no answer at all.
    HttpTestServer::Options options;
    // Requests that get no answer keep their slots taken, which holds the client at its limit for
    // as long as the test needs.
    options.fallback = HttpRoute::Silence();
    std::string error;
    auto server = HttpTestServer::Start(options, error);
    ASSERT_NE(server, nullptr) << error;
    server->SetGroup(1, 0, {5});
    // Declared before the client, so it still exists if a callback runs while the client is being
    // destroyed. Success and failure both count, since either one frees a slot.
    std::size_t done = 0;
    DornHttpClient client(server->Url(""), 927);
    auto enqueue = [&](std::int32_t group) {
        return client.enqueue(
            1, group, 0, 0, 2, false,
            [&](std::int32_t, std::int32_t, const std::shared_ptr<Buffer>&,
                const std::vector<std::uint8_t>&, bool) { ++done; },
            [&](std::int32_t, std::int32_t, bool) { ++done; }, {});
    };
    // Group 0 starts first, so the pool's workers do not hold it back.
    ASSERT_TRUE(enqueue(0));
    client.pump();
    for (std::int32_t group = 1; group < 20; ++group) ASSERT_TRUE(enqueue(group));
    // Group 0 and groups 1 to 19 make 20 requests. The next one is turned away with false and not
    // kept for later, which is why the test has to offer it again.
    EXPECT_FALSE(enqueue(20));
    // Until a pump sees group 0 done, its slot stays taken.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (done == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        client.pump();
        // The counter changes only inside pump, so looking at it right after the call tells
        // whether the slot was still taken during this round.
        if (done == 0) {
            EXPECT_EQ(client.activeCount(), 20u);
            EXPECT_FALSE(enqueue(20));
        }
    }
    ASSERT_EQ(done, 1u);
    // One of 20 has ended, which leaves 19 and room for exactly the request refused before.
    EXPECT_EQ(client.activeCount(), 19u);
    EXPECT_TRUE(enqueue(20));
    server.reset();  // ends the silent transfers before the client waits for them
}

TEST_F(DornHttpClientTest, AReplacedRequestNeverStarts) {
    m_server->SetGroup(2, 5, {4});
    DornHttpClient client(m_base, 927);
    ASSERT_TRUE(Enqueue(client, 2, 5, {1}));
    // No pump has run since the first call, so that request is still queued. The second one for
    // the same archive and group takes its place, leaving one queued entry, one transfer and the
    // later payload.
    ASSERT_TRUE(Enqueue(client, 2, 5, {2}));
    EXPECT_EQ(client.queuedCount(), 1u);
    PumpUntil(client, 1);
    EXPECT_EQ(m_outcomes[0].payload, std::vector<std::uint8_t>{2});
    EXPECT_EQ(m_server->Requests().size(), 1u);
}

}  // namespace
}  // namespace mrth::tarnwick
