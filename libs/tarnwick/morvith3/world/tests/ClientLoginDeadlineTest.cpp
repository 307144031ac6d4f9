// Logins that the fake game server on loopback never lets end: a first
// packet announced longer than what comes while the server's ticks keep
// feeding the read, a reply that stops half way with its socket open, a
// reply cut by a close, a first packet longer than its type can hold, and
// a reconnect reply that stops half way.
// The attempt's deadline (the settings' login time limit) or the failed
// read ends each: the client is back on the title with the refusal's lines
// and says why in its log. The clock is the test's and moves only where a
// row says so: a row that waits for the deadline shows first that the
// login does not end by itself.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "core/MonotonicTime.h"
#include "gameserver/RegionPacketEncoder.h"
#include "testsupport/CapturedLog.h"

namespace mrth::tarnwick::logintest {
// Its own namespace: the login tests share a unity build.
namespace deadlinetest {
namespace {

using mrth::test::FakeGameServer;
using mrth::test::FakeReply;

constexpr std::int32_t LocalIndex = 1;
// The login time limit LoginTest sets.
constexpr std::uint64_t LoginLimitMs = 10000;
// Real time the client is ticked before the clock moves, to show the login
// would not end by itself.
constexpr auto HeldFor = std::chrono::milliseconds(400);
constexpr std::uint32_t FeedEveryMs = 20;

enum class Server { FeedsTooLongFirstPacket, StallsMidReply, ClosesMidReply, FirstPacketTooLong };

struct Row {
    const char* name;
    Server server;
    bool waitsForDeadline;
    const char* firstLine;
    const char* logged;
};

class ClientLoginDeadline : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        client.setServerPacketSource(nullptr);  // the game connection
        m_clock = &useFakeClock();
        enter(Client::GameStateTitleScreen);
    }
    void TearDown() override {
        LoginTest::TearDown();
        m_server.reset();
    }

    static FakeGameServer::Options OptionsFor(Server kind) {
        FakeGameServer::Options options;
        FakeReply reply;
        reply.fields.localPlayerIndex = LocalIndex;
        switch (kind) {
            case Server::FeedsTooLongFirstPacket:
                // The sample stream's length made larger, as a damaged
                // byte would; the server's ticks follow as the rest.
                reply.fields.firstPacketBody = mrth::test::EncodeSampleLoginStream(LocalIndex);
                reply.fields.announcedBodyBytes = 0xFFFF;
                options.tickMilliseconds = FeedEveryMs;
                break;
            case Server::StallsMidReply:
                reply.fault = FakeReply::Fault::StallPartWay;
                break;
            case Server::ClosesMidReply:
                reply.fault = FakeReply::Fault::ClosePartWay;
                break;
            case Server::FirstPacketTooLong:
                // Type 2 has 14 bytes.
                reply.fields.firstPacketType = 2;
                reply.fields.firstPacketBody = std::vector<std::uint8_t>(15, 1);
                break;
        }
        options.scripts[0].replies = {reply};
        return options;
    }
    // Ticks as the program does for the time given; false when the game
    // state left the one given (20 unless said) meanwhile.
    bool stillLoggingInAfter(std::chrono::milliseconds span,
                             std::int32_t state = Client::GameStateLoggingIn) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
            client.tick();
            if (client.gameState() != state) return false;
            if (ServerConnection* connection = client.connectionIfMade()) {
                (void)connection->waitIncoming(10'000'000);
            }
        }
        return true;
    }

    mrth::test::FakeClock* m_clock = nullptr;
    std::unique_ptr<FakeGameServer> m_server;
};

