// The login's region load against the fake game server on loopback, over
// the loading cache served from memory (its maps archive holds the sample
// region, the location groups enciphered under the sample keys). A region
// packet with damaged keys, and a connection the server closes while the
// region's groups are held back, both end the load: the client is back on
// the title, says so in its log and tells the player. The process clock is
// the test's and stands still, so neither waits for the load's deadline.
#include <memory>
#include <string>

#include "LoadingTestSupport.h"
#include "LoginTestSupport.h"
#include "gameserver/RegionPacketEncoder.h"
#include "tarnwick/morvith3/world/ConfigDefinitionServices.h"
#include "testsupport/CapturedLog.h"

namespace mrth::tarnwick::logintest {
// Its own namespace: the login tests share a unity build.
namespace regionnettest {
namespace {

using mrth::test::FakeGameServer;
using mrth::test::FakeReply;

constexpr std::int32_t LocalIndex = 1;
constexpr std::int32_t MapsArchive = 5;

struct Row {
    const char* name;
    bool damagedKeys;
    // The region's groups do not come, and the server closes the
    // connection once the client sends its first loading keep-alive.
    bool closeInLoading;
    std::int32_t endState;
    const char* logged;  // empty: no load given up
};

// The row's interface first: behind the client (over a megabyte) its base
// would lie further from the object's start than the sanitizer's type
// check allows.
class ClientRegionNet : public testing::WithParamInterface<Row>, public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        client.useArchiveProvider(&m_cache);
        client.setLoadingSubsystems(worldtest::MakeFakes(m_fakes));
        client.loadingSubsystems().definitions = std::make_unique<ConfigDefinitionServices>();
        bool indexes = false;
        for (int tick = 0; tick < 100 && client.loadingStage() != 130; ++tick) {
            if (client.loadingStage() == 40 && !indexes) {
                m_cache.deliverAllIndexes();
                indexes = true;
            }
            client.updateLoading();
        }
        ASSERT_EQ(client.loadingStage(), 130);
        client.setServerPacketSource(nullptr);  // the game connection
        (void)useFakeClock();
        enter(Client::GameStateTitleScreen);
    }
    void TearDown() override {
        LoginTest::TearDown();
        m_server.reset();
    }

    worldtest::LoadingTestProvider m_cache{mrth::test::BuildLoadingCache()};
    worldtest::FakeState m_fakes;
    std::unique_ptr<FakeGameServer> m_server;
};

TEST_P(ClientRegionNet, TheLoginsRegionLoadEndsOneWayOrTheOther) {
    const Row& row = GetParam();
    FakeGameServer::Options options;
    FakeReply reply;
    reply.fields.localPlayerIndex = LocalIndex;
    options.scripts[0].replies = {reply};
    if (row.closeInLoading) {
        options.closeOnClientPacket = Client::LoadingKeepAlivePacket;
        m_cache.heldArchives = {MapsArchive};
    }
    options.damagedRegionKeys = row.damagedKeys;
    std::string error;
    m_server = FakeGameServer::Start(options, error);
    ASSERT_NE(m_server, nullptr) << error;
    useServer(*m_server);
    const auto log = mrth::test::CapturedLog::Attach();

    typeLogin("Player One", "open sesame");
    enter(Client::GameStateLoggingIn);
    ASSERT_TRUE(tickUntilState(Client::GameStateLoadingRegion, Client::GameStateTitleScreen));
    ASSERT_EQ(client.gameState(), Client::GameStateLoadingRegion) << client.loginMessage()[1];
    EXPECT_TRUE(tickUntilState(row.endState));
    EXPECT_EQ(client.gameState(), row.endState);
    if (*row.logged != '\0') {
        EXPECT_EQ(log->Count(row.logged), 1u);
        EXPECT_EQ(log->Count("back to the title"), 1u);
        EXPECT_EQ(client.loginMessage()[1], "You were disconnected from the server.");
    } else {
        EXPECT_EQ(log->Count("Map region load given up"), 0u);
    }
    mrth::test::CapturedLog::Detach(log);
    EXPECT_TRUE(m_server->failures().empty()) << m_server->failures()[0];
}

const Row Rows[] = {
    {"TheRightKeys", false, false, Client::GameStateInGame, ""},
    {"DamagedKeys", true, false, Client::GameStateTitleScreen,
     "Map region load given up: map group l50_50 cannot be unpacked"},
    {"ClosedWhileLoading", false, true, Client::GameStateTitleScreen,
     "Map region load given up: the connection to the game server was lost"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ClientRegionNet, testing::ValuesIn(Rows),
                         [](const testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace regionnettest
}  // namespace mrth::tarnwick::logintest
