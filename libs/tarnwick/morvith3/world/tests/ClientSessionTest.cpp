// Two sessions in one run against the fake game server and the sample
// world's server on it: what the first session holds of entities, the menu,
// the minimap, the player variables and the social lists is gone once the
// server logs the player out, and stays gone through the second login; a
// connection the server drops reconnects, and the reconnect releases what
// it should and keeps the rest.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "core/MonotonicTime.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "gameserver/SampleClans.h"
#include "gameserver/ServerPacketEncoder.h"
#include "gameserver/SocialListRecords.h"
#include "gameserver/TradingPostRecords.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldPackets.h"
#include "sampleworld/SampleWorldServer.h"
#include "tarnwick/morvith3/config/VarPlayerType.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/net/ClientInventory.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/GroundItem.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/Projectile.h"
#include "tarnwick/morvith3/world/ServerValueState.h"
#include "tarnwick/morvith3/world/SpotAnimation.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"

namespace mrth::tarnwick::logintest {
// Its own namespace: the login tests share a unity build.
namespace sessiontest {
namespace {

using mrth::test::FakeConnectionScript;
using mrth::test::FakeGameServer;
using mrth::test::FakeReply;
namespace sp = mrth::test::serverpacket;

// Sent as the local player's index in each login reply, and expected again on the player that the
// reconnect places.
constexpr std::int32_t LocalIndex = 1;
// This player is not sent by the server. The test creates him on the client, so his removal is the
// client's own doing.
constexpr std::int32_t OtherPlayer = 7;
constexpr std::int32_t Varp = 7;
constexpr std::int32_t Inventory = 93;
constexpr std::int32_t RegionLoadedPacket = 15;
// Text on the menu entry added by the test. The row looks for this text and not for an empty menu,
// because a later session may fill the menu with entries of its own.
constexpr const char* Marker = "first session";

// What the first session left, held to tell its objects from the next's.
struct FirstSession {
    // The rows compare pointers, so these references have to keep the objects alive. If an object
    // were freed, a new one could be placed at the same address and be taken for the old.
    std::vector<std::shared_ptr<Player>> players;
    std::shared_ptr<Npc> villager;
    std::vector<std::shared_ptr<GroundItem>> groundItems;
    std::shared_ptr<Projectile> projectile;
    std::shared_ptr<SpotAnimation> spotAnimation;
};

// Separate bits, so one row can name several events, as in Disconnect | Login.
enum Event : unsigned { Disconnect = 1, Login = 2, Reconnect = 4 };

// One row: whether the client still holds what the first session had
// there; the events that empty it and those that keep it (the rest may do
// either).
struct Row {
    const char* name;
    bool (*holds)(Client& client, const FirstSession& first);
    // An event belongs in at most one of the two masks. In both, expectAfter would ask for held
    // and not held at once and the row could not pass.
    unsigned clearedBy;
    unsigned keptBy;
};

// The local player is kept apart from the numbered list, so both are searched. The player must not
// be null, because an empty slot would then count as a match.
bool HoldsAny(Client& client, const std::shared_ptr<Player>& player) {
    if (client.localPlayer() == player) return true;
    for (std::int32_t i = 0; i < Client::MaxPlayers; ++i)
        if (client.getPlayer(i) == player) return true;
    return false;
}

// Walks the same four planes of 104 by 104 tiles as groundItemsNow, so an item collected there is
// found here if it is still on any of those tiles.
bool HoldsGroundItem(Client& client, const std::shared_ptr<GroundItem>& item) {
    for (std::int32_t plane = 0; plane < 4; ++plane) {
        for (std::int32_t x = 0; x < 104; ++x) {
            for (std::int32_t y = 0; y < 104; ++y) {
                const auto& list = client.groundItems(plane, x, y);
                if (std::find(list.begin(), list.end(), item) != list.end()) return true;
            }
        }
    }
    return false;
}

bool MenuHoldsMarker(Client& client) {
    const MiniMenu& menu = *client.miniMenu();
    for (std::int32_t i = 0; i < menu.entryCount(); ++i)
        if (menu.entry(i).target.text == Marker) return true;
    return false;
}

// Asks for the NPC at the old index and compares the object. The second login can put a new
// villager under the same index, and that one is not the first session's.
bool VillagerHeld(Client& client, const FirstSession& first) {
    return first.villager && client.getNpc(first.villager->m_index) == first.villager;
}

// Each row is used twice: playFirstSession demands that it holds, then expectAfter checks it
// against its masks. The lambdas capture nothing, which is what lets them convert to the plain
// function pointer in Row.
const Row Rows[] = {
    {"players",
     [](Client& c, const FirstSession& f) {
         return std::any_of(f.players.begin(), f.players.end(),
                            [&](const auto& p) { return HoldsAny(c, p); });
     },
     Disconnect | Login | Reconnect, 0},
    {"NPCs", [](Client& c, const FirstSession& f) { return VillagerHeld(c, f); },
     Disconnect | Login, Reconnect},
    {"an NPC's facing",
     [](Client& c, const FirstSession& f) {
         // A reconnect keeps the NPC but releases the players, so an index that still pointed at
         // one would refer to somebody who is gone. The NPC stays and only its facing is reset.
         return VillagerHeld(c, f) && f.villager->m_interactingIndex != -1;
     },
     Disconnect | Login | Reconnect, 0},
    {"projectiles and spot animations",
     [](Client& c, const FirstSession& f) {
         // One survivor in either list is enough to count as held. Reconnect is in neither mask,
         // so these two lists are not checked after one.
         return std::find(c.projectiles().begin(), c.projectiles().end(), f.projectile) !=
                    c.projectiles().end() ||
                std::find(c.spotAnimations().begin(), c.spotAnimations().end(),
                          f.spotAnimation) != c.spotAnimations().end();
     },
     Disconnect | Login, 0},
    {"ground items",
     [](Client& c, const FirstSession& f) {
         return std::any_of(f.groundItems.begin(), f.groundItems.end(),
                            [&](const auto& item) { return HoldsGroundItem(c, item); });
     },
     Disconnect | Login, Reconnect},
    {"location changes",
     [](Client& c, const FirstSession&) { return !c.pendingLocationChanges().empty(); },
     Disconnect | Login, Reconnect},
    {"menu entries", [](Client& c, const FirstSession&) { return MenuHoldsMarker(c); },
     Disconnect | Login | Reconnect, 0},
    {"player options",
     [](Client& c, const FirstSession&) {
         // The option is kept in two places with different counting: option 2 on the menu is
         // element 1 of the server values. Either one left over counts as held.
         return !c.miniMenu()->playerOption(2).empty() ||
                !c.serverValues().playerOptions[1].text.empty();
     },
     Disconnect | Login, Reconnect},
    {"target mode", [](Client& c, const FirstSession&) { return c.miniMenu()->targetMode(); },
     Disconnect | Login, Reconnect},
    {"minimap flag",
     [](Client& c, const FirstSession&) { return c.serverView().destinationX != 0; },
     Disconnect | Login | Reconnect, 0},
    {"minimap state", [](Client& c, const FirstSession&) { return c.minimap().state() != 0; },
     Disconnect | Login, Reconnect},
    {"hint arrow",
     [](Client& c, const FirstSession&) { return c.serverView().hintArrow.kind != 0; },
     Disconnect | Login, Reconnect},
    {"player variables",
     [](Client& c, const FirstSession&) {
         // The value in use and the copy of what the server sent are stored apart, so both have to
         // be zero before the varp counts as cleared.
         return readVarp(Varp) != 0 ||
                c.serverValues().serverVarps[static_cast<std::size_t>(Varp)] != 0;
     },
     Disconnect | Login, Reconnect},
    {"friends and ignores",
     [](Client& c, const FirstSession&) {
         return c.friendSystem().friends().count() > 0 || c.friendSystem().ignores().count() > 0;
     },
     Disconnect | Login, Reconnect},
    {"friend channel", [](Client& c, const FirstSession&) { return c.friendChannel() != nullptr; },
     Disconnect | Login, Reconnect},
    {"clan settings and channels",
     [](Client& c, const FirstSession&) {
         // Clan data sits in two listened pointers and in numbered slots, and anything non-null in
         // any of them counts.
         const SocialModels& social = c.socialModels();
         bool any = social.listenedClanSettings || social.listenedClanChannel;
         for (std::int32_t slot = 0; slot < SocialModels::ClanSlotCount; ++slot)
             any = any || social.clanSettings(slot) || social.clanChannel(slot);
         return any;
     },
     Disconnect | Login, Reconnect},
    {"offer slots",
     [](Client& c, const FirstSession&) {
         // A slot that exists but has item 0 counts as empty, so clearing may either remove the
         // slot or zero it.
         const auto& slot = c.socialModels().offers[0];
         return slot.has_value() && slot->item != 0;
     },
     Disconnect | Login, Reconnect},
    {"inventories",
     [](Client& c, const FirstSession&) { return c.inventories().hasInventory(Inventory); },
     Disconnect | Login | Reconnect, 0},
    {"server ticks", [](Client& c, const FirstSession&) { return c.serverView().serverTicks != 0; },
     Disconnect | Login | Reconnect, 0},
    {"the scene",
     [](Client& c, const FirstSession&) {
         // The scene may be null after a disconnect, so the pointer is tested in the loop
         // condition. One tile on plane 0 is enough to count. A second login builds a scene again,
         // which is why only Disconnect is asked for.
         for (std::int32_t x = 0; c.scene() != nullptr && x < 104; ++x)
             for (std::int32_t y = 0; y < 104; ++y)
                 if (c.scene()->getTile(0, x, y)) return true;
         return false;
     },
     Disconnect, 0},
};

// The sample world's server with session commands: connection 1 fills the
// first session with what the rows name, later ones send only the login.
class ClientSession : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        // Registered before the server starts, so the varp's type is known by the time its packet
        // arrives.
        setVarPlayerTypeArchive(&m_varpTypes.archive());
        client.createMiniMenu();
        client.setServerPacketSource(nullptr);  // the game connection
        std::string error;
        const auto world = mrth::test::TheSampleWorld(error);
        ASSERT_NE(world, nullptr) << error;
        FakeGameServer::Options options;
        FakeReply reply;
        reply.fields.localPlayerIndex = LocalIndex;
        // The first connection gets the extra packets and the second none, so whatever a row finds
        // after a second connection cannot have been sent anew by the script. The sample world's
        // own packets come on both.
        options.scripts = {FakeConnectionScript{false, {reply}, firstSessionPackets()},
                           FakeConnectionScript{false, {reply}, {}}};
        options.world = mrth::test::SampleWorldServer::Hook(world, {});
        options.world.cycleMilliseconds = 100;
        // Lets the test end or drop a session by a console command, and the option below has the
        // server accept the client's reconnect.
        options.sessionCommands = true;
        options.answerReconnects = true;
        m_server = FakeGameServer::Start(options, error);
        ASSERT_NE(m_server, nullptr) << error;
        useServer(*m_server);
    }
    // The base fixture is taken down while the server is still running. The type archive is a
    // member and is unregistered before it is destroyed, and the varps are zeroed because later
    // tests share them.
    void TearDown() override {
        LoginTest::TearDown();
        m_server.reset();
        setVarPlayerTypeArchive(nullptr);
        varps().fill(0);
    }

