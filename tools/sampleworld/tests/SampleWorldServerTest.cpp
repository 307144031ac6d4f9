// The sample world's game server off the network: its routes over
// region.txt, and its answers read by the client's own decoders: walk
// records that move the client's local player one route tile a cycle, the
// player's public chat and the villager's answer, and a taken item that
// leaves the ground for the inventory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/HuffmanLengths.h"
#include "cachebuilder/SampleRegion.h"
#include "gameserver/RegionPacketEncoder.h"
#include "sampleworld/SampleWalkMap.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldPackets.h"
#include "sampleworld/SampleWorldServer.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/PublicChat.h"
#include "web/ErrorReporter.h"

namespace mrth::test {
namespace {

constexpr std::int32_t LocalIndex = 1;
constexpr RegionPoint Start{52, 52};
constexpr int PlayerInfoPacket = 36;
constexpr int NpcInfoPacket = 100;
constexpr int GameMessagePacket = 102;
constexpr int PartialInventoryPacket = 33;
constexpr int GroundItemRemovedPacket = 96;

std::shared_ptr<const SampleWorld> World() {
    std::string error;
    std::shared_ptr<const SampleWorld> world = TheSampleWorld(error);
    EXPECT_NE(world, nullptr) << error;
    return world;
}

// Every tile walkable, each step one tile with no corner cut.
void ExpectWalkable(const SampleWalkMap& map, RegionPoint from,
                    const std::vector<RegionPoint>& route) {
    RegionPoint at = from;
    for (const RegionPoint& tile : route) {
        EXPECT_TRUE(map.canStep(at, tile))
            << "(" << at.x << ", " << at.y << ") to (" << tile.x << ", " << tile.y << ")";
        at = tile;
    }
}

TEST(SampleWorldRoutes, RouteRoundThePondIntoTheYardAndToBlockedTiles) {
    const std::shared_ptr<const SampleWorld> world = World();
    ASSERT_NE(world, nullptr);
    RegionMap enclosed = world->map;
    // A fence ring round (30, 60): its middle is free and out of reach.
    for (std::int32_t dx = -1; dx <= 1; ++dx) {
        for (std::int32_t dy = -1; dy <= 1; ++dy) {
            if (dx != 0 || dy != 0) enclosed.at(30 + dx, 60 + dy).mark = RegionMark::Fence;
        }
    }
    struct Case {
        const char* what;
        const RegionMap* map;
        RegionPoint from, to;
        // The tile the route ends on, its steps (the fewest there are) and
        // a tile it must pass.
        RegionPoint end;
        std::size_t steps;
        std::vector<RegionPoint> through;
    };
    const Case cases[] = {
        // The pond's water spans x 30 to 42 at y 38; a straight line is 18.
        {"round the pond", &world->map, {27, 38}, {45, 38}, {45, 38}, 21, {}},
        // The yard's fence (x 61 to 71, y 55 to 64) has its gap at (66, 55).
        {"into the fenced yard", &world->map, Start, {66, 60}, {66, 60}, 20, {{66, 55}}},
        // A tree at (39, 63): the route ends beside it, on the side nearest.
        {"to a tree", &world->map, Start, {39, 63}, {40, 63}, 12, {}},
        {"to its own tile", &world->map, Start, Start, Start, 0, {}},
        // The ring's tiles block: the nearest reachable is two tiles off.
        {"to an enclosed tile", &enclosed, {30, 52}, {30, 60}, {30, 58}, 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SampleWalkMap map(*c.map);
        const std::vector<RegionPoint> route = map.route(c.from, c.to);
        const RegionPoint end = route.empty() ? c.from : route.back();
        EXPECT_EQ(end, c.end) << "(" << end.x << ", " << end.y << ")";
        EXPECT_EQ(route.size(), c.steps);
        ExpectWalkable(map, c.from, route);
        for (const RegionPoint& tile : c.through)
            EXPECT_NE(std::find(route.begin(), route.end(), tile), route.end());
    }
}

// A client logged in to the sample region with no network: the login's
// first stream placed its local player on the start mark.
class SampleWorldServerTest : public testing::Test {
protected:
    void SetUp() override {
        world = World();
        ASSERT_NE(world, nullptr);
        SampleWorldServer::Options options;
        options.villagerStill = true;
        server = std::make_unique<SampleWorldServer>(world, options);
        client.setRegionBase(SampleRegionBaseX, SampleRegionBaseY);
        client.setLocalPlayerIndex(LocalIndex);
        client.resetPlayerInfo();
        tarnwick::Buffer login = Packet(EncodeSampleLoginStream(LocalIndex));
        ASSERT_TRUE(client.initPlayerInfo(login));
        // The body's appearance, as the login sends it: the chat needs a
        // named player.
        const std::vector<std::uint8_t> appearance =
            SampleWorldAppearanceUpdate(LocalIndex, "Tester");
        tarnwick::Buffer body = Packet(appearance);
        ASSERT_TRUE(client.readPlayerInfo(body));
        (void)server->loggedIn({LocalIndex, {}, {{PlayerInfoPacket, appearance}}});
        (void)server->clientPacket({15, {}});
    }

    static tarnwick::Buffer Packet(const std::vector<std::uint8_t>& bytes) {
        tarnwick::Buffer buffer(bytes.size());
        if (!bytes.empty()) buffer.appendBytes(bytes.data(), bytes.size());
        buffer.setPosition(0);
        return buffer;
    }
    // The client's packets 36 of an answer, read by its decoder.
    void readPlayers(const WorldAnswer& answer) {
        for (const auto& [type, body] : answer.packets) {
            if (type != PlayerInfoPacket) continue;
            tarnwick::Buffer packet = Packet(body);
            EXPECT_TRUE(client.readPlayerInfo(packet));
            EXPECT_EQ(packet.position(), packet.capacity());
        }
    }
    static std::vector<std::uint8_t> WalkBody(RegionPoint tile) {
        // Client packet 34 as the sender writes it: y shortA, x short, mode byteA.
        const std::int32_t x = SampleRegionBaseX + tile.x;
        const std::int32_t y = SampleRegionBaseY + tile.y;
        return {static_cast<std::uint8_t>(y >> 8), static_cast<std::uint8_t>(y + 128),
                static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(x), 128};
    }
    static std::vector<int> Types(const WorldAnswer& answer) {
        std::vector<int> types;
        for (const auto& [type, body] : answer.packets) types.push_back(type);
        return types;
    }

    std::shared_ptr<const SampleWorld> world;
    std::unique_ptr<SampleWorldServer> server;
    ErrorReporter reporter;
    tarnwick::Client client{reporter};
};

TEST_F(SampleWorldServerTest, WalkRecordsMoveTheClientsPlayerOneRouteTileACycle) {
    const RegionPoint target{57, 52};
    const WorldAnswer clicked = server->clientPacket({34, WalkBody(target)});
    EXPECT_TRUE(clicked.packets.empty());
    const std::vector<RegionPoint> route = server->route();
    ASSERT_EQ(route.size(), 5u);
    const std::shared_ptr<tarnwick::Player> player = client.localPlayer();
    ASSERT_NE(player, nullptr);
    for (const RegionPoint& tile : route) {
        const WorldAnswer step = server->cycle();
        EXPECT_EQ(Types(step), std::vector<int>{PlayerInfoPacket});
        readPlayers(step);
        EXPECT_EQ(player->m_pathX[0], tile.x);
        EXPECT_EQ(player->m_pathY[0], tile.y);
        EXPECT_EQ(server->player(), tile);
    }
    EXPECT_EQ(server->player(), target);
    EXPECT_TRUE(server->cycle().packets.empty()) << "no step once there";

    // A new click replaces the route; one outside the region is dropped.
    (void)server->clientPacket({34, WalkBody({57, 56})});
    readPlayers(server->cycle());
    const RegionPoint first = server->player();
    const WorldAnswer outside = server->clientPacket({34, WalkBody({-5, 200})});
    EXPECT_TRUE(outside.packets.empty());
    ASSERT_EQ(outside.notes.size(), 1u);
    EXPECT_NE(outside.notes[0].find("outside the region"), std::string::npos);
    (void)server->clientPacket({34, WalkBody(target)});
    readPlayers(server->cycle());
    EXPECT_EQ(server->player(), target) << "from (" << first.x << ", " << first.y << ")";
    EXPECT_EQ(player->m_pathX[0], target.x);
}

TEST_F(SampleWorldServerTest, ChatComesBackAsThePlayersChatAndTheVillagerAnswers) {
    const std::vector<std::uint8_t> lengths = SampleHuffmanLengths();
    tarnwick::Buffer file = Packet(lengths);
    tarnwick::HuffmanCodec codec(file);
    file.setPosition(0);
    client.setHuffmanCodec(std::make_unique<tarnwick::HuffmanCodec>(file));
    tarnwick::OutboundPacket packet(16);
    ASSERT_TRUE(tarnwick::sendPublicChat(packet, codec, 0, "hello there", 0));
    const tarnwick::Buffer& written = packet.buffer();
    const std::vector<std::uint8_t> body(written.data() + written.position() - packet.bodyLength(),
                                         written.data() + written.position());
    const WorldAnswer answer = server->clientPacket({16, body});
    EXPECT_EQ(Types(answer),
              (std::vector<int>{PlayerInfoPacket, NpcInfoPacket, GameMessagePacket}));
    readPlayers(answer);
    const std::shared_ptr<tarnwick::Player> player = client.localPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->m_overheadText, "Hello there");
    const auto line = client.chatHistory().getMessage(2, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_text, "Hello there");
    EXPECT_EQ(line->m_sender, "Tester");
    // The villager's text rides in its overhead block and the message.
    const std::vector<std::uint8_t>& message = answer.packets[2].second;
    const std::string said(message.begin(), message.end());
    EXPECT_NE(said.find(SampleWorldServer::VillagerChatAnswer), std::string::npos);
}

TEST_F(SampleWorldServerTest, TakeWalksToTheCoinsThenMovesThemIntoTheInventory) {
    // The coins on the path at (55, 51): option 3 sends y shortA, mod
    // byteN, id shortA, x shortA.
    const std::int32_t x = SampleRegionBaseX + 55;
    const std::int32_t y = SampleRegionBaseY + 51;
    const std::vector<std::uint8_t> take{
        static_cast<std::uint8_t>(y >> 8), static_cast<std::uint8_t>(y + 128), 0, 0,
        static_cast<std::uint8_t>(SampleWorldIds::Obj::Coins + 128),
        static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(x + 128)};
    (void)server->clientPacket({67, take});
    ASSERT_EQ(server->route().size(), 3u);
    std::vector<int> last;
    for (int cycle = 0; cycle < 3; ++cycle) last = Types(server->cycle());
    EXPECT_EQ(server->player(), (RegionPoint{55, 51}));
    EXPECT_EQ(last, (std::vector<int>{PlayerInfoPacket, 58, GroundItemRemovedPacket,
                                      PartialInventoryPacket}));
    // A second take of the same coins finds none.
    const WorldAnswer again = server->clientPacket({67, take});
    EXPECT_TRUE(again.packets.empty());
    EXPECT_TRUE(server->route().empty());
}

TEST_F(SampleWorldServerTest, TalkToAndExamineAnswerWithMessagesNamingTheThing) {
    // Talk-to (86): NPC index short, modifier byteN.
    const WorldAnswer talk = server->clientPacket(
        {86, {0, static_cast<std::uint8_t>(SampleWorldVillagerIndex), 0}});
    EXPECT_EQ(Types(talk), (std::vector<int>{NpcInfoPacket, GameMessagePacket}));
    const auto text = [](const WorldAnswer& answer) {
        const std::vector<std::uint8_t>& body = answer.packets.back().second;
        return std::string(body.begin(), body.end());
    };
    EXPECT_NE(text(talk).find(SampleWorldServer::VillagerTalk), std::string::npos);
    EXPECT_TRUE(server->clientPacket({86, {0, 9, 0}}).packets.empty()) << "nobody at index 9";

    struct Case {
        int type;
        std::vector<std::uint8_t> body;
        const char* name;
    };
    const Case cases[] = {
        // Location examine (84): id shortLE.
        {84, {static_cast<std::uint8_t>(SampleWorldIds::Loc::Well), 0}, "Well"},
        // NPC examine (91): type shortLEA.
        {91, {static_cast<std::uint8_t>(SampleWorldIds::Npc::Villager + 128), 0}, "Villager"},
        // Ground item examine (26): id shortLEA, y short, x shortLE.
        {26, {static_cast<std::uint8_t>(SampleWorldIds::Obj::Bread + 128), 0, 0, 0, 0, 0}, "Bread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const WorldAnswer answer = server->clientPacket({c.type, c.body});
        ASSERT_EQ(Types(answer), std::vector<int>{GameMessagePacket});
        EXPECT_NE(text(answer).find(c.name), std::string::npos) << text(answer);
    }
}

TEST_F(SampleWorldServerTest, TheVillagerStrollsNearItsPostAndTheClientFollows) {
    SampleWorldServer::Options options;
    SampleWorldServer strolling(world, options);
    (void)strolling.loggedIn({LocalIndex, {}, {}});
    const WorldAnswer surroundings = strolling.clientPacket({15, {}});
    const RegionPoint post = strolling.villager();
    const auto readNpcs = [&](const WorldAnswer& answer) {
        for (const auto& [type, body] : answer.packets) {
            if (type != NpcInfoPacket) continue;
            tarnwick::Buffer packet = Packet(body);
            EXPECT_TRUE(client.readNpcInfo(packet, false));
        }
    };
    readNpcs(surroundings);
    const std::shared_ptr<tarnwick::Npc> villager = client.getNpc(SampleWorldVillagerIndex);
    ASSERT_NE(villager, nullptr);
    std::int32_t moves = 0;
    for (int cycle = 0; cycle < 40 * SampleWorldServer::VillagerStepCycles; ++cycle) {
        const RegionPoint before = strolling.villager();
        readNpcs(strolling.cycle());
        const RegionPoint at = strolling.villager();
        moves += !(at == before);
        EXPECT_LE(std::abs(at.x - post.x), SampleWorldServer::VillagerRange);
        EXPECT_LE(std::abs(at.y - post.y), SampleWorldServer::VillagerRange);
        ASSERT_EQ(villager->m_pathX[0], at.x);
        ASSERT_EQ(villager->m_pathY[0], at.y);
    }
    EXPECT_GE(moves, 20);
    EXPECT_LE(moves, 40);
}

}  // namespace
}  // namespace mrth::test