TEST_F(ClientLoginDeadline, ALoginThatCannotEndReturnsToTheTitleAndSaysWhy) {
    const Row rows[] = {
        {"feeds a first packet longer than it sends", Server::FeedsTooLongFirstPacket, true,
         "Connection timed out.", "Login given up: the game server at"},
        {"stalls in mid-reply", Server::StallsMidReply, true, "Connection timed out.",
         "Login given up: the game server at"},
        {"closes in mid-reply", Server::ClosesMidReply, false, "No response from server.",
         "Login step failed"},
        {"a first packet longer than its type", Server::FirstPacketTooLong, false,
         "No response from server.", "Login step failed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string error;
        m_server = FakeGameServer::Start(OptionsFor(row.server), error);
        ASSERT_NE(m_server, nullptr) << error;
        useServer(*m_server);
        const auto log = mrth::test::CapturedLog::Attach();
        client.setLoginMessage("", "", "");

        typeLogin("Player One", "open sesame");
        enter(Client::GameStateLoggingIn);
        if (row.waitsForDeadline) {
            for (int i = 0; i < 2000 && m_server->blocks().empty(); ++i) {
                EXPECT_TRUE(stillLoggingInAfter(std::chrono::milliseconds(10)));
            }
            ASSERT_EQ(m_server->blocks().size(), 1u);
            EXPECT_TRUE(stillLoggingInAfter(HeldFor));
            // A moment before the deadline nothing changes; at it the
            // login ends with the next tick.
            m_clock->AdvanceMilliseconds(LoginLimitMs - 1);
            client.tick();
            EXPECT_EQ(client.gameState(), Client::GameStateLoggingIn);
            m_clock->AdvanceMilliseconds(1);
            client.tick();
            EXPECT_EQ(client.gameState(), Client::GameStateTitleScreen);
        } else {
            EXPECT_TRUE(tickUntilState(Client::GameStateTitleScreen));
        }
        EXPECT_EQ(client.gameState(), Client::GameStateTitleScreen);
        EXPECT_EQ(client.loginMessage()[0], row.firstLine);
        EXPECT_EQ(log->Count(row.logged), 1u);
        mrth::test::CapturedLog::Detach(log);
        EXPECT_EQ(m_server->connectionCount(), 1u) << "no second attempt by itself";
        EXPECT_TRUE(m_server->failures().empty()) << m_server->failures()[0];
        m_server.reset();
    }
}

// The reconnect of state 40 has the same deadline: a session lost in game
// whose reconnect reply stops half way, its socket open, does not hold the
// client in state 40; it is given up as a login is, back on the title.
TEST_F(ClientLoginDeadline, AReconnectThatCannotEndReturnsToTheTitle) {
    FakeGameServer::Options options;
    FakeReply loggedIn;
    loggedIn.fields.localPlayerIndex = LocalIndex;
    FakeReply reconnect;
    reconnect.code = 15;
    reconnect.reconnectBody = {7, 7};
    reconnect.fault = FakeReply::Fault::StallPartWay;
    options.scripts = {{false, {loggedIn}, {}}, {false, {reconnect}, {}}};
    // The first session ends once its region is loaded.
    options.closeOnClientPacket = Client::RegionLoadedPacket;
    std::string error;
    m_server = FakeGameServer::Start(options, error);
    ASSERT_NE(m_server, nullptr) << error;
    useServer(*m_server);
    const auto log = mrth::test::CapturedLog::Attach();
    // A frame was drawn just now: the lost session is reconnected. (The
    // close may reach the cycle of the very tick that enters the game.)
    client.setLastFrameMs(static_cast<std::int64_t>(GetMonotonicTimeMs()));
    typeLogin("Player One", "open sesame");
    enter(Client::GameStateLoggingIn);
    ASSERT_TRUE(tickUntilState(Client::GameStateReconnecting, Client::GameStateTitleScreen));
    ASSERT_EQ(client.gameState(), Client::GameStateReconnecting) << client.loginMessage()[1];
    const auto packets = m_server->clientPackets();
    EXPECT_TRUE(std::any_of(packets.begin(), packets.end(), [](const auto& packet) {
        return packet.type == Client::RegionLoadedPacket;
    })) << "the first session was in game";

    for (int i = 0; i < 2000 && m_server->blocks().size() < 2; ++i) {
        EXPECT_TRUE(stillLoggingInAfter(std::chrono::milliseconds(10),
                                        Client::GameStateReconnecting));
    }
    ASSERT_EQ(m_server->blocks().size(), 2u);
    EXPECT_EQ(m_server->blocks()[1].type, 18) << "a reconnect block";
    EXPECT_TRUE(stillLoggingInAfter(HeldFor, Client::GameStateReconnecting));
    m_clock->AdvanceMilliseconds(LoginLimitMs - 1);
    client.tick();
    EXPECT_EQ(client.gameState(), Client::GameStateReconnecting);
    m_clock->AdvanceMilliseconds(1);
    client.tick();
    EXPECT_EQ(client.gameState(), Client::GameStateTitleScreen);
    EXPECT_EQ(client.loginMessage()[0], "Connection timed out.");
    EXPECT_EQ(log->Count("Login given up: the game server at"), 1u);
    mrth::test::CapturedLog::Detach(log);
    EXPECT_EQ(m_server->connectionCount(), 2u);
    EXPECT_TRUE(m_server->failures().empty()) << m_server->failures()[0];
}

}  // namespace
}  // namespace deadlinetest
}  // namespace mrth::tarnwick::logintest
