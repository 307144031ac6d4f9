/*
 * Connects script ops to the client's world map, minimap, tile slot grid and actors. Map ops are
 * handed on whole with the script's VM, while the actor methods all find their target through one
 * lookup and then work on that actor's key map. A missing actor is an ordinary case: reads report
 * it and writes do nothing.
 */
#include "tarnwick/morvith3/world/ClientScriptAttachments.h"

#include "tarnwick/morvith3/interface/TileSlotGrid.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/worldmap/MinimapOps.h"
#include "tarnwick/morvith3/worldmap/WorldMapOps.h"

namespace mrth::tarnwick {

// Returns true whatever the op did; its outcome travels in result alone. minimapOp works the same
// way.
bool ClientScriptAttachments::worldMapOp(ScriptVM& vm, std::int32_t opcode,
                                         ScriptOpResult& result) {
    result = WorldMapOps::execute(vm, m_client.worldMap(), opcode);
    return true;
}

bool ClientScriptAttachments::minimapOp(ScriptVM& vm, std::int32_t opcode,
                                        ScriptOpResult& result) {
    result = MinimapOps::execute(vm, m_client.minimap(), opcode);
    return true;
}

TileSlotGrid* ClientScriptAttachments::tileSlotGrid() {
    return &m_client.tileSlotGrid();
}

// Any kind other than Npc is looked up as a player. The raw pointer holds no share in the actor,
// so use it at once and don't store it.
Actor* ClientScriptAttachments::actor(ActorKind kind, std::int32_t index) const {
    if (kind == ActorKind::Npc) return m_client.getNpc(index).get();
    return m_client.getPlayer(index).get();
}

bool ClientScriptAttachments::hasActor(ActorKind kind, std::int32_t index) const {
    return actor(kind, index) != nullptr;
}

std::int32_t ClientScriptAttachments::findActorSlot(ActorKind kind, std::int32_t index,
                                                    std::int32_t key) const {
    const Actor* const owner = actor(kind, index);
    // A missing actor gives -1 in place of a slot.
    return owner ? owner->findAttachedSlot(key) : -1;
}

void ClientScriptAttachments::setActorSlot(ActorKind kind, std::int32_t index, std::int32_t key,
                                           std::int32_t slot) {
    if (Actor* const owner = actor(kind, index)) owner->setAttachedSlot(key, slot);
}

void ClientScriptAttachments::removeActorSlot(ActorKind kind, std::int32_t index,
                                              std::int32_t key) {
    if (Actor* const owner = actor(kind, index)) owner->removeAttachedSlot(key);
}

// Turns a packed world coordinate into region tiles: x 3210 with region base 3200 gives 10. The
// outputs are written before the range test, so on false they hold a position outside the region
// and must not be used as indices.
bool ClientScriptAttachments::toLocalTile(std::int32_t coord, std::int32_t& level, std::int32_t& x,
                                          std::int32_t& y) const {
    const Coord tile = Coord::fromPacked(coord);
    level = tile.plane;
    x = tile.x - m_client.regionBaseX();
    y = tile.y - m_client.regionBaseY();
    return TileSlotGrid::inRegion(level, x, y);
}

}  // namespace mrth::tarnwick
