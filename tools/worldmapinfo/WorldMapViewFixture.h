#pragma once
// What the world map's tests, cards, benchmark and fuzzer drive a
// WorldMap with: a host whose client fields the caller sets and which
// records what the map asks of the client (menu entries, script events,
// packets, staff tile positions), and the map's set-up over a rig's
// archives and fonts.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/net/ClientPacketSink.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/worldmap/WorldMapHost.h"

namespace mrth::tarnwick {
class WorldMap;
}

namespace mrth::test {

class WorldMapRig;

class FixtureWorldMapHost final : public tarnwick::WorldMapHost, public tarnwick::ClientPacketSink {
public:
    struct MenuEntry {
        std::string option;
        std::string target;
        std::int32_t actionCode = 0;
        std::int32_t elementId = 0;
        std::int32_t worldCoord = 0;
        std::int32_t displayCoord = 0;
        friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
    };
    struct TilePosition {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t plane = 0;
        friend bool operator==(const TilePosition&, const TilePosition&) = default;
    };
    struct Packet {
        std::int32_t type = 0;
        std::vector<std::uint8_t> body;
    };

    FixtureWorldMapHost() : m_sender(*this) {}

    bool instantZoom() const override { return instant; }
    bool includeHiddenElements() const override { return includeHidden; }
    std::int32_t rightsLevel() const override { return rights; }
    bool keyHeld(std::int32_t code) const override { return heldKeys.contains(code); }
    bool localPlayerTile(std::int32_t& plane, std::int32_t& x, std::int32_t& y) const override;
    bool gestureDragging() const override { return dragging; }
    std::int32_t pressX() const override { return pressPointX; }
    std::int32_t pressY() const override { return pressPointY; }
    void addMenuEntry(std::string_view option, std::string_view target, std::int32_t actionCode,
                      std::int32_t elementId, std::int32_t worldCoord,
                      std::int32_t displayCoord) override;
    // Recorded, then handed to onEvent when set.
    void runScriptEvent(const tarnwick::ScriptEvent& event) override;
    tarnwick::ClientPacketSender& packetSender() override { return m_sender; }
    void sendTilePosition(std::int32_t x, std::int32_t y, std::int32_t plane) override {
        tilePositions.push_back({x, y, plane});
    }
    tarnwick::TextureColourSource* textures() override { return textureSource; }
    bool sendClientPacket(tarnwick::OutboundPacket& packet) override;

    bool instant = false;
    bool includeHidden = false;
    std::int32_t rights = 0;
    std::set<std::int32_t> heldKeys;
    // No player while the plane is below 0.
    std::int32_t playerPlane = -1;
    std::int32_t playerX = 0;
    std::int32_t playerY = 0;
    // Whether a gesture of the client owns the pointer.
    bool dragging = false;
    std::int32_t pressPointX = 0;
    std::int32_t pressPointY = 0;
    tarnwick::TextureColourSource* textureSource = nullptr;
    std::function<void(const tarnwick::ScriptEvent&)> onEvent;

    std::vector<MenuEntry> menuEntries;
    std::vector<tarnwick::ScriptEvent> events;
    std::vector<TilePosition> tilePositions;
    std::vector<Packet> packets;

private:
    tarnwick::ClientPacketSender m_sender;
};

// WorldMap::init over the rig's world-map, geography and ground archives,
// its label fonts (the client's fonts 3, 4, 5; the first of them is the
// text font) and its map scenes.
void InitWorldMapOverRig(tarnwick::WorldMap& worldMap, WorldMapRig& rig);

}  // namespace mrth::test
