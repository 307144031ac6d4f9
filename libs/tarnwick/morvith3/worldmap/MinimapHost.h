#pragma once
// What the minimap reads and asks of the game client: the local player and
// the camera, the region's tile flags, ground items, NPCs and players, the
// pointer and the keys, and the walk it starts. The world library's client
// implements it; tests and tools put fixtures in its place.
//
// Logic thread only. Slots are the client's table indices (NPCs 0..65535,
// players 0..2047); a slot that holds nobody answers false.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mrth::tarnwick {

class ClientPacketSender;
class Component;
class NpcType;
class Scene;

// The client's hint target: type 0 none, 1 an NPC, 2 a world tile, 10 a
// player.
struct MinimapHint {
    static constexpr std::int32_t None = 0;
    static constexpr std::int32_t Npc = 1;
    static constexpr std::int32_t Tile = 2;
    static constexpr std::int32_t Player = 10;

    std::int32_t type = None;
    std::int32_t npcIndex = -1;
    std::int32_t playerIndex = -1;
    std::int32_t tileX = 0;
    std::int32_t tileY = 0;
};

// What a draw and a click read of the client once.
struct MinimapView {
    bool hasLocalPlayer = false;
    std::int32_t localIndex = -1;
    // Fine units, 128 a tile, in the loaded region.
    std::int32_t fineX = 0;
    std::int32_t fineY = 0;
    bool localHidden = false;
    std::int32_t localTeam = 0;
    std::int32_t yaw = 0;  // 2048 a turn
    std::int32_t level = 0;
    std::int32_t cycle = 0;
    // World tile of region tile (0, 0).
    std::int32_t baseX = 0;
    std::int32_t baseY = 0;
    // The walk destination in region tiles; x 0 is none.
    std::int32_t destinationX = 0;
    std::int32_t destinationY = 0;
};

struct MinimapNpc {
    bool visible = false;
    std::shared_ptr<const NpcType> type;
    std::int32_t fineX = 0;
    std::int32_t fineY = 0;
};

struct MinimapGroundItem {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t objectId = -1;
};

struct MinimapPlayer {
    bool visible = false;
    // Hidden by its appearance.
    bool hidden = false;
    std::int32_t team = 0;
    std::int32_t fineX = 0;
    std::int32_t fineY = 0;
};

class MinimapHost {
public:
    virtual ~MinimapHost() = default;

    virtual MinimapView view() const = 0;
    virtual Scene* scene() const = 0;
    // The client's tile flags of one level (0x08 seen from the level below,
    // 0x10 hidden from the minimap): 104 x 104, indexed x x 104 + y; empty
    // when the client has none.
    virtual std::span<const std::uint8_t> tileFlags(std::int32_t level) const = 0;
    // The level whose icon table a tile's icons go to (bridges).
    virtual std::int32_t visibleLevel(std::int32_t level, std::int32_t x,
                                      std::int32_t y) const = 0;
    // For each tile of [firstX, endX) x [firstY, endY) on the level whose
    // ground-item list is not empty, x ascending, then y: the tile and the
    // object id of the list's first item, appended to out.
    virtual void topGroundItems(std::int32_t level, std::int32_t firstX, std::int32_t endX,
                                std::int32_t firstY, std::int32_t endY,
                                std::vector<MinimapGroundItem>& out) const = 0;

    // The active lists, in list order.
    virtual std::span<const std::int32_t> activeNpcs() const = 0;
    virtual std::span<const std::int32_t> activePlayers() const = 0;
    virtual bool npc(std::int32_t slot, MinimapNpc& out) const = 0;
    virtual bool player(std::int32_t slot, MinimapPlayer& out) const = 0;
    // Asked only for slots that hold someone.
    virtual std::string npcName(std::int32_t slot) const = 0;
    virtual std::string playerName(std::int32_t slot) const = 0;
    virtual bool isIgnored(std::int32_t playerSlot) = 0;
    virtual bool isFriend(std::int32_t playerSlot) = 0;
    virtual bool isFriendChannelMember(std::int32_t playerSlot) = 0;
    virtual bool isClanMate(std::int32_t playerSlot) = 0;

    // Input, in the space of component positions.
    virtual std::int32_t gestureState() const = 0;
    virtual void setGestureState(std::int32_t state) = 0;
    virtual std::int32_t pointerX() const = 0;
    virtual std::int32_t pointerY() const = 0;
    virtual bool menuOpen() const = 0;
    // The wheel's steps this tick (negative away from the user).
    virtual std::int32_t wheelDelta() const = 0;
    // By the client's game key codes.
    virtual bool keyHeld(std::int32_t code) const = 0;
    // The component under the pointer, or null.
    virtual void setHoveredMinimap(const Component* component) = 0;

    // Where client packet 37 goes.
    virtual ClientPacketSender& packetSender() = 0;
    // Client::setDestination (region tiles).
    virtual void setDestination(std::int32_t x, std::int32_t y) = 0;
};

}  // namespace mrth::tarnwick
