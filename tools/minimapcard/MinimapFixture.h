#pragma once
// What the minimap's tests, cards, benchmark and fuzzer draw with: a host
// whose client fields the caller sets, the fixture's location types, map
// elements, object and sprites (installed for the process), a scene with
// every kind of thing the image paints, and components whose sprites give
// disc-shaped masks.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/net/ClientPacketSink.h"
#include "tarnwick/morvith3/worldmap/MinimapHost.h"

namespace mrth::tarnwick {
class Archive;
class Font;
class IndexedSprite;
class Minimap;
class Scene;
struct GraphicsDefaults;
}  // namespace mrth::tarnwick

namespace mrth::test {

// Definition ids of the fixture.
struct MinimapFixtureIds {
    static constexpr std::int32_t PlainLoc = 0;       // no map scene
    static constexpr std::int32_t SceneWallLoc = 1;   // map scene 0
    static constexpr std::int32_t SceneDecorLoc = 2;  // map scene 1
    static constexpr std::int32_t SceneObjectLoc = 3;  // map scene 2, 2 x 2 tiles
    static constexpr std::int32_t MissingSceneLoc = 4;  // map scene 9: not in the set
    static constexpr std::int32_t IconLoc = 5;          // map element ShownElement
    static constexpr std::int32_t ShownElement = 0;     // on the minimap
    static constexpr std::int32_t HiddenElement = 1;    // world map only
    static constexpr std::int32_t CoinsObject = 0;      // "Gold Coins"
    static constexpr std::int32_t MapScenes = 3;
};

// Groups of the fixture's sprite archive.
struct MinimapFixtureSprites {
    static constexpr std::int32_t Compass = 1;
    static constexpr std::int32_t HintArrow = 2;
    static constexpr std::int32_t Markers = 7;
    static constexpr std::int32_t DotBases = 9;
    static constexpr std::int32_t ElementIcon = 20;
    static constexpr std::int32_t MapMask = 30;      // 170 x 160
    static constexpr std::int32_t CompassMask = 31;  // 51 x 51
    static constexpr std::int32_t MapMaskWidth = 170;
    static constexpr std::int32_t MapMaskHeight = 160;
    static constexpr std::int32_t CompassMaskSide = 51;
};

// Keeps each packet's type and body.
class RecordedPackets final : public tarnwick::ClientPacketSink {
public:
    bool sendClientPacket(tarnwick::OutboundPacket& packet) override;
    std::vector<int> types;
    std::vector<std::vector<std::uint8_t>> bodies;
};

class FixtureMinimapHost final : public tarnwick::MinimapHost {
public:
    tarnwick::MinimapView view() const override { return viewState; }
    tarnwick::Scene* scene() const override { return sceneHandle; }
    std::span<const std::uint8_t> tileFlags(std::int32_t level) const override;
    // As the client: 0 for a tile seen from below, else one lower under a
    // bridge (bridge flag 0x02 on level 1).
    std::int32_t visibleLevel(std::int32_t level, std::int32_t x, std::int32_t y) const override;
    void topGroundItems(std::int32_t level, std::int32_t firstX, std::int32_t endX,
                        std::int32_t firstY, std::int32_t endY,
                        std::vector<tarnwick::MinimapGroundItem>& out) const override;
    std::span<const std::int32_t> activeNpcs() const override { return npcList; }
    std::span<const std::int32_t> activePlayers() const override { return playerList; }
    bool npc(std::int32_t slot, tarnwick::MinimapNpc& out) const override;
    bool player(std::int32_t slot, tarnwick::MinimapPlayer& out) const override;
    std::string npcName(std::int32_t slot) const override;
    std::string playerName(std::int32_t slot) const override;
    bool isIgnored(std::int32_t slot) override { return ignored.count(slot) != 0; }
    bool isFriend(std::int32_t slot) override { return friends.count(slot) != 0; }
    bool isFriendChannelMember(std::int32_t slot) override { return channel.count(slot) != 0; }
    bool isClanMate(std::int32_t slot) override { return clan.count(slot) != 0; }
    std::int32_t gestureState() const override { return gesture; }
    void setGestureState(std::int32_t state) override { gesture = state; }
    std::int32_t pointerX() const override { return pointer.first; }
    std::int32_t pointerY() const override { return pointer.second; }
    bool menuOpen() const override { return menu; }
    std::int32_t wheelDelta() const override { return wheel; }
    bool keyHeld(std::int32_t code) const override { return keys.count(code) != 0; }
    void setHoveredMinimap(const tarnwick::Component* component) override {
        hovered = component;
    }
    tarnwick::ClientPacketSender& packetSender() override { return sender; }
    void setDestination(std::int32_t x, std::int32_t y) override {
        destinations.emplace_back(x, y);
        viewState.destinationX = x;
        viewState.destinationY = y;
    }