    static std::vector<mrth::test::ServerPacket> firstSessionPackets() {
        std::vector<mrth::test::ServerPacket> packets =
            mrth::test::SampleSocialLists("Player One", 301);
        for (mrth::test::ServerPacket& packet : mrth::test::SampleClanPackets())
            packets.push_back(std::move(packet));
        // The row tests for an item other than 0, so the exact numbers do not matter as long as
        // the item has one. The same goes for the varp, the minimap state and the destination
        // below.
        mrth::test::OfferSlotRecord offer;
        offer.status = 2;
        offer.item = 995;
        offer.price = 40;
        offer.count = 3;
        packets.push_back(mrth::test::OfferSlotPacket(0, offer));
        packets.push_back(sp::varpInt(Varp, 77));
        packets.push_back(sp::minimapState(2));
        packets.push_back(sp::destination(40, 41));
        packets.push_back(sp::hintArrow(2, 3200, 3200, 0));
        packets.push_back(sp::playerOption("Trade with", 2, 1));
        for (int tick = 0; tick < 3; ++tick) packets.push_back(sp::serverTick());
        packets.push_back(sp::fullInventory(-1, Inventory, {{0, 996, 25}}));
        return packets;
    }

    // Ticks until done holds, or 20 s pass.
    template <typename Done>
    bool tickUntil(Done done) {
        // An upper bound: 2000 rounds that each wait at most 10 ms, given in nanoseconds, make 20
        // s. The condition is tested straight after each tick, so nothing is waited for once it
        // holds.
        for (int i = 0; i < 2000; ++i) {
            client.tick();
            if (done()) return true;
            if (ServerConnection* connection = client.connectionIfMade())
                (void)connection->waitIncoming(10'000'000);
        }
        return false;
    }
    void logIn() {
        typeLogin("Player One", "open sesame");
        enter(Client::GameStateLoggingIn);
        // The title screen is given as a second state to stop at, so a refused login ends the wait
        // at once. The check below then fails with the login message.
        ASSERT_TRUE(tickUntilState(Client::GameStateInGame, Client::GameStateTitleScreen));
        ASSERT_EQ(client.gameState(), Client::GameStateInGame) << client.loginMessage()[1];
    }
    std::vector<std::shared_ptr<GroundItem>> groundItemsNow() {
        std::vector<std::shared_ptr<GroundItem>> items;
        for (std::int32_t plane = 0; plane < 4; ++plane) {
            for (std::int32_t x = 0; x < 104; ++x) {
                for (std::int32_t y = 0; y < 104; ++y) {
                    for (const auto& item : client.groundItems(plane, x, y)) items.push_back(item);
                }
            }
        }
        return items;
    }
    // In game with the first session's state everywhere a row looks.
    void playFirstSession() {
        logIn();
        // The server's packets are spread over several ticks, so the wait goes on until the last
        // of these has arrived. The NPC count also guards getNpcIndex(0) further down.
        ASSERT_TRUE(tickUntil([&] {
            return client.npcCount() > 0 && !groundItemsNow().empty() &&
                   client.friendChannel() != nullptr &&
                   client.inventories().hasInventory(Inventory) &&
                   client.socialModels().listenedClanChannel != nullptr;
        })) << "the first session's packets did not come";
        m_first.players = {client.localPlayer(), client.createPlayer(OtherPlayer)};
        m_first.villager = client.getNpc(client.getNpcIndex(0));
        // Facing the other player, who stays where he is.
        m_first.villager->m_interactingIndex = Client::PlayerIndexOffset + OtherPlayer;
        m_first.groundItems = groundItemsNow();
        // The end lies 100000 cycles ahead, so if the projectile disappears, it was cleared and
        // did not simply run out.
        m_first.projectile = std::make_shared<Projectile>(1, 0, 6400, 6400, 0, client.cycleCount(),
                                                          client.cycleCount() + 100000, 16, 64,
                                                          0, 0);
        client.projectiles().push_back(m_first.projectile);
        m_first.spotAnimation = std::make_shared<SpotAnimation>(1, 0, 6400, 6400, 0, 0,
                                                                client.cycleCount());
        client.spotAnimations().push_back(m_first.spotAnimation);
        // A change that waits long past the test.
        client.addPendingLocationChange(0, 30, 31, 2, 1, 10, 0, 0, 100000, -1);
        MiniMenu& menu = *client.miniMenu();
        MiniMenuTarget target;
        target.text = Marker;
        target.kind = MiniMenuTarget::Tile;
        ASSERT_TRUE(menu.add("Walk here", target, MiniMenu::OpWalk, false, 0, 30, 31, 0));
        menu.enterTargetMode(-1, -1, 8, -1);
        // Not covered by a row: the tests check it themselves, expecting 0 after a second login
        // and 2 after a reconnect.
        client.setChatTimestampMode(2);
        // Each row has to hold now. A row that was never filled would pass its later check for
        // being cleared without showing anything.
        for (const Row& row : Rows) EXPECT_TRUE(row.holds(client, m_first)) << row.name;
    }
    // Rows are checked with EXPECT, so one run names each row that fails. An event in neither mask
    // of a row is passed over.
    void expectAfter(Event event, const char* what) {
        for (const Row& row : Rows) {
            if (row.clearedBy & event) {
                EXPECT_FALSE(row.holds(client, m_first)) << row.name << " after " << what;
            }
            if (row.keptBy & event) {
                EXPECT_TRUE(row.holds(client, m_first)) << row.name << " after " << what;
            }
        }
    }
    void runCommand(const char* command) {
        // Sent only means that the command went out. What it causes arrives later, so callers tick
        // until the state changes.
        ASSERT_EQ(client.sendConsoleCommand(command), Client::ConsoleSendResult::Sent);
    }

