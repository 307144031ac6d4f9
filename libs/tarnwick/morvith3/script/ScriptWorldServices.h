#pragma once
// What the world-object and menu-entry op groups (6700-6999, 7100-7199,
// 7450-7464) need of the client: the NPC and player tables, the loaded
// region, the scene's locations, the ground-item lists, the tile under the
// pointer and the right-click menu. Without a client there is no region,
// no actor, no item and no menu: every op answers its fixed value.
//
// Logic thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

class MiniMenu;
class NpcType;

// The fields of a ground item the ops read; the limits are absolute
// cycles of the clock currentCycle() reads.
struct ScriptGroundItem {
    std::int32_t id = 0;
    std::int32_t quantity = 0;
    std::int32_t limitA = 0;
    std::int32_t limitB = 0;
    std::int32_t byteValue = 0;
    bool flag = false;
};

class ScriptWorldServices {
public:
    enum class ActorKind { Npc, Player };

    virtual ~ScriptWorldServices() = default;

    // Null while the client has no menu.
    virtual MiniMenu* miniMenu() { return nullptr; }
    // The menu-on-click flag (the one player-variable client code 5 sets).
    virtual void setOpenMenuOnClick(bool) {}

    // --- The loaded region ---
    virtual std::int32_t regionBaseX() const { return 0; }
    virtual std::int32_t regionBaseY() const { return 0; }
    virtual std::int32_t currentLevel() const { return 0; }
    // The clock of the ground items' limits.
    virtual std::int32_t currentCycle() const { return 0; }
    virtual std::int32_t bridgeAdjustedLevel(std::int32_t level, std::int32_t, std::int32_t) const {
        return level;
    }
    virtual std::int32_t visibleLevel(std::int32_t level, std::int32_t, std::int32_t) const {
        return level;
    }
    // The scene layer of the first location of that id on the tile; -1 none.
    virtual std::int32_t findLocationLayer(std::int32_t /*level*/, std::int32_t /*x*/,
                                           std::int32_t /*y*/, std::int32_t /*id*/) const {
        return -1;
    }
    // The tile the last scene draw found under the pointer (local tiles);
    // false when there is none.
    virtual bool hoveredTile(std::int32_t& /*x*/, std::int32_t& /*y*/) const { return false; }

    // --- NPCs and players (slot indices of their tables) ---
    virtual bool hasActor(ActorKind, std::int32_t /*slot*/) const { return false; }
    virtual std::int32_t localPlayerIndex() const { return -1; }
    // The NPC's name (its override or its type's), a player's shown name.
    virtual std::string actorName(ActorKind, std::int32_t /*slot*/) const { return {}; }
    // Null without an NPC in the slot or without its type.
    virtual std::shared_ptr<const NpcType> npcType(std::int32_t /*slot*/) const { return nullptr; }
    // The NPC's menu target text with its combat level against the local
    // player's.
    virtual std::string npcMenuName(std::int32_t /*slot*/) const { return {}; }
    virtual std::int32_t npcAddTimeId(std::int32_t /*slot*/) const { return -1; }
    // The local player's combat level (the colour of other levels).
    virtual std::int32_t localCombatLevel() const { return 0; }
    virtual std::int32_t pathLength(ActorKind, std::int32_t /*slot*/) const { return 0; }
    // Step 0 .. pathLength - 1 in local tiles.
    virtual bool pathStep(ActorKind, std::int32_t /*slot*/, std::int32_t /*step*/,
                          std::int32_t& /*x*/, std::int32_t& /*y*/) const {
        return false;
    }
    virtual void setOverheadText(ActorKind, std::int32_t /*slot*/, const std::string& /*text*/,
                                 std::int32_t /*cycles*/) {}

    // --- Ground items of a local tile (level 0..3, x and y 0..103) ---
    virtual std::int32_t groundItemCount(std::int32_t /*level*/, std::int32_t /*x*/,
                                         std::int32_t /*y*/) const {
        return 0;
    }
    // Empty past the end of the tile's list.
    virtual GroundItemRef groundItemAt(std::int32_t /*level*/, std::int32_t /*x*/,
                                       std::int32_t /*y*/, std::int32_t /*index*/) const {
        return {};
    }
    // The first item of that id, and of that quantity unless it is -1.
    virtual GroundItemRef findGroundItem(std::int32_t /*level*/, std::int32_t /*x*/,
                                         std::int32_t /*y*/, std::int32_t /*id*/,
                                         std::int32_t /*quantity*/) const {
        return {};
    }
    // False when the reference has expired.
    virtual bool readGroundItem(const GroundItemRef&, ScriptGroundItem&) const { return false; }
};

}  // namespace mrth::tarnwick
