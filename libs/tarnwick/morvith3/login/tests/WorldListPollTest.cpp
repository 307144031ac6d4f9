// Polling the world-list download against the local web server: the retry
// waits of a failing service on the test's clock, and the title's world
// button over them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "LoginScreenTestSupport.h"
#include "core/Clock.h"
#include "httpserver/worldlist/WorldListBody.h"
#include "tarnwick/morvith3/login/LoginTexts.h"
#include "tarnwick/morvith3/login/WorldList.h"
#include "tarnwick/morvith3/login/WorldSelectView.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FakeClock.h"
#include "web/tests/HttpTestUtil.h"

namespace mrth::tarnwick {
namespace {

using test::HttpRoute;

constexpr const char* ListPath = "/worldlist.ws";
// The client's tick.
constexpr std::int64_t TickMilliseconds = 20;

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

// What a failing world-list service sees of a list polled every tick.
struct PollRun {
    int failures = 0;      // downloads that ended without a list
    bool decoded = false;  // a poll answered true
};

// Plays whoever waits for the list for a span of the test's clock: one poll
// each 20 ms tick, the download a poll starts ended before the next tick,
// so the count depends on the retry waits alone.
PollRun PollFor(WorldList& list, test::FakeClock& clock, const std::string& address,
                std::int64_t milliseconds) {
    PollRun run;
    for (std::int64_t elapsed = 0; elapsed < milliseconds; elapsed += TickMilliseconds) {
        clock.AdvanceMilliseconds(TickMilliseconds);
        const bool wasPending = list.retryPending();
        if (list.load(address)) {
            run.decoded = true;
            break;
        }
        if (!wasPending && list.retryPending()) ++run.failures;
        // A list that does not wait asks every other tick: no need to see
        // all of them (each silent one takes its time-out).
        if (run.failures > 10) break;
        list.waitForDownload();
    }
    return run;
}

// The port of a server that has gone: connections to it are refused.
std::string RefusedAddress() {
    const auto gone = webtest::StartServer();
    return gone != nullptr ? gone->Url(ListPath) : std::string();
}

class WorldListRetryTest : public WorldListPollTest {
protected:
    test::FakeClock m_clock;
    ScopedProcessClock m_installed{m_clock};
};

TEST_F(WorldListRetryTest, AFailingServiceIsAskedAFewTimesIn20Seconds) {
    const std::vector<std::uint8_t> whole =
        test::EncodeWorldList(test::SampleWorldList(3, "127.0.0.1"));
    HttpRoute cut = ListRoute(whole);
    cut.body.resize(whole.size() - 1);
    // Far past the list's limit, in chunks that announce no length.
    HttpRoute endless = ListRoute(std::vector<std::uint8_t>(4096, 'x'));
    endless.chunked = true;
    endless.repeatedBodyBytes = 64 * HttpBodyLimits::WorldListBytes;
    struct Case {
        const char* name;
        HttpRoute route;
        bool refused;
        const char* logged;  // why, in each failure's log line
    };
    const Case cases[] = {
        {"endless body past the limit", endless, false, "the answer is larger than"},
        {"an answer that is no world list", HttpRoute::Text("not a world list"), false,
         ": its 16 bytes are not a world list"},
        {"404", HttpRoute::Status(404), false, ": HTTP status 404"},
        {"500", HttpRoute::Status(500, "busy"), false, ": HTTP status 500"},
        {"body cut short", cut, false, "bytes are not a world list"},
        {"silent past the time-out", HttpRoute::Silence(), false, ": Timeout was reached"},
        {"connection refused", {}, true, ": Couldn't connect to server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldList list;
        list.setTimeoutSeconds(1);
        ASSERT_TRUE(list.applyBody(test::EncodeWorldList({test::WorldListRecord{}})));
        m_server->SetRoute(ListPath, c.route);
        const std::string address = c.refused ? RefusedAddress() : m_address;
        ASSERT_FALSE(address.empty());
        const std::size_t before = m_server->Requests().size();

        // Every tick asked before: 500 requests in these 20 seconds. Now
        // the first, then one 5 s after it and one 10 s after that.
        const auto log = test::CapturedLog::Attach();
        const PollRun run = PollFor(list, m_clock, address, 20000);
        test::CapturedLog::Detach(log);
        // Each failure says where, why and when the next try is.
        EXPECT_EQ(log->Count(c.logged), static_cast<std::size_t>(run.failures));
        EXPECT_EQ(log->Count("world list from " + address + ": "),
                  static_cast<std::size_t>(run.failures));
        EXPECT_EQ(log->Count("; asking again in 5000 ms"), 1u);
        EXPECT_FALSE(run.decoded);
        EXPECT_GE(run.failures, 2);  // it does go on trying by itself
        EXPECT_LE(run.failures, 3);
        if (!c.refused) {
            EXPECT_EQ(m_server->Requests().size() - before,
                      static_cast<std::size_t>(run.failures));
        }
        EXPECT_TRUE(list.retryPending());
        EXPECT_TRUE(list.isLoading());
        EXPECT_EQ(list.worldCount(), 1);  // the old list stays

        // The service recovers and is asked at once, without waiting.
        m_server->SetRoute(ListPath, ListRoute(whole));
        list.retryNow();
        ASSERT_FALSE(list.load(m_address));
        EXPECT_FALSE(list.retryPending());
        ASSERT_GE(PollUntilLoaded(list, m_address), 0);
        EXPECT_EQ(list.worldCount(), 3);
    }
}

TEST_F(WorldListRetryTest, ALoadedListStartsTheWaitsAgain) {
    WorldList list;
    m_server->SetRoute(ListPath, HttpRoute::Status(503));
    // Three failures in a row: the next wait is 20 s.
    ASSERT_EQ(PollFor(list, m_clock, m_address, 20000).failures, 3);
    m_server->SetRoute(ListPath, ListRoute(test::EncodeWorldList({})));
    ASSERT_TRUE(PollFor(list, m_clock, m_address, 30000).decoded);

    // After the list, a failure waits the first wait again.
    m_server->SetRoute(ListPath, HttpRoute::Status(503));
    EXPECT_EQ(PollFor(list, m_clock, m_address, WorldList::FirstRetryMilliseconds + 100).failures,
              2);
}

// The title over the list and the local web server, on the test's clock.
class TitleWorldButton : public logintest::LoginScreenFixture {
protected:
    void SetUp() override {
        m_server = webtest::StartServer();
        ASSERT_NE(m_server, nullptr);
        host.list = &m_list;
        host.listAddress = m_server->Url(ListPath);
        screen.state = LoginScreen::LoginFormState;
    }
    // The world button, at the title's bottom edge.
    void ClickWorldButton() { Click(20, host.height - 55); }
    // One tick of the title, then the download it started is let end.
    void TickAndWait() {
        m_clock.AdvanceMilliseconds(TickMilliseconds);
        Tick();
        m_list.waitForDownload();
    }
    std::string_view Line() const { return screen.worldButtonLine(); }

    test::FakeClock m_clock;
    ScopedProcessClock m_installed{m_clock};
    std::unique_ptr<test::HttpTestServer> m_server;
    WorldList m_list;
};

TEST_F(TitleWorldButton, ShowsTheFailureAndAClickAsksAtOnce) {
    m_server->SetRoute(ListPath, HttpRoute::Text("not a world list"));
    EXPECT_EQ(Line(), logintext::ClickToSwitch);
    ClickWorldButton();  // makes the request
    TickAndWait();       // starts it
    EXPECT_EQ(Line(), logintext::Loading);
    TickAndWait();  // sees it fail
    EXPECT_EQ(Line(), logintext::NoWorldList);
    EXPECT_EQ(m_server->Requests().size(), 1u);
    // The title goes on polling, and leaves the service alone for the wait.
    for (int i = 0; i < 200; ++i) TickAndWait();
    EXPECT_EQ(m_server->Requests().size(), 1u);
    EXPECT_EQ(Line(), logintext::NoWorldList);

    // A click asks at once, with no time gone by.
    ClickWorldButton();
    EXPECT_EQ(Line(), logintext::Loading);
    m_list.waitForDownload();
    EXPECT_EQ(m_server->Requests().size(), 2u);
    Tick();
    EXPECT_EQ(Line(), logintext::NoWorldList);

    // Once a list arrives the button switches worlds again.
    m_server->SetRoute(ListPath,
                       ListRoute(test::EncodeWorldList(test::SampleWorldList(4, "127.0.0.1"))));
    ClickWorldButton();
    for (int i = 0; i < 1000 && Line() != logintext::ClickToSwitch; ++i) {
        m_list.waitForDownload();
        Tick();
    }
    EXPECT_EQ(Line(), logintext::ClickToSwitch);
    EXPECT_EQ(m_list.worldCount(), 4);
    EXPECT_EQ(m_server->Requests().size(), 3u);
}

// A screen that only counts its openings.
class CountingWorldSelect final : public WorldSelectView {
public:
    bool isOpen() const override { return false; }
    void open() override { ++opened; }
    void close() override {}
    void tick(const WorldSelectInput&) override {}
    void draw(const WorldSelectFrame&) override {}
    void releaseImages() override {}

    int opened = 0;
};

// The title polls while the list loads; when another poll (the scripts')
// decodes it first, the next tick opens the screen all the same.
TEST_F(TitleWorldButton, AListDecodedByAnotherPollOpensTheScreen) {
    m_server->SetRoute(ListPath,
                       ListRoute(test::EncodeWorldList(test::SampleWorldList(3, "127.0.0.1"))));
    CountingWorldSelect view;
    screen.setWorldSelect(&view);
    ClickWorldButton();
    ASSERT_TRUE(m_list.isLoading());
    EXPECT_EQ(Line(), logintext::Loading);
    bool decoded = false;
    for (int i = 0; i < 1000 && !decoded; ++i) {
        decoded = m_list.load(host.listAddress);
        m_list.waitForDownload();
    }
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(m_list.isLoading());
    EXPECT_EQ(view.opened, 0);
    Tick();
    EXPECT_EQ(view.opened, 1);
    EXPECT_EQ(Line(), logintext::ClickToSwitch);
    Tick();
    EXPECT_EQ(view.opened, 1);  // once
    screen.setWorldSelect(nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick
