#pragma once
// What ops 7200-7299 and the world-map group need of the client: the tile
// slot grid, the key maps of NPCs and players, the loaded region, and the
// op functions of the world map and the minimap. Without a client there is
// no grid, no actor and no region, and the map ops are unknown.
// Logic thread only.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
class TileSlotGrid;
enum class ScriptOpResult : std::int32_t;

class ScriptAttachmentServices {
public:
    enum class ActorKind { Npc, Player };

    virtual ~ScriptAttachmentServices() = default;

    virtual TileSlotGrid* tileSlotGrid() { return nullptr; }
    // Whether slot index of the kind's table holds an actor.
    virtual bool hasActor(ActorKind, std::int32_t /*index*/) const { return false; }
    // The actor's key map (the actor exists).
    virtual std::int32_t findActorSlot(ActorKind, std::int32_t /*index*/,
                                       std::int32_t /*key*/) const {
        return -1;
    }
    virtual void setActorSlot(ActorKind, std::int32_t /*index*/, std::int32_t /*key*/,
                              std::int32_t /*slot*/) {}
    virtual void removeActorSlot(ActorKind, std::int32_t /*index*/, std::int32_t /*key*/) {}
    // A packed coordinate as a tile of the loaded region; false outside it.
    virtual bool toLocalTile(std::int32_t /*coord*/, std::int32_t& /*level*/, std::int32_t& /*x*/,
                             std::int32_t& /*y*/) const {
        return false;
    }
    // Ops 6600-6640 and 6693-6699 of the world map, 7250-7264 of the
    // minimap: false while the map has no op functions (the op is then
    // unknown), else true with the op's result.
    virtual bool worldMapOp(ScriptVM&, std::int32_t /*opcode*/, ScriptOpResult& /*result*/) {
        return false;
    }
    virtual bool minimapOp(ScriptVM&, std::int32_t /*opcode*/, ScriptOpResult& /*result*/) {
        return false;
    }
};

}  // namespace mrth::tarnwick