    mrth::test::InMemoryConfigArchive m_varpTypes{{{ConfigGroups::VarPlayer, Varp, {0}}}};
    std::unique_ptr<FakeGameServer> m_server;
    FirstSession m_first;
};

TEST_F(ClientSession, ALogoutAndASecondLoginShowNothingOfTheFirstSession) {
    // An ASSERT that fails in a helper leaves only the helper. This wrapper is what stops the test
    // itself.
    ASSERT_NO_FATAL_FAILURE(playFirstSession());

    runCommand(FakeGameServer::LogoutCommand);
    ASSERT_TRUE(tickUntil([&] { return client.gameState() == Client::GameStateTitleScreen; }));
    EXPECT_EQ(client.loginMessage()[1], "You were disconnected from the server.");
    expectAfter(Disconnect, "the logout");

    ASSERT_NO_FATAL_FAILURE(logIn());
    // The second world: its region loaded, the sample world's villager and
    // items again, none of them the first's.
    ASSERT_TRUE(m_server->waitForClientPacket(RegionLoadedPacket));
    ASSERT_TRUE(tickUntil([&] { return client.npcCount() > 0; }));
    expectAfter(Login, "the second login");
    EXPECT_NE(client.localPlayer(), nullptr);
    EXPECT_EQ(client.miniMenu()->attackModePlayer(), 3);
    EXPECT_EQ(client.miniMenu()->attackModeNpc(), 3);
    // The first session set 2, so the 0 shows that a full login resets it.
    EXPECT_EQ(client.getChatTimestampMode(), 0);
    EXPECT_EQ(m_server->connectionCount(), 2u);
    // The message is evaluated only when the check fails, so the first element is never read from
    // an empty list.
    EXPECT_TRUE(m_server->failures().empty()) << m_server->failures()[0];
}

TEST_F(ClientSession, AConnectionTheServerDropsReconnectsAndKeepsTheWorld) {
    ASSERT_NO_FATAL_FAILURE(playFirstSession());
    client.setLastFrameMs(static_cast<std::int64_t>(GetMonotonicTimeMs()));

    runCommand(FakeGameServer::DropCommand);
    // The client still reports being in game until it notices the drop. Without waiting for this
    // state first, the next wait would be over at once, before any reconnect.
    ASSERT_TRUE(tickUntil([&] { return client.gameState() == Client::GameStateReconnecting; }));
    ASSERT_TRUE(tickUntilState(Client::GameStateInGame, Client::GameStateTitleScreen));
    ASSERT_EQ(client.gameState(), Client::GameStateInGame) << client.loginMessage()[1];
    // The first block is the login's, and the second has to come from the reconnect.
    ASSERT_TRUE(m_server->waitForBlocks(2));
    EXPECT_EQ(m_server->blocks()[1].type, 18);
    expectAfter(Reconnect, "the reconnect");
    // A few of the server's cycles later (100 ms each) the world is as the
    // reconnect left it, and the carried items came again.
    const auto until = GetMonotonicTimeMs() + 1000;
    // One second at 100 ms a cycle is about ten server cycles, well within the 20 s that tickUntil
    // allows.
    ASSERT_TRUE(tickUntil([&] { return GetMonotonicTimeMs() >= until; }));
    expectAfter(Reconnect, "a second in the reconnected session");
    // This inventory comes from the sample world. The one the rows look for is sent only by the
    // first connection's script, so it stays gone.
    EXPECT_TRUE(client.inventories().hasInventory(mrth::test::SampleWorldIds::Inv::Carried));
    // The reconnect's stream placed a local player of its own.
    ASSERT_NE(client.localPlayer(), nullptr);
    EXPECT_EQ(client.localPlayer()->m_index, LocalIndex);
    // Kept from the first session, where a full login would have set it back to 0.
    EXPECT_EQ(client.getChatTimestampMode(), 2);
    EXPECT_TRUE(m_server->failures().empty()) << m_server->failures()[0];
}

}  // namespace
}  // namespace sessiontest
}  // namespace mrth::tarnwick::logintest
