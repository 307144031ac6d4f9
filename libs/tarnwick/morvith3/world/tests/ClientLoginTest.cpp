// The login against the fake game server: blocks decoded with the test
// private key, outcomes 16 and 17, refusals, waits, a lost connection and a
// block the key refuses.
#include <sqlite3.h>

#include <chrono>
#include <optional>
#include <tuple>

#include "ClientScriptRun.h"
#include "LoginTestSupport.h"
#include "ServerPacketTestSupport.h"
#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/SampleRegion.h"
#include "cachebuilder/ScriptAssembler.h"
#include "core/MonotonicTime.h"
#include "core/NameCodec.h"
#include "gameserver/ClientPacketFields.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "gameserver/RegionPacketEncoder.h"
#include "gameserver/SampleHiscores.h"
#include "gameserver/ServerPacketEncoder.h"
#include "gameserver/SocialListRecords.h"
#include "platform/AppContext.h"
#include "platform/FileLocations.h"
#include "platform/TextInputRequest.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldServer.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/TypedVarDefinitions.h"
#include "tarnwick/morvith3/config/TypedVarStore.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/net/ClientInventory.h"
#include "tarnwick/morvith3/net/InboundPacket.h"
#include "tarnwick/morvith3/net/LoginRequest.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/LootTrackerDb.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/Projectile.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/world/ServerValueState.h"
#include "tarnwick/clientlib/input/TouchGestureHandler.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/WorldMapServices.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "testsupport/ChildProgram.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"
#include "web/TotpTrustStore.h"
#include "worldmapinfo/WorldMapFixture.h"
#include "worldmapinfo/WorldMapRig.h"
#include "zoneupdates/RecordingWorld.h"
#include "zoneupdates/ZoneSamples.h"

namespace mrth::tarnwick::logintest {
namespace {

using mrth::test::FakeConnectionScript;
using mrth::test::FakeGameServer;
using mrth::test::FakeReply;

FakeReply LoggedInReply() {
    FakeReply reply;
    reply.fields.trustTokenFlag = true;
    reply.fields.trustToken = 0x0A0B0C0D;
    reply.fields.rightsLevel = 2;
    reply.fields.accountFlag = true;
    reply.fields.localPlayerIndex = 5;
    reply.fields.accountType = 3;
    reply.fields.accountId = 4242;
    reply.fields.userId = 99;
    reply.fields.firstPacketBody = mrth::test::EncodeSampleLoginStream(5);
    return reply;
}

std::unique_ptr<FakeGameServer> StartServer(std::vector<FakeConnectionScript> scripts) {
    FakeGameServer::Options options;
    options.scripts = std::move(scripts);
    std::string error;
    auto server = FakeGameServer::Start(options, error);
    EXPECT_NE(server, nullptr) << error;
    return server;
}

class ClientLogin : public LoginTest {
protected:
    // Logged in through server, in game.
    void logIn(FakeGameServer& server) {
        useServer(server);
        typeLogin("Player One", "open sesame");
        enter(Client::GameStateLoggingIn);
        ASSERT_TRUE(tickUntilState(Client::GameStateInGame, Client::GameStateTitleScreen));
        ASSERT_EQ(client.gameState(), Client::GameStateInGame) << client.loginMessage()[1];
    }
    // Ticks until the server's friend list and friend channel have come.
    bool waitForSocialLists() {
        for (int i = 0; i < 3000 && client.gameState() == Client::GameStateInGame; ++i) {
            if (client.friendSystem().friendListState() == FriendSystem::Loaded &&
                client.friendChannel() != nullptr)
                return true;
            (void)client.serverConnection().waitIncoming(1'000'000);
            client.tick();
        }
        return false;
    }
    // The fake game server's program streaming its samples, with the extra
    // option given, logged in to and in game; the typed variables its
    // samples set are defined first. Null (with a failure) when it did not start.
    std::unique_ptr<mrth::test::ChildProgram> logInToSampleServer(const std::string& option) {
        initVarTypeCodecs();
        initVarTypeDefaults();
        m_definitions.emplace(
            std::vector<mrth::test::ConfigFile>{{ConfigGroups::TypedVariable, 1, {1, 0}},
                                                {ConfigGroups::TypedVariable, 2, {1, 36}}},
            2, ArchiveOptions{});
        (void)m_definitions->archive().requestAll();
        client.setTypedVarDefinitions(std::make_unique<TypedVarDefinitions>(
            &m_definitions->archive(), ConfigGroups::TypedVariable));
        client.setHuffmanCodec(worldtest::PlainHuffmanCodec());
        std::string error;
        auto program = mrth::test::ChildProgram::Start(
            {{std::string(MRTH_BINARY_DIR) + "/tools/gameserver/gameserver", "--samples", option},
             {},
             false},
            error);
        EXPECT_NE(program, nullptr) << error;
        if (!program) return nullptr;
        const auto line = program->WaitForLine("listening on 127.0.0.1:", std::chrono::seconds(20));
        EXPECT_TRUE(line) << program->Output();
        if (!line) return nullptr;
        usePort(static_cast<std::uint16_t>(std::stoi(line->substr(line->rfind(':') + 1))));
        client.setServerPacketSource(nullptr);
        typeLogin("Player One", "open sesame");
        enter(Client::GameStateLoggingIn);
        EXPECT_TRUE(tickUntilState(Client::GameStateInGame, Client::GameStateTitleScreen));
        EXPECT_EQ(client.gameState(), Client::GameStateInGame);
        return program;
    }
    // Lets the writer's thread put the last packets on the wire, then
    // disconnects and waits for the server program to end; false when its
    // output did not.
    bool disconnectFromSampleServer(mrth::test::ChildProgram& program) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < until) {
            (void)client.serverConnection().waitIncoming(20'000'000);
            client.tick();
        }
        client.disconnect();
        program.CloseInput();
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(20)), 0);
        return program.WaitForOutputEnd(std::chrono::seconds(20));
    }
    // The reader ends after the socket is shut down; the queue is drained.
    void loseConnection() {
        ServerConnection& connection = client.serverConnection();
        connection.close();
        for (int i = 0; i < 2000 && connection.getState() == ServerConnection::Connected; ++i) {
            (void)connection.waitIncoming(10'000'000);
            InboundPacket packet;
            while (client.receiveServerPacket(packet)) packet.freeBody();
        }
        ASSERT_EQ(connection.getState(), ServerConnection::Idle);
    }

    std::optional<mrth::test::InMemoryArchive> m_definitions;
};

