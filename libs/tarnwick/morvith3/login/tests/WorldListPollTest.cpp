// Polling the world-list download against the local web server.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "httpserver/worldlist/WorldListBody.h"
#include "tarnwick/morvith3/login/WorldList.h"
#include "web/tests/HttpTestUtil.h"

namespace mrth::tarnwick {
namespace {

using test::HttpRoute;

constexpr const char* ListPath = "/worldlist.ws";

HttpRoute ListRoute(const std::vector<std::uint8_t>& body) {
    return HttpRoute::Text(std::string(body.begin(), body.end()), "application/octet-stream");
}

// Polls until a poll answers true; the number of false polls, or -1 when
// it has not decoded in time. Each failed attempt is one more request at
// the server.
int PollUntilLoaded(WorldList& list, const std::string& address) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int polls = 0;
    while (!list.load(address)) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        ++polls;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return polls;
}

class WorldListPollTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server = webtest::StartServer();
        ASSERT_NE(m_server, nullptr);
        m_address = m_server->Url(ListPath);
    }

    std::unique_ptr<test::HttpTestServer> m_server;
    std::string m_address;
};

TEST_F(WorldListPollTest, CreateThenStartThenDecode) {
    m_server->SetRoute(ListPath,
                       ListRoute(test::EncodeWorldList(test::SampleWorldList(169, "127.0.0.1"))));
    WorldList list;
    EXPECT_FALSE(list.isLoading());
    EXPECT_FALSE(list.load(m_address));  // creates the request
    EXPECT_TRUE(list.isLoading());
    EXPECT_TRUE(m_server->Requests().empty());
    EXPECT_FALSE(list.load(m_address));  // starts the GET
    ASSERT_GE(PollUntilLoaded(list, m_address), 0);
    EXPECT_FALSE(list.isLoading());
    EXPECT_EQ(list.worldCount(), 169);
    ASSERT_EQ(m_server->Requests().size(), 1u);
    EXPECT_EQ(m_server->Requests()[0].method, "GET");

    // The next poll starts a fresh download of the new list.
    m_server->SetRoute(ListPath, ListRoute(test::EncodeWorldList({})));
    EXPECT_FALSE(list.load(m_address));
    EXPECT_TRUE(list.isLoading());
    ASSERT_GE(PollUntilLoaded(list, m_address), 0);
    EXPECT_EQ(list.worldCount(), 0);
    EXPECT_EQ(m_server->Requests().size(), 2u);
}

TEST_F(WorldListPollTest, FailuresRetrySilently) {
    const std::vector<std::uint8_t> whole =
        test::EncodeWorldList(test::SampleWorldList(3, "127.0.0.1"));
    HttpRoute cut = ListRoute(whole);
    cut.body.resize(whole.size() - 1);
    HttpRoute silent = HttpRoute::Silence();
    struct Case {
        const char* name;
        HttpRoute route;
    };
    const Case cases[] = {{"404", HttpRoute::Status(404)},
                          {"500", HttpRoute::Status(500, "busy")},
                          {"body cut short", cut},
                          {"silent past the time-out", silent}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldList list;
        list.setTimeoutSeconds(1);
        ASSERT_TRUE(list.applyBody(test::EncodeWorldList({test::WorldListRecord{}})));
        m_server->SetRoute(ListPath, c.route);
        const std::size_t before = m_server->Requests().size();
        // Poll until the failure has been seen and a second attempt is at
        // the server; nothing decodes meanwhile and the old list stays.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_server->Requests().size() < before + 2) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            ASSERT_FALSE(list.load(m_address));
            EXPECT_TRUE(list.isLoading());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(list.worldCount(), 1);
        // The service recovers: the next attempt decodes.
        m_server->SetRoute(ListPath, ListRoute(whole));
        ASSERT_GE(PollUntilLoaded(list, m_address), 0);
        EXPECT_EQ(list.worldCount(), 3);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
