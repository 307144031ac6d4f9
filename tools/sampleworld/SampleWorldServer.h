#pragma once
// The sample world's game server, one per logged-in connection (the fake
// game server's world hook): it keeps the player's and the villager's
// tiles, the walkable tiles of region.txt, the ground items and what the
// player carries, and answers the client.
//
// - Packet 34 routes the player to the tile clicked (or the reachable one
//   nearest it); each cycle then sends one walk record in packet 36. A new
//   click replaces the route; a tile outside the region is dropped.
// - The villager wanders within VillagerRange tiles of its post every few
//   cycles (packet 100), unless it is kept still.
// - Packet 16's text comes back as the player's public chat (packet 36's
//   chat block), and the villager answers it; "Talk-to" (86) gets the
//   villager's overhead text and a game message.
// - "Take" (67) walks the player to the item; there the item goes (a zone
//   update) and the inventory gains it (a partial inventory).
// - The examine packets (84, 91, 26) get a game message naming the thing.
//
// Once the client has loaded the region (packet 15) it sends what lies
// around the player: the villager and the ground items. A session that
// began with a reconnect sends nothing of them (the client kept its own,
// and the villager stays where it was seen), only what the player carries.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "entityupdates/NpcInfoEncoder.h"
#include "entityupdates/PlayerInfoEncoder.h"
#include "gameserver/ClientPacketFields.h"
#include "gameserver/FakeGameServer.h"
#include "sampleworld/SampleWalkMap.h"
#include "sampleworld/SampleWorld.h"

namespace mrth::tarnwick {
class HuffmanCodec;
}

namespace mrth::test {

// What the server's world holds, for a test to look at from another
// thread while the connection runs.
struct SampleWorldView {
    RegionPoint player;
    RegionPoint villager;
    std::int32_t cycles = 0;
    // Ground items left, and the carried slots (object, count; 0, 0 empty).
    std::int32_t groundItems = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> carried;
};

class SampleWorldWatch {
public:
    SampleWorldView view() const {
        const std::lock_guard lock(m_mutex);
        return m_view;
    }
    void publish(const SampleWorldView& view) {
        const std::lock_guard lock(m_mutex);
        m_view = view;
    }

private:
    mutable std::mutex m_mutex;
    SampleWorldView m_view;
};

class SampleWorldServer final : public WorldSession {
public:
    static constexpr std::int32_t VillagerRange = 3;
    // Cycles between two of the villager's steps.
    static constexpr std::int32_t VillagerStepCycles = 4;
    // The villager's answers.
    static constexpr const char* VillagerChatAnswer = "Fair day to you!";
    static constexpr const char* VillagerTalk = "Mind the pond, it is deeper than it looks.";

    struct Options {
        // The villager stays on its post (the screen's golden capture).
        bool villagerStill = false;
        std::uint32_t seed = 114;
        // Null: nobody watches.
        std::shared_ptr<SampleWorldWatch> watch;
    };

    SampleWorldServer(std::shared_ptr<const SampleWorld> world, Options options);
    ~SampleWorldServer() override;

    WorldAnswer loggedIn(const WorldLogin& login) override;
    WorldAnswer clientPacket(const ClientPacketRecord& packet) override;
    WorldAnswer cycle() override;

    RegionPoint player() const { return m_player; }
    RegionPoint villager() const { return m_villager; }
    const std::vector<RegionPoint>& route() const { return m_route; }

    // A world hook that opens one of these for each connection.
    static WorldHook Hook(std::shared_ptr<const SampleWorld> world, Options options);

private:
    struct GroundItem {
        RegionPoint tile;
        std::int32_t object = 0;
        std::int32_t count = 0;
    };
    struct Carried {
        std::int32_t object = -1;
        std::int32_t count = 0;
    };
    struct PendingTake {
        RegionPoint tile;
        std::int32_t object = 0;
    };

    void walk(const DecodedClientPacket& packet, WorldAnswer& answer);
    void chat(const DecodedClientPacket& packet, WorldAnswer& answer);
    void talk(const DecodedClientPacket& packet, WorldAnswer& answer);
    void take(const DecodedClientPacket& packet, WorldAnswer& answer);
    void examine(const DecodedClientPacket& packet, WorldAnswer& answer);
    void surroundings(WorldAnswer& answer);
    void stepPlayer(WorldAnswer& answer);
    void stepVillager(WorldAnswer& answer);
    void finishTake(WorldAnswer& answer);
    void villagerSays(const std::string& text, WorldAnswer& answer);
    void publish() const;
    // A world tile in the region's tiles; none outside the region.
    static std::optional<RegionPoint> RegionTileOf(std::int64_t worldX, std::int64_t worldY);

    const std::shared_ptr<const SampleWorld> m_world;
    const Options m_options;
    const SampleWalkMap m_walkMap;
    std::unique_ptr<tarnwick::HuffmanCodec> m_codec;
    tarnwick::test::PlayerInfoEncoder m_players;
    tarnwick::test::NpcInfoEncoder m_npcs;
    std::int32_t m_localIndex = 1;
    bool m_loggedIn = false;
    bool m_regionLoaded = false;
    RegionPoint m_player;
    RegionPoint m_villagerPost;
    RegionPoint m_villager;
    bool m_hasVillager = false;
    std::vector<RegionPoint> m_route;
    std::optional<PendingTake> m_take;
    std::vector<GroundItem> m_ground;
    std::vector<Carried> m_carried;
    std::int32_t m_cycles = 0;
    std::uint32_t m_random = 0;
};

}  // namespace mrth::test