TEST_F(ClientLogin, LogsInAndCarriesEveryField) {
    const std::int32_t hash = computeLoginNameHash("Player One");
    client.totpTrustStore()->set(hash, 0x01020304);
    auto server = StartServer({{false, {LoggedInReply()}, {}}});
    logIn(*server);

    ASSERT_TRUE(server->waitForBlocks(1));
    const mrth::test::DecodedLoginBlock block = server->blocks()[0];
    EXPECT_EQ(block.type, 16);
    EXPECT_EQ(block.revision, 212);
    EXPECT_EQ(block.protocolConstant, 1);
    EXPECT_EQ(block.headerConstant, 4);
    EXPECT_EQ(block.clientKind, 0);
    EXPECT_EQ(block.platformByte, 0);
    EXPECT_EQ(block.serverKey, FakeGameServer::DefaultServerKey);
    // Kind 0 carries the stored trust token.
    EXPECT_EQ(block.authenticatorKind, 0);
    EXPECT_EQ(block.authenticatorBytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(block.credentialKind, 0);
    EXPECT_EQ(block.secret, "open sesame");
    EXPECT_EQ(block.loginName, "Player One");
    EXPECT_EQ(block.sessionParameter, "");
    // The identifier file starts empty each run.
    EXPECT_EQ(block.machineId,
              (std::array<std::uint8_t, 24>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(block.trailerConstant, 4);
    EXPECT_EQ(block.buildConstant,
              static_cast<std::int32_t>(GameServiceSettings::DefaultClientBuild));

    const Client::AccountFields& account = client.account();
    EXPECT_EQ(account.rightsLevel, 2);
    // Ctrl+C copies the chat from rights 2 on.
    EXPECT_EQ(client.gestureFields().accountLevel, 2);
    EXPECT_TRUE(account.accountFlag);
    EXPECT_EQ(account.localPlayerIndex, 5);
    EXPECT_EQ(account.accountType, 3);
    EXPECT_EQ(account.accountId, 4242u);
    EXPECT_EQ(account.userId, 99u);
    EXPECT_EQ(client.totpTrustStore()->get(hash), 0x0A0B0C0D);
    EXPECT_EQ(client.savedSeeds(), block.seeds);
    EXPECT_EQ(client.loginMessage()[0], "Success!");
    EXPECT_EQ(client.serverConnection().getState(), ServerConnection::Connected);
    EXPECT_EQ(client.loginCredentials()->kind(), LoginCredentials::KindNone);
    // The first stream's region was loaded (nothing of it in this cache).
    EXPECT_EQ(client.region().centreZoneX, mrth::test::SampleRegionCentreZoneX);
    EXPECT_EQ(client.regionBaseX(), mrth::test::SampleRegionBaseX);
    // The highlights are the account's.
    EXPECT_EQ(std::string(client.highlightStore().folder().CStr()),
              std::string(FilePath::Combine(GetUserDataFolder(), HighlightStore::FolderName).CStr()));
    // The window status goes to the server through the connection.
    ASSERT_TRUE(server->waitForClientPacket(12));
    const std::vector<mrth::test::ClientPacketRecord> sent = server->clientPackets();
    const auto status =
        std::find_if(sent.begin(), sent.end(),
                     [](const mrth::test::ClientPacketRecord& p) { return p.type == 12; });
    ASSERT_NE(status, sent.end());
    EXPECT_EQ(status->body.size(), 5u);
    // The region's load: keep-alives, the window-mode value, loaded.
    ASSERT_TRUE(server->waitForClientPacket(15));
    const std::vector<mrth::test::ClientPacketRecord> all = server->clientPackets();
    auto first = [&all](int type) {
        return std::find_if(
            all.begin(), all.end(),
            [type](const mrth::test::ClientPacketRecord& p) { return p.type == type; });
    };
    ASSERT_NE(first(36), all.end());
    ASSERT_NE(first(93), all.end());
    EXPECT_EQ(first(93)->body, (std::vector<std::uint8_t>{0x5E, 0xA1, 0xC0, 0xDE}));
    EXPECT_LT(first(36) - all.begin(), first(15) - all.begin());
    EXPECT_TRUE(server->failures().empty()) << server->failures()[0];
}

// A login that completes gives up the host's pending request (the platform
// text input it holds): marked cancelled, no longer held, its reference let
// go. The RSA key the block was enciphered with is the one made with the
// settings, not one made for this login.
TEST_F(ClientLogin, LoggingInGivesUpTheHostsPendingRequest) {
    const std::shared_ptr<const RsaPublicKey> key = GetLoginRsaKey();
    ASSERT_NE(key, nullptr);
    const std::shared_ptr<AppContext> appContext = client.getAppContext();
    (void)appContext->openTextInput(1).showTextInput(1);
    const std::shared_ptr<TextInputRequest> input = appContext->pendingTextInput().shared();
    ASSERT_NE(input, nullptr);
    auto server = StartServer({{false, {LoggedInReply()}, {}}});
    logIn(*server);
    ASSERT_TRUE(server->waitForBlocks(1));
    EXPECT_FALSE(appContext->pendingTextInput());
    EXPECT_EQ(appContext->textInput(), nullptr);
    EXPECT_EQ(input->state(), TextInputRequest::Closed);
    EXPECT_EQ(input.use_count(), 1);
    EXPECT_EQ(GetLoginRsaKey(), key);
}

// A provider that records what a login's session data offers it.
class SessionProvider final : public PlatformServices {
public:
    explicit SessionProvider(AppContext& owner) : PlatformServices(owner, "", "", "", "") {}
    bool isPlatformSignIn() const override { return false; }
    void updateSignIn() override {}
    std::int32_t getSignInState() const override { return SignInStateTokenReady; }
    void receiveSessionStrings(const std::array<std::string, 4>& strings,
                               std::uint64_t userId) override {
        offered.push_back({strings, userId});
    }

    std::vector<std::pair<std::array<std::string, 4>, std::uint64_t>> offered;
};

// The session data (reply 64) offers its four strings, when the login asked
// for them, and the user id to the credentials' token provider.
TEST_F(ClientLogin, SessionDataIsOfferedToTheTokenProvider) {
    struct Case {
        const char* name;
        std::int32_t kind;
        bool strings;
        std::array<std::string, 4> offered;
    };
    const Case cases[] = {
        {"typed password", LoginCredentials::KindPassword, false, {}},
        {"a kind that asks for the strings", 5, true, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<AppContext> appContext = client.getAppContext();
        SessionProvider provider(*appContext);
        auto credentials = std::make_unique<LoginCredentials>(&provider);
        (void)credentials->setKind(c.kind, "Player One", "open sesame");
        client.setLoginCredentials(std::move(credentials));
        FakeReply session;
        session.code = 64;
        session.sessionText = "Session Name";
        session.userId = 77;
        session.sessionStrings = c.strings;
        auto server = StartServer({{false, {session, LoggedInReply()}, {}}});
        useServer(*server);
        client.loginInput().loginName = "Player One";
        client.loginInput().password = "open sesame";
        enter(Client::GameStateLoggingIn);
        ASSERT_TRUE(tickUntilState(Client::GameStateInGame, Client::GameStateTitleScreen));
        ASSERT_EQ(client.gameState(), Client::GameStateInGame) << client.loginMessage()[1];
        ASSERT_EQ(provider.offered.size(), 1u);
        EXPECT_EQ(provider.offered[0].first, c.offered);
        EXPECT_EQ(provider.offered[0].second, 77u);
        client.disconnect();
        client.setLoginCredentials(nullptr);
    }
}

// Once logged in, the player's actions reach the server: a menu entry, a
// component option and a social sender, read there into their fields.
TEST_F(ClientLogin, ActionsReachTheServerAsTheirFields) {
    auto server = StartServer({{false, {LoggedInReply()}, {}}});
    logIn(*server);
    MenuAction npc;
    npc.opcode = 12;
    npc.id = 300;
    npc.modifier = 1;
    ASSERT_TRUE(client.packetSender().menuAction(npc));
    ASSERT_TRUE(client.packetSender().componentOption(3, 0x00050006, 2, 0x0102));
    ASSERT_TRUE(client.packetSender().addFriend("Rowan Ash"));
    ASSERT_TRUE(server->waitForClientPacket(82));
    std::vector<mrth::test::DecodedClientPacket> decoded;
    for (const mrth::test::ClientPacketRecord& p : server->clientPackets()) {
        if (p.type == 68 || p.type == 75 || p.type == 82)
            decoded.push_back(mrth::test::DecodeClientPacket(p.type, p.body));
    }
    ASSERT_EQ(decoded.size(), 3u);
    for (const auto& d : decoded) EXPECT_EQ(d.error, "");
    EXPECT_EQ(decoded[0].number("id"), 300);
    EXPECT_EQ(decoded[0].number("mod"), 1);
    EXPECT_EQ(decoded[1].number("component"), 0x00050006);
    EXPECT_EQ(decoded[1].number("child"), 2);
    EXPECT_EQ(decoded[1].number("object"), 0x0102);
    EXPECT_EQ(decoded[2].text("name"), "Rowan Ash");
}

// The world map as the loading stages make it, over the builder's world:
// the tick loads its area, the scripts reach it through the client's ops,
// and a double click on it reaches the server as packet 59 with the tile.
TEST_F(ClientLogin, AWorldMapDoubleClickReachesTheServerWithTheTile) {
    auto server = StartServer({{false, {LoggedInReply()}, {}}});
    logIn(*server);
    mrth::test::WorldMapRig rig;
    WorldMapServices& services = *client.loadingSubsystems().worldMap;
    ASSERT_FALSE(services.hasWorldMap());
    services.createWorldMap(rig.worldMapArchive(), rig.geographyArchive(), rig.groundArchive());
    ASSERT_TRUE(services.hasWorldMap());
    for (int i = 0; i < 5; ++i) client.tick();
    WorldMap& map = client.worldMap();
    ASSERT_TRUE(map.isLoaderReady());
    EXPECT_EQ(worldtest::RunClientScript(client, "op 6616 0\nop 6605 0", 9200),
              (std::vector<std::int32_t>{mrth::test::WorldMapFixture::AreaId, 1}));

    constexpr std::int32_t Width = 512;
    constexpr std::int32_t Height = 334;
    auto pixels = SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(Width * Height));
    SoftwarePixToolkit toolkit(pixels, Width, Height);
    map.draw(0, 0, Width, Height, 0, toolkit);
    input::TouchGestureHandler& gestures = client.gestureHandler();
    for (const std::int32_t x : {276, 280}) {
        const std::uint64_t now = GetMonotonicTimeMs();
        (void)gestures.pointerPressed(0, 1, x, 187, now);
        services.worldMapDrag(true, true);
        (void)gestures.pointerReleased(0, 1, x, 187, now);
        services.worldMapDrag(false, false);
    }
    ASSERT_TRUE(server->waitForClientPacket(59));
    std::vector<std::int64_t> coords;
    for (const mrth::test::ClientPacketRecord& packet : server->clientPackets()) {
        if (packet.type != 59) continue;
        const mrth::test::DecodedClientPacket decoded =
            mrth::test::DecodeClientPacket(59, packet.body);
        EXPECT_EQ(decoded.error, "");
        coords.push_back(decoded.number("coord"));
    }
    // Six tiles right of the centre and five rows down of the area's origin.
    EXPECT_EQ(coords, std::vector<std::int64_t>{Coord(0, 41 * 64 + 37, 50 * 64 + 29).packed()});
}

TEST_F(ClientLogin, ChatIsKeptForTheSameNameWithinFifteenMinutes) {
    auto server = StartServer({{false, {LoggedInReply()}, {}}});
    client.addMessage(0, "", "before");
    logIn(*server);
    EXPECT_EQ(client.chatHistory().getMessage(0, 0), nullptr);  // a new name
    client.addMessage(0, "", "kept");
    client.disconnect();
    // Same name and session text, a disconnect just now: nothing clears.
    logIn(*server);
    ASSERT_NE(client.chatHistory().getMessage(0, 0), nullptr);
    EXPECT_EQ(client.chatHistory().getMessage(0, 0)->m_text, "kept");
}

TEST_F(ClientLogin, ALostConnectionReconnectsWithTheSavedSeeds) {
    FakeReply reconnect;
    reconnect.code = 15;
    reconnect.reconnectBody = {7, 7};
    auto server = StartServer({{false, {LoggedInReply()}, {}}, {false, {reconnect}, {}}});
    logIn(*server);
    const std::array<std::uint32_t, 4> firstSeeds = client.savedSeeds();
    const std::shared_ptr<Player> firstLocal = client.localPlayer();
    ASSERT_NE(firstLocal, nullptr);
    loseConnection();

    client.setLastFrameMs(static_cast<std::int64_t>(GetMonotonicTimeMs()) - 59000);
    log.clear();
    client.onConnectionLost();
    ASSERT_EQ(client.gameState(), Client::GameStateReconnecting);
    ASSERT_TRUE(tickUntilState(Client::GameStateInGame, Client::GameStateTitleScreen));
    ASSERT_EQ(client.gameState(), Client::GameStateInGame) << client.loginMessage()[1];
    // The reconnect's stream placed a local player of its own.
    ASSERT_NE(client.localPlayer(), nullptr);
    EXPECT_NE(client.localPlayer(), firstLocal);

    ASSERT_TRUE(server->waitForBlocks(2));
    const mrth::test::DecodedLoginBlock block = server->blocks()[1];
    EXPECT_EQ(block.type, 18);
    EXPECT_EQ(block.previousSeeds, firstSeeds);
    EXPECT_NE(block.seeds, firstSeeds);
    // 1, four seeds, the key, four seeds and nothing else.
    EXPECT_EQ(block.plainText.size(), 1u + 16 + 8 + 16);
}

// The sample world's server walks the player tile by tile; a client that
// closes in mid-walk ends its session, and the server records no failure.
TEST_F(ClientLogin, AClientClosingInMidWalkEndsItsSampleWorldSession) {
    std::string error;
    const auto world = mrth::test::TheSampleWorld(error);
    ASSERT_NE(world, nullptr) << error;
    FakeGameServer::Options options;
    // No stream scripted: the player enters the sample region.
    options.scripts[0].replies[0].fields.localPlayerIndex = 1;
    mrth::test::SampleWorldServer::Options sample;
    sample.watch = std::make_shared<mrth::test::SampleWorldWatch>();
    options.world = mrth::test::SampleWorldServer::Hook(world, sample);
    options.world.cycleMilliseconds = 100;
    auto server = FakeGameServer::Start(options, error);
    ASSERT_NE(server, nullptr) << error;
    logIn(*server);
    ASSERT_TRUE(server->waitForClientPacket(15));
    // Twenty tiles east along the path.
    constexpr std::int32_t Start = 52;
    constexpr std::int32_t Target = Start + 20;
    ASSERT_TRUE(client.packetSender().walkHere(mrth::test::SampleRegionBaseX + Target,
                                               mrth::test::SampleRegionBaseY + Start, 0));
    ASSERT_TRUE(mrth::test::WaitUntil(std::chrono::seconds(20), [&] {
        return sample.watch->view().player.x > Start;
    }));
    loseConnection();
    const std::int32_t reached = sample.watch->view().player.x;
    EXPECT_LT(reached, Target) << "the walk ended before the close";
    server->stop();
    EXPECT_TRUE(server->failures().empty()) << server->failures()[0];
}

TEST_F(ClientLogin, ALostConnectionWithoutRecentFramesDisconnects) {
    auto server = StartServer({{false, {LoggedInReply()}, {}}});
    logIn(*server);
    loseConnection();
    client.setLastFrameMs(static_cast<std::int64_t>(GetMonotonicTimeMs()) - 61000);
    log.clear();
    client.onConnectionLost();
    EXPECT_EQ(client.gameState(), Client::GameStateTitleScreen);
    EXPECT_EQ(client.localPlayer(), nullptr);
    EXPECT_GT(client.lastDisconnectMs(), 0);
}

// A server that falls silent in game, its socket open, is a lost connection
// after the silence limit: the client takes the road of any lost one and
// reconnects.
TEST_F(ClientLogin, AServerSilentInGameIsALostConnection) {
    // Long enough that a loaded machine's login and first ticks never reach
    // it; the silence after the login does.
    GameServiceSettings services = GetGameServiceSettings();
    services.sessionSilenceMilliseconds = 1500;
    SetGameServiceSettings(services);
    FakeReply reconnect;
    reconnect.code = 15;
    reconnect.reconnectBody = {7, 7};
    auto server = StartServer({{false, {LoggedInReply()}, {}}, {false, {reconnect}, {}}});
    client.setServerPacketSource(nullptr);  // the game connection
    logIn(*server);
    client.setLastFrameMs(static_cast<std::int64_t>(GetMonotonicTimeMs()));
    ASSERT_TRUE(tickUntilState(Client::GameStateReconnecting, Client::GameStateTitleScreen));
    EXPECT_EQ(client.gameState(), Client::GameStateReconnecting);
    ASSERT_TRUE(tickUntilState(Client::GameStateInGame, Client::GameStateTitleScreen));
    EXPECT_EQ(client.gameState(), Client::GameStateInGame) << client.loginMessage()[1];
    EXPECT_EQ(server->connectionCount(), 2u);
}

TEST_F(ClientLogin, RefusalsShowTheirLines) {
    struct Case {
        FakeReply reply;
        std::array<std::string, 3> lines;
        std::int32_t retry;
    };
    FakeReply refused;
    refused.code = 29;
    refused.lines = {"Line one", "Line two", "Line three"};
    FakeReply wait;
    wait.code = 21;
    wait.waitSteps = 2;
    FakeReply stillLoggedIn;
    stillLoggedIn.code = 5;
    const Case cases[] = {
        {refused, {"Line one", "Line two", "Line three"}, 0},
        {wait,
         {"You have only just left another world.",
          "Your profile will be transferred in:", "5 seconds."},
         300},
        {stillLoggedIn,
         {"Either your account is still logged in, or the last",
          "world you were using has become unavailable.", "Please try again later."},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.code);
        auto server = StartServer({{false, {c.reply}, {}}});
        useServer(*server);
        typeLogin("Player One", "open sesame");
        client.setLoginMessage("", "", "");
        enter(Client::GameStateLoggingIn);
        for (int i = 0;
             i < 2000 && client.loginMessage()[0].empty() && client.loginMessage()[1].empty();
             ++i) {
            client.tick();
            if (ServerConnection* connection = client.connectionIfMade())
                (void)connection->waitIncoming(10'000'000);
        }
        EXPECT_EQ(client.loginMessage(), c.lines);
        EXPECT_EQ(client.retryCountdown(), c.retry);
        client.setRetryCountdown(0);
        client.setGameState(Client::GameStateTitleScreen);
    }
}

TEST_F(ClientLogin, ACountdownHoldsTheNextAttempt) {
    auto server = StartServer({{false, {LoggedInReply()}, {}}});
    useServer(*server);
    typeLogin("Player One", "open sesame");
    enter(Client::GameStateLoggingIn);
    client.setRetryCountdown(3);
    for (int i = 0; i < 3; ++i) client.tick();
    EXPECT_EQ(client.retryCountdown(), 0);
    EXPECT_EQ(client.serverConnection().getState(), ServerConnection::Idle);
    EXPECT_EQ(server->connectionCount(), 0u);
    client.tick();
    EXPECT_NE(client.serverConnection().getState(), ServerConnection::Idle);
    ASSERT_TRUE(tickUntilState(Client::GameStateInGame));
}

TEST_F(ClientLogin, ASecretTooLongForTheKeySendsNoBlock) {
    auto server = StartServer({{false, {LoggedInReply()}, {}}});
    useServer(*server);
    typeLogin("Player One", std::string(200, 'p'));
    enter(Client::GameStateLoggingIn);
    ASSERT_TRUE(tickUntilState(Client::GameStateTitleScreen));
    EXPECT_EQ(client.loginMessage(),
              (std::array<std::string, 3>{"", "Error connecting to server.", ""}));
    EXPECT_EQ(server->connectionCount(), 1u);
    EXPECT_TRUE(server->blocks().empty());
    // The next attempt starts again.
    typeLogin("Player One", "open sesame");
    enter(Client::GameStateLoggingIn);
    ASSERT_TRUE(tickUntilState(Client::GameStateInGame, Client::GameStateTitleScreen));
    EXPECT_EQ(client.gameState(), Client::GameStateInGame);
}

TEST_F(ClientLogin, AServerIdentifierGoesIntoTheNextBlockAndTheFile) {
    auto server = StartServer({{false, {LoggedInReply()}, {}}});
    Buffer packet(28);
    for (int i = 0; i < 24; ++i) packet.writeByte(i + 1);
    packet.writeInt(0);
    ASSERT_TRUE(client.storeMachineIdentifier(packet, 0));
    logIn(*server);
    ASSERT_TRUE(server->waitForBlocks(1));
    for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(server->blocks()[0].machineId[i], i + 1);
    const std::shared_ptr<File> file = GetMachineIdFile();
    ASSERT_NE(file, nullptr);
    std::array<std::uint8_t, 24> stored{};
    ASSERT_TRUE(file->Seek(0));
    ASSERT_EQ(file->Read(stored.data(), stored.size()), 24);
    EXPECT_EQ(stored[23], 24);
    Buffer shortPacket(10);
    EXPECT_FALSE(client.storeMachineIdentifier(shortPacket, 0));
}

TEST_F(ClientLogin, InGameTheServerPacketsAreRead) {
    auto server = StartServer({{false, {LoggedInReply()}, mrth::test::serverpacket::sampleSet()}});
    client.setServerPacketSource(nullptr);  // the game connection
    logIn(*server);
    for (int i = 0; i < 3000 && client.minimap().state() != 2; ++i) {
        (void)client.serverConnection().waitIncoming(1'000'000);
        client.tick();
    }
    EXPECT_EQ(client.gameState(), Client::GameStateInGame);
    EXPECT_EQ(client.minimap().state(), 2);
    EXPECT_EQ(client.serverView().destinationX, 20);
    EXPECT_EQ(client.serverView().destinationY, 30);
    EXPECT_GE(client.lastPacketMs(), 0);
    client.disconnect();
}

TEST_F(ClientLogin, InGameZoneUpdatesChangeTheWorldAroundThePlayer) {
    using tarnwick::test::ZoneSampleIds;
    auto script = mrth::test::serverpacket::sampleSet();
    for (auto& packet : tarnwick::test::zoneSampleSet()) script.push_back(std::move(packet));
    auto server = StartServer({{false, {LoggedInReply()}, script}});
    auto placement = std::make_unique<tarnwick::test::RecordingPlacement>();
    tarnwick::test::RecordingPlacement& world = *placement;
    client.setLocationPlacement(std::move(placement));
    auto changes = std::make_unique<tarnwick::test::RecordingWorldChanges>();
    tarnwick::test::RecordingWorldChanges& hooks = *changes;
    client.setWorldChangeServices(std::move(changes));
    client.setServerPacketSource(nullptr);
    logIn(*server);
    for (int i = 0; i < 3000 && client.spotAnimations().empty(); ++i) {
        (void)client.serverConnection().waitIncoming(1'000'000);
        client.tick();
    }
    client.tick();
    EXPECT_EQ(client.gameState(), Client::GameStateInGame);

    // The pile: three ids, the stack grown, the most valuable on top.
    const auto& items = client.groundItems(0, 50, 50);
    ASSERT_EQ(items.size(), 3u);
    for (std::size_t i = 1; i < items.size(); ++i)
        EXPECT_LE(GroundItem::value(*items[i - 1]), GroundItem::value(*items[i]));
    const auto coins = std::find_if(items.begin(), items.end(), [](const auto& item) {
        return item->id == ZoneSampleIds::Coins;
    });
    ASSERT_NE(coins, items.end());
    EXPECT_EQ((*coins)->quantity, 1500);
    ASSERT_TRUE(hooks.piles.contains({50, 50}));
    EXPECT_EQ(hooks.piles.at({50, 50}).top, items.back());
    EXPECT_TRUE(client.groundItems(0, 51, 52).empty());
    EXPECT_FALSE(hooks.piles.contains({51, 52}));

    // The added location is placed at the next tick and its entry kept.
    ASSERT_EQ(client.pendingLocationChanges().size(), 1u);
    EXPECT_EQ(client.pendingLocationChanges()[0].newId, ZoneSampleIds::Location);
    EXPECT_EQ(client.pendingLocationChanges()[0].startDelay, -1);
    EXPECT_TRUE(world.standing.contains({0, 52, 50, 2}));

    ASSERT_EQ(client.projectiles().size(), 1u);
    EXPECT_EQ(client.projectiles()[0]->m_spotAnimId, ZoneSampleIds::SpotAnimation);
    EXPECT_EQ(client.spotAnimations().size(), 1u);
    client.disconnect();
}

// The server as a program: started as a user would, its address read from
// what it prints.
TEST_F(ClientLogin, TheServerProgramLogsInAndRefuses) {
    struct Case {
        const char* reply;
        std::int32_t state;
        const char* line;
    };
    const Case cases[] = {
        {"2", Client::GameStateInGame, "Success!"},
        {"29", Client::GameStateTitleScreen, "Refused by the"},
        {"7", Client::GameStateTitleScreen, "This world is full."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        std::string error;
        auto program = mrth::test::ChildProgram::Start(
            {{std::string(MRTH_BINARY_DIR) + "/tools/gameserver/gameserver", "--reply", c.reply},
             {},
             false},
            error);
        ASSERT_NE(program, nullptr) << error;
        const auto line = program->WaitForLine("listening on 127.0.0.1:", std::chrono::seconds(20));
        ASSERT_TRUE(line) << program->Output();
        usePort(static_cast<std::uint16_t>(std::stoi(line->substr(line->rfind(':') + 1))));
        typeLogin("Player One", "open sesame");
        enter(Client::GameStateLoggingIn);
        ASSERT_TRUE(tickUntilState(Client::GameStateInGame, Client::GameStateTitleScreen));
        EXPECT_EQ(client.gameState(), c.state);
        EXPECT_EQ(client.loginMessage()[0], c.line);
        EXPECT_TRUE(program->WaitForLine("(masked)", std::chrono::seconds(20)))
            << program->Output();
        EXPECT_EQ(program->CountLines("open sesame"), 0u);
        if (client.gameState() == Client::GameStateInGame) client.disconnect();
        program->CloseInput();
        EXPECT_EQ(program->WaitForExit(std::chrono::seconds(20)), 0);
    }
}

// Assembles text and runs it on the client's VM as script key.
void RunClientScript(Client& client, std::int32_t key, std::string_view text) {
    std::string error;
    std::shared_ptr<ClientScript> script =
        ClientScript::decode(mrth::test::AssembleScriptOrDie(text), error);
    ASSERT_TRUE(script) << error;
    script->key = key;
    ScriptVM& vm = client.scriptVM();
    vm.loader().cache().put(key, std::move(script));
    ScriptEvent event;
    event.args.emplace_back(key);
    vm.runScriptEvent(event);
}

// Once logged in, an interface script reads the inventories, stats and
// countdown the server sent and sends the script packets, which the server
// reads into their fields.
TEST_F(ClientLogin, ScriptsReadTheGameStateAndSendTheirPackets) {
    namespace sp = mrth::test::serverpacket;
    FakeConnectionScript stream{false, {LoggedInReply()}, {}};
    stream.packets = {
        sp::fullInventory(-1, 93, {{0, 996, 250}, {0, 0, 0}, {0, 1043, 1000}}),
        sp::partialInventory(-70001, 5, {{3, 11, 7}}),
        sp::stat(3, 99, 13034431),
        sp::countdown(100),
    };
    auto server = StartServer({stream});
    client.setServerPacketSource(nullptr);  // the game connection
    logIn(*server);
    // The stream's inventories, stats and countdown have come.
    const auto arrived = [this] {
        return client.inventories().getInventoryObject(0x8005, 3) == 10 &&
               client.skillBaseLevels()[3] == 99 && client.serverValues().countdown == 3000;
    };
    for (int i = 0; i < 3000 && !arrived() && client.gameState() == Client::GameStateInGame; ++i) {
        (void)client.serverConnection().waitIncoming(1'000'000);
        client.tick();
    }
    ASSERT_TRUE(arrived());

    RunClientScript(client, 9100, R"(push_int 93
push_int 0
op 3301 0
push_int 93
push_int 0
op 3302 0
push_int 93
push_int 1042
op 3303 0
push_int 5
push_int 3
op 3313 0
push_int 3
op 3306 0
op 3317 0
op 3316 0
push_string "-7"
op 3104 0
push_int 300
op 3115 0
push_string "one"
push_string "two"
push_int 5
op 3116 0
push_int 1
op 3143 0
op 3144 0
return)");
    const ScriptVM& vm = client.scriptVM();
    ASSERT_EQ(vm.status.Code(), 0) << vm.status.Message();
    EXPECT_EQ(std::vector<std::int32_t>(vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize),
              (std::vector<std::int32_t>{995, 250, 1000, 10, 99, 3000, 2, 1}));
    EXPECT_TRUE(client.loginInput().rememberName);

    ASSERT_TRUE(server->waitForClientPacket(85));
    std::vector<mrth::test::DecodedClientPacket> decoded;
    for (const mrth::test::ClientPacketRecord& p : server->clientPackets()) {
        if (p.type == 9 || p.type == 61 || p.type == 85)
            decoded.push_back(mrth::test::DecodeClientPacket(p.type, p.body));
    }
    ASSERT_EQ(decoded.size(), 3u);
    for (const auto& d : decoded) EXPECT_EQ(d.error, "");
    EXPECT_EQ(decoded[0].number("value"), -7);
    EXPECT_EQ(decoded[1].number("value"), 300);
    EXPECT_EQ(decoded[2].number("code"), 5);
    EXPECT_EQ(decoded[2].text("first"), "one");
    EXPECT_EQ(decoded[2].text("second"), "two");
}

// A live run: the server's run-script packet starts a script on the
// logged-in client, whose chat ops send packets the server decodes.
TEST_F(ClientLogin, TheServersRunScriptPacketStartsAScriptThatChats) {
    namespace sp = mrth::test::serverpacket;
    client.setHuffmanCodec(worldtest::PlainHuffmanCodec());
    std::string error;
    std::shared_ptr<ClientScript> script =
        ClientScript::decode(mrth::test::AssembleScriptOrDie(R"(.ints 1 1
.strings 1 1
push_int 1
load_int 0
push_int 2
op 5001 0
load_string 0
push_int 0
op 5008 0
push_string "Bob"
push_string "meet at the bank"
op 5009 0
return)"),
                             error);
    ASSERT_TRUE(script) << error;
    constexpr std::int32_t Chatty = 9300;
    script->key = Chatty;
    client.scriptVM().loader().cache().put(Chatty, std::move(script));

    FakeConnectionScript stream{false, {LoggedInReply()}, {}};
    stream.packets = {sp::runScript(Chatty, {{false, 0, {}}, {true, 0, "hello world"}})};
    auto server = StartServer({stream});
    client.setServerPacketSource(nullptr);
    logIn(*server);
    for (int i = 0; i < 3000 && client.gameState() == Client::GameStateInGame &&
                    !server->waitForClientPacket(87, 1);
         ++i) {
        (void)client.serverConnection().waitIncoming(1'000'000);
        client.tick();
    }
    ASSERT_TRUE(server->waitForClientPacket(87));
    ASSERT_EQ(client.scriptVM().status.Code(), 0) << client.scriptVM().status.Message();

    std::vector<mrth::test::DecodedClientPacket> decoded;
    for (const mrth::test::ClientPacketRecord& p : server->clientPackets()) {
        if (p.type == 8 || p.type == 16 || p.type == 87)
            decoded.push_back(mrth::test::DecodeClientPacket(p.type, p.body));
    }
    ASSERT_EQ(decoded.size(), 3u);
    for (const auto& d : decoded) EXPECT_EQ(d.error, "");
    // The filter modes with the script's argument as the private mode.
    EXPECT_EQ(std::make_tuple(decoded[0].number("public"), decoded[0].number("private"),
                              decoded[0].number("trade")),
              std::make_tuple(1, 0, 2));
    const auto unpack = [this](const std::string& coded) {
        Buffer body(coded.size());
        body.appendBytes(reinterpret_cast<const std::uint8_t*>(coded.data()), coded.size());
        body.setPosition(0);
        std::string text;
        EXPECT_TRUE(client.huffmanCodec()->decode(body, text));
        return text;
    };
    EXPECT_EQ(decoded[1].number("chatType"), 0);
    EXPECT_EQ(unpack(decoded[1].text("text")), "hello world");
    EXPECT_EQ(decoded[2].text("recipient"), "Bob");
    EXPECT_EQ(unpack(decoded[2].text("text")), "meet at the bank");
}

// The server program's sample stream: what the client keeps matches the
// script the encoders wrote.
TEST_F(ClientLogin, TheServerProgramStreamsValuesChatAndTypedVariables) {
    varps().fill(0);
    auto program = logInToSampleServer("--quiet");
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(client.gameState(), Client::GameStateInGame);
    // The player option is the stream's last packet.
    const auto& options = client.serverValues().playerOptions;
    for (int i = 0;
         i < 3000 && options[2].text.empty() && client.gameState() == Client::GameStateInGame;
         ++i) {
        (void)client.serverConnection().waitIncoming(1'000'000);
        client.tick();
    }
    ASSERT_EQ(client.gameState(), Client::GameStateInGame);
    EXPECT_EQ(options[2].text, "Follow");
    // The appearance sent right after the login reached the local player.
    ASSERT_NE(client.localPlayer(), nullptr);
    EXPECT_TRUE(client.localPlayer()->hasNameAndAppearance());

    const ClientInventory& inventories = client.inventories();
    EXPECT_EQ(inventories.getInventoryObject(93, 0), 995);
    EXPECT_EQ(inventories.getInventoryCount(93, 0), 250);
    EXPECT_EQ(inventories.getInventoryObject(93, 1), -1);
    EXPECT_EQ(inventories.getInventoryTotal(93, 1042), 1000);
    EXPECT_EQ(inventories.getInventoryObject(0x8005, 3), 10);
    EXPECT_FALSE(inventories.hasInventory(94));
    EXPECT_EQ(readVarp(7), -1);
    EXPECT_EQ(readVarp(1), 0x12345678);
    EXPECT_EQ(client.skillBaseLevels()[0], 2);
    EXPECT_EQ(client.skillBaseLevels()[3], 99);
    EXPECT_EQ(client.skillLevels()[3], 99);
    const ServerValueState& values = client.serverValues();
    EXPECT_EQ(values.countdown, 3000);
    EXPECT_EQ(values.value27, -3);
    EXPECT_EQ(values.chatSettings, (std::array<std::int32_t, 3>{1, -1, 2}));
    ASSERT_NE(client.typedVars(), nullptr);
    EXPECT_EQ(client.typedVars()->readInt(1), 77);
    EXPECT_EQ(client.serverVars().at(2).Text(), "typed text");
    // The repeated private message is shown once.
    EXPECT_EQ(client.chatHistory().getCount(3), 1);
    ASSERT_TRUE(client.chatHistory().getMessage(3, 0));
    EXPECT_EQ(client.chatHistory().getMessage(3, 0)->m_text, "Hello there");
    ASSERT_TRUE(client.chatHistory().getMessage(0, 0));
    EXPECT_EQ(client.chatHistory().getMessage(0, 0)->m_text, "Welcome to the test world.");
    EXPECT_EQ(client.chatHistory().getMessage(9, 0)->m_channel, NameCodec::toDisplayName(0x1234));
    client.disconnect();
    EXPECT_FALSE(client.inventories().hasInventory(93));
    program->CloseInput();
    EXPECT_EQ(program->WaitForExit(std::chrono::seconds(20)), 0);
    varps().fill(0);
    destroyVarTypeDefaults();
    destroyVarTypeCodecs();
}

// The server as a program streaming its camera, audio and ping samples
// (and the rest): the client stays in game, answers the ping with 62 and
// reports the player's input in its telemetry, which the server reads.
TEST_F(ClientLogin, TheServerProgramHearsThePingAnswerAndTheTelemetry) {
    auto program = logInToSampleServer("--print-packets");
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(client.gameState(), Client::GameStateInGame);

    // The window's input of one tick: a move, a click and an arrow key.
    client.setWindowSize(765, 503);
    client.setFrameSize();
    client.inputQueue().mouseMoved(40, 50, 1000);
    client.inputQueue().pointerPressed(0, 1, 40, 50, 1010);
    client.inputQueue().pointerReleased(0, 1, 40, 50, 1020);
    client.inputQueue().keyPressed(97, 1030);
    const auto& options = client.serverValues().playerOptions;
    for (int i = 0;
         i < 3000 && options[2].text.empty() && client.gameState() == Client::GameStateInGame;
         ++i) {
        (void)client.serverConnection().waitIncoming(1'000'000);
        client.tick();
    }
    ASSERT_EQ(client.gameState(), Client::GameStateInGame);
    // The camera packets moved the view camera's mode to free.
    EXPECT_EQ(client.viewCamera().state().mode, 1);
    ASSERT_TRUE(disconnectFromSampleServer(*program));
    // ping(0x01020304, -5): both ints back, then 0 and the frame rate.
    EXPECT_EQ(program->CountLines("client packet 62: first=16909060 second=-5 zero=0 fps="), 1u)
        << program->Output();
    EXPECT_EQ(program->CountLines("client packet 4:"), 1u) << program->Output();
    // The click: its time doubled (no button flag), its position.
    EXPECT_EQ(program->CountLines("client packet 83: gap=2020 x=40 y=50"), 1u) << program->Output();
    // The held arrow key turns the camera and reports it every 20 ticks.
    EXPECT_GE(program->CountLines("client packet 29: yaw="), 1u) << program->Output();
    varps().fill(0);
    destroyVarTypeDefaults();
    destroyVarTypeCodecs();
}

// The account's loot tracker opens in its user folder at the login
// completion, scripts record loot in it, and the disconnect closes it with
// the rows on disk.
TEST_F(ClientLogin, ScriptsRecordLootInTheAccountsTrackerFile) {
    mrth::test::TempDir data;
    ASSERT_TRUE(SetFileLocations(FilePath(data.Path()), FilePath((data / "random.dat").c_str())));
    auto server = StartServer({{false, {LoggedInReply()}, {}}});
    logIn(*server);
    ASSERT_TRUE(client.lootTracker().isOpen());
    const std::string path = client.lootTracker().path();
    EXPECT_EQ(path,
              std::string(FilePath::Combine(GetUserDataFolder(), LootTrackerDb::FileName).CStr()));

    RunClientScript(client, 9101, R"(push_string "Goblin"
op 7600 0
push_string "Goblin"
op 7615 0
push_int 995
push_int 12
push_string "Goblin"
op 7616 0
op 7602 0
return)");
    const ScriptVM& vm = client.scriptVM();
    ASSERT_EQ(vm.status.Code(), 0) << vm.status.Message();
    EXPECT_EQ(std::vector<std::int32_t>(vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize),
              std::vector<std::int32_t>{1});

    client.disconnect();
    EXPECT_FALSE(client.lootTracker().isOpen());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT loot.objectId, loot.count, source.count FROM loot JOIN "
                                 "source USING(sourceName)",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 995);
    EXPECT_EQ(sqlite3_column_int(stmt, 1), 12);
    EXPECT_EQ(sqlite3_column_int(stmt, 2), 1);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// The account's highlights are saved in its user folder at the disconnect
// and loaded again by the next login, in place of what the store held.
TEST_F(ClientLogin, TheNextLoginRestoresTheAccountsSavedHighlights) {
    mrth::test::TempDir data;
    ASSERT_TRUE(SetFileLocations(FilePath(data.Path()), FilePath((data / "random.dat").c_str())));
    auto server = StartServer({{false, {LoggedInReply()}, {}}, {false, {LoggedInReply()}, {}}});
    logIn(*server);
    const std::string folder = std::string(GetUserDataFolder().View()) + "/Highlights";
    RunClientScript(client, 9102, R"(push_int 0
push_int 65280
push_int 2
push_int 0
push_int 66
op 7005 0
push_int 12
push_int 0
op 7006 0
return)");
    ASSERT_EQ(client.scriptVM().status.Code(), 0) << client.scriptVM().status.Message();
    client.disconnect();
    EXPECT_EQ(mrth::test::ReadFileText(folder + "/npc.hl"), "0\n{\n    12\n}\n");

    // Not saved, and gone with the next login's reset.
    client.highlightStore().setNpcHighlight(99, 5);
    logIn(*server);
    EXPECT_TRUE(client.highlightStore().hasNpcHighlight(12, 0));
    EXPECT_FALSE(client.highlightStore().hasNpcHighlight(99, 5));
}

// Once logged in and the server's lists have come, the friend ops'
// requests and channel packets reach the server: the kick goes out while
// a channel is joined, and removing a listed friend sends its name.
TEST_F(ClientLogin, FriendOpsSendTheirPacketsToTheServer) {
    FakeConnectionScript stream{false, {LoggedInReply()},
                                mrth::test::SampleSocialLists("Player One", 301)};
    auto server = StartServer({stream});
    client.setServerPacketSource(nullptr);  // the game connection
    logIn(*server);
    ASSERT_TRUE(waitForSocialLists());

    RunClientScript(client, 9101, R"(op 3600 0
op 3612 0
push_string "Bob"
push_int 3
op 3604 0
push_string "Dee"
op 3605 0
push_string "Owner"
op 3619 0
push_string "Bob"
op 3617 0
push_int 1
op 3629 0
op 3639 0
op 3620 0
push_string "Rowan"
op 3606 0
op 3702 0
return)");
    const ScriptVM& vm = client.scriptVM();
    ASSERT_EQ(vm.status.Code(), 0) << vm.status.Message();
    EXPECT_EQ(std::vector<std::int32_t>(vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize),
              (std::vector<std::int32_t>{2, 2, 0}));

    ASSERT_TRUE(server->waitForClientPacket(28));
    std::vector<mrth::test::DecodedClientPacket> decoded;
    for (const mrth::test::ClientPacketRecord& p : server->clientPackets()) {
        if (p.type == 6 || p.type == 28 || p.type == 33 || p.type == 47 || p.type == 82)
            decoded.push_back(mrth::test::DecodeClientPacket(p.type, p.body));
    }
    ASSERT_EQ(decoded.size(), 6u);
    for (const auto& d : decoded) EXPECT_EQ(d.error, "");
    EXPECT_EQ(decoded[0].type, 6);
    EXPECT_EQ(decoded[0].number("rank"), 3);
    EXPECT_EQ(decoded[0].text("name"), "Bob");
    EXPECT_EQ(decoded[1].type, 82);
    EXPECT_EQ(decoded[1].text("name"), "Dee");
    EXPECT_EQ(decoded[2].type, 47);
    EXPECT_EQ(decoded[2].text("name"), "Owner");
    EXPECT_EQ(decoded[3].type, 33);
    EXPECT_EQ(decoded[3].text("name"), "Bob");
    EXPECT_EQ(decoded[4].type, 47);
    EXPECT_TRUE(decoded[4].fields.empty());
    EXPECT_EQ(decoded[5].type, 28);
    EXPECT_EQ(decoded[5].text("name"), "Rowan");
    EXPECT_FALSE(client.friendSystem().friends().contains(PlayerName("Rowan")));
}

// The game server as a program sends the player's lists after the login
// (two friends, one ignored name, a channel with the player and its
// owner): a script reads them, sorts them by chains and by their default
// orders, then ranks a friend (6), joins an owner's channel (47), kicks a
// member (33) and leaves (47 with no name), which the server prints.
TEST_F(ClientLogin, TheServerProgramHearsTheFriendAndChannelOps) {
    auto program = logInToSampleServer("--print-packets");
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(client.gameState(), Client::GameStateInGame);
    ASSERT_TRUE(waitForSocialLists());
    RunClientScript(client, 9102, R"(op 3600 0
push_int 0
op 3601 0
push_int 0
op 3602 0
op 3621 0
push_int 0
op 3622 0
push_string "thistle"
op 3623 0
push_string "Rowan"
op 3609 0
op 3611 0
op 3625 0
op 3612 0
op 3616 0
op 3618 0
push_int 1
op 3630 0
op 3639 0
push_int 0
op 3601 0
op 3628 0
op 3639 0
push_int 0
op 3601 0
push_int 0
op 3645 0
op 3655 0
push_int 0
op 3613 0
push_int 1
op 3624 0
push_int 0
op 3626 0
push_int 1
op 3627 0
op 3644 0
op 3655 0
push_int 0
op 3613 0
push_int 1
op 3641 0
op 3643 0
push_int 1
op 3657 0
op 3655 0
push_int 0
op 3614 0
push_int 0
op 3615 0
push_string "Bob"
push_int 3
op 3604 0
push_string "Owner"
op 3619 0
push_string "Bob"
op 3617 0
op 3620 0
return)");
    const ScriptVM& vm = client.scriptVM();
    ASSERT_EQ(vm.status.Code(), 0) << vm.status.Message();
    EXPECT_EQ(std::vector<std::int32_t>(vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize),
              (std::vector<std::int32_t>{2, 301, 1, 1, 1, 2, 2, 1, 1, 1, 0, 301, 1}));
    EXPECT_EQ(
        std::vector<std::string>(vm.stringStack.begin(), vm.stringStack.begin() + vm.stringStackSize),
        (std::vector<std::string>{"Rowan", "", "Thistle", "", "Millpond", "Rowan", "Hazel", "",
                                  "Rowan", "", "Rowan", "Player One"}));
    ASSERT_TRUE(disconnectFromSampleServer(*program));
    std::vector<std::string> social;
    for (const std::string& line : program->Lines()) {
        for (const char* prefix : {"client packet 6:", "client packet 33:", "client packet 47:"})
            if (line.rfind(prefix, 0) == 0) social.push_back(line);
    }
    EXPECT_EQ(social, (std::vector<std::string>{"client packet 6: rank=3 name=Bob",
                                                "client packet 47: name=Owner",
                                                "client packet 33: name=Bob",
                                                "client packet 47:"}))
        << program->Output();
    varps().fill(0);
    destroyVarTypeDefaults();
    destroyVarTypeCodecs();
}

// The sample server's hiscores: the logged-in player's table by the code
// the client sends, and its failure text for a name it does not know.
TEST_F(ClientLogin, TheSampleServerAnswersHiscoreLookups) {
    FakeGameServer::Options options;
    options.scripts = {{false, {LoggedInReply()}, {}}};
    options.answers.push_back(mrth::test::SampleHiscoreAnswer("Local Player"));
    std::string error;
    auto server = FakeGameServer::Start(options, error);
    ASSERT_NE(server, nullptr) << error;
    client.setServerPacketSource(nullptr);  // the game connection
    logIn(*server);
    // Starts a lookup and ticks until it is no longer busy: the state, the
    // overall rank, skill 0's rank, then the message on the string stack.
    const auto lookUp = [&](std::int32_t table, const std::string& name) {
        RunClientScript(client, 9103,
                        "push_int " + std::to_string(table) + "\npush_string \"" + name +
                            "\"\nop 7800 0\nreturn");
        std::vector<std::int32_t> read;
        for (int i = 0; i < 500; ++i) {
            (void)client.serverConnection().waitIncoming(10'000'000);
            client.tick();
            RunClientScript(client, 9104, "op 7809 0\nop 7807 0\npush_int 0\nop 7803 0\nop 7811 0\nreturn");
            const ScriptVM& vm = client.scriptVM();
            read.assign(vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize);
            if (read[0] != 1) break;
        }
        return read;
    };
    const auto message = [&] {
        const ScriptVM& vm = client.scriptVM();
        return vm.stringStackSize > 0 ? vm.stringStack[vm.stringStackSize - 1] : std::string();
    };
    const mrth::test::HiscoreResultsRecord table3 = mrth::test::SampleHiscoreResults(3);
    const mrth::test::HiscoreResultsRecord table1 = mrth::test::SampleHiscoreResults(1);
    EXPECT_EQ(lookUp(2, "player one"),
              (std::vector<std::int32_t>{2, table3.overallRank, table3.skills[0].rank}));
    EXPECT_EQ(lookUp(1, "Player One"),
              (std::vector<std::int32_t>{2, table1.overallRank, table1.skills[0].rank}));
    EXPECT_EQ(lookUp(0, "Nobody"), (std::vector<std::int32_t>{3, table1.overallRank,
                                                              table1.skills[0].rank}));
    EXPECT_EQ(message(), mrth::test::UnknownPlayerText);

    std::vector<std::int64_t> codes;
    for (const mrth::test::ClientPacketRecord& p : server->clientPackets()) {
        if (p.type != 95) continue;
        const mrth::test::DecodedClientPacket lookup = mrth::test::DecodeClientPacket(p.type, p.body);
        EXPECT_EQ(lookup.error, "");
        codes.push_back(lookup.number("table"));
    }
    EXPECT_EQ(codes, (std::vector<std::int64_t>{3, 1, 0}));
}

}  // namespace
}  // namespace mrth::tarnwick::logintest