    void setFlags(std::int32_t level, std::int32_t x, std::int32_t y, std::uint8_t value);
    // The tile's top ground item (-1: none).
    void setGroundItem(std::int32_t level, std::int32_t x, std::int32_t y, std::int32_t objectId);

    tarnwick::MinimapView viewState;
    tarnwick::Scene* sceneHandle = nullptr;
    std::vector<std::uint8_t> flags = std::vector<std::uint8_t>(4 * 104 * 104);
    // The top object id of each tile's ground items, -1 for none, indexed
    // as the flags.
    std::vector<std::int32_t> groundItems = std::vector<std::int32_t>(4 * 104 * 104, -1);
    std::vector<std::int32_t> npcList;
    std::vector<std::int32_t> playerList;
    std::map<std::int32_t, tarnwick::MinimapNpc> npcs;
    std::map<std::int32_t, std::string> npcNames;
    std::map<std::int32_t, tarnwick::MinimapPlayer> players;
    std::map<std::int32_t, std::string> playerNames;
    std::set<std::int32_t> ignored;
    std::set<std::int32_t> friends;
    std::set<std::int32_t> channel;
    std::set<std::int32_t> clan;
    std::int32_t gesture = 0;
    std::pair<std::int32_t, std::int32_t> pointer{-1, -1};
    bool menu = false;
    std::int32_t wheel = 0;
    std::set<std::int32_t> keys;
    const tarnwick::Component* hovered = nullptr;
    RecordedPackets packets;
    tarnwick::ClientPacketSender sender{packets};
    std::vector<std::pair<std::int32_t, std::int32_t>> destinations;
};

// Installs the fixture's location types, map elements and object (config
// archive), and its sprite archive for the map elements and the component
// graphics. Once per process; the archives stay.
void InstallMinimapFixture();
// Only the component graphics' sprite archive (other definitions stay).
void InstallMinimapFixtureSprites();
tarnwick::Archive& MinimapFixtureSpriteArchive();
// Entries 1, 2, 7 and 9 name the four sets.
tarnwick::GraphicsDefaults MinimapFixtureDefaults();
// Three palette images: 8 x 8, 4 x 4 and 12 x 10.
std::vector<std::shared_ptr<tarnwick::IndexedSprite>> MinimapFixtureMapScenes();
std::shared_ptr<const tarnwick::Font> MinimapFixtureFont();
// A component whose sprite is the mask group (or none for -1); installs
// the fixture's sprites for the component graphics.
tarnwick::ComponentHandle MinimapFixtureComponent(std::int32_t maskGroup);

// Scale 4, the four sets and the map scenes loaded, the dots initialised
// with the fixture font, the hint arrow untrimmed.
void LoadMinimapFixture(tarnwick::Minimap& minimap);
// Clears the scene and fills it and the host's flags with the fixture
// region: floors flat and shaped, walls of every shape, a door, diagonal
// walls, map scenes on a wall, a decoration and an object, one naming no
// scene, a bridge and a hidden tile. Installs the fixture first.
void BuildMinimapFixtureScene(tarnwick::Scene& scene, FixtureMinimapHost& host);

}  // namespace mrth::test
