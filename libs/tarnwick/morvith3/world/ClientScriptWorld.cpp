/*
 * Answers world queries by reading the client's live tables at the moment of the call, and passes
 * a few changes on to it. Tiles handed in are counted from the region's base and are
 * bounds-checked before the lookup. Actor queries go through a kind and a slot, and an empty slot
 * turns into a plain default such as 0, -1 or an empty string. Ground items leave here as weak
 * references, found by index or by id, and a separate call reads them back and tells whether the
 * item still exists.
 */
#include "tarnwick/morvith3/world/ClientScriptWorld.h"

#include <cstddef>

#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GroundItem.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick {

namespace {

// Four levels of 104 by 104 tiles: x 103 passes, 104 and -1 do not. The tile methods ask this
// first, so that a tile outside does not reach the terrain, the scene or the item lists.
bool InRegionTile(std::int32_t level, std::int32_t x, std::int32_t y) {
    return level >= 0 && level <= 3 && x >= 0 && x < 104 && y >= 0 && y < 104;
}

}  // namespace

MiniMenu* ClientScriptWorld::miniMenu() {
    return m_client.miniMenu();
}

void ClientScriptWorld::setOpenMenuOnClick(bool on) {
    m_client.setOneButtonMode(on);
}

// Added to a region tile, the base gives the world tile: base 3200 and tile 10 make 3210.
std::int32_t ClientScriptWorld::regionBaseX() const {
    return m_client.regionBaseX();
}

std::int32_t ClientScriptWorld::regionBaseY() const {
    return m_client.regionBaseY();
}

std::int32_t ClientScriptWorld::currentLevel() const {
    return m_client.plane();
}

// The zone updates store the limits on the server-tick clock.
std::int32_t ClientScriptWorld::currentCycle() const {
    return m_client.serverView().serverTicks;
}

std::int32_t ClientScriptWorld::bridgeAdjustedLevel(std::int32_t level, std::int32_t x,
                                                    std::int32_t y) const {
    // A tile outside the region keeps the level it came with: level 1 at x 104 gives 1, without a
    // look at the terrain.
    return InRegionTile(level, x, y) ? getBridgeAdjustedLevel(level, x, y) : level;
}

std::int32_t ClientScriptWorld::visibleLevel(std::int32_t level, std::int32_t x,
                                             std::int32_t y) const {
    return InRegionTile(level, x, y) ? getVisibleLevel(level, x, y) : level;
}

std::int32_t ClientScriptWorld::findLocationLayer(std::int32_t level, std::int32_t x,
                                                  std::int32_t y, std::int32_t id) const {
    const Scene* scene = m_client.scene();
    if (scene == nullptr || !InRegionTile(level, x, y)) return -1;
    const std::optional<std::int32_t> layer =
        scene->findLocationLayer(level, x, y, static_cast<std::uint32_t>(id));
    // No such location on the tile reads the same as no scene or a tile outside the region: -1.
    return layer ? *layer : -1;
}

bool ClientScriptWorld::hoveredTile(std::int32_t& x, std::int32_t& y) const {
    const TileRef tile = Scene::getHoveredTile();
    // Both outputs are written even when the answer is false, so a caller must test the result
    // before it uses them.
    x = tile.x;
    y = tile.y;
    return tile.x >= 0 && tile.y >= 0;
}

std::shared_ptr<Actor> ClientScriptWorld::actor(ActorKind kind, std::int32_t slot) const {
    // A kind other than Npc is looked up among the players.
    if (kind == ActorKind::Npc) return m_client.getNpc(slot);
    return m_client.getPlayer(slot);
}

bool ClientScriptWorld::hasActor(ActorKind kind, std::int32_t slot) const {
    return actor(kind, slot) != nullptr;
}

std::int32_t ClientScriptWorld::localPlayerIndex() const {
    return m_client.localPlayerIndex();
}

std::string ClientScriptWorld::actorName(ActorKind kind, std::int32_t slot) const {
    if (kind == ActorKind::Npc) {
        const std::shared_ptr<Npc> npc = m_client.getNpc(slot);
        return npc ? npc->getName() : std::string();
    }
    const std::shared_ptr<Player> player = m_client.getPlayer(slot);
    return player ? std::string(player->m_name.displayText()) : std::string();
}

std::shared_ptr<const NpcType> ClientScriptWorld::npcType(std::int32_t slot) const {
    const std::shared_ptr<Npc> npc = m_client.getNpc(slot);
    // The type as the NPC holds it; npcMenuName takes the further step through resolveMultiNpc.
    return npc ? npc->m_type : nullptr;
}

std::string ClientScriptWorld::npcMenuName(std::int32_t slot) const {
    const std::shared_ptr<Npc> npc = m_client.getNpc(slot);
    // Must come before resolveMultiNpc, which is called through the type.
    if (!npc || !npc->m_type) return {};
    const std::shared_ptr<const NpcType> type = npc->m_type->resolveMultiNpc();
    return Client::getNpcMenuName(*npc, *type, localCombatLevel());
}

std::int32_t ClientScriptWorld::npcAddTimeId(std::int32_t slot) const {
    const std::shared_ptr<Npc> npc = m_client.getNpc(slot);
    return npc ? npc->m_extraId : -1;
}

std::int32_t ClientScriptWorld::localCombatLevel() const {
    const std::shared_ptr<Player> local = m_client.localPlayer();
    // Without a local player the level is 0, and npcMenuName then builds its text with that 0.
    return local ? local->m_combatLevel : 0;
}

std::int32_t ClientScriptWorld::pathLength(ActorKind kind, std::int32_t slot) const {
    const std::shared_ptr<Actor> owner = actor(kind, slot);
    return owner ? owner->m_pathLength : 0;
}

bool ClientScriptWorld::pathStep(ActorKind kind, std::int32_t slot, std::int32_t step,
                                 std::int32_t& x, std::int32_t& y) const {
    const std::shared_ptr<Actor> owner = actor(kind, slot);
    // A path length of 3 allows steps 0 to 2. The second limit is the size of the arrays, which
    // holds whatever the length says. A refused step leaves x and y as they were.
    if (!owner || step < 0 || step >= owner->m_pathLength || step >= Actor::PathEntries)
        return false;
    x = owner->m_pathX[static_cast<std::size_t>(step)];
    y = owner->m_pathY[static_cast<std::size_t>(step)];
    return true;
}

void ClientScriptWorld::setOverheadText(ActorKind kind, std::int32_t slot, const std::string& text,
                                        std::int32_t cycles) {
    if (const std::shared_ptr<Actor> owner = actor(kind, slot)) {
        // Text and duration are replaced together, so a new text does not run on the time left
        // from the old one.
        owner->m_overheadText = text;
        owner->m_overheadCycles = cycles;
    }
}

std::int32_t ClientScriptWorld::groundItemCount(std::int32_t level, std::int32_t x,
                                                std::int32_t y) const {
    if (!InRegionTile(level, x, y)) return 0;
    return static_cast<std::int32_t>(m_client.groundItems(level, x, y).size());
}

GroundItemRef ClientScriptWorld::groundItemAt(std::int32_t level, std::int32_t x, std::int32_t y,
                                              std::int32_t index) const {
    if (!InRegionTile(level, x, y) || index < 0) return {};
    const Client::GroundItemList& items = m_client.groundItems(level, x, y);
    // The count may have changed since groundItemCount was asked, so the index is tested against
    // the list as it is now.
    if (static_cast<std::size_t>(index) >= items.size()) return {};
    return items[static_cast<std::size_t>(index)];
}

GroundItemRef ClientScriptWorld::findGroundItem(std::int32_t level, std::int32_t x, std::int32_t y,
                                                std::int32_t id, std::int32_t quantity) const {
    if (!InRegionTile(level, x, y)) return {};
    for (const std::shared_ptr<GroundItem>& item : m_client.groundItems(level, x, y)) {
        // The first match in list order wins, and a quantity of -1 matches any. With id 10 held as
        // quantities 1 and 5, asking for 5 gives the second item and asking for -1 gives the
        // first.
        if (item && item->id == id && (quantity == -1 || item->quantity == quantity)) return item;
    }
    return {};
}

bool ClientScriptWorld::readGroundItem(const GroundItemRef& item, ScriptGroundItem& out) const {
    // Every ground-item reference the client hands out points at a GroundItem.
    const std::shared_ptr<const GroundItem> held =
        std::static_pointer_cast<const GroundItem>(item.lock());
    // The item is gone, or the reference was empty from the start; out is left untouched.
    if (!held) return false;
    // Filled by position, so the order here must follow that of ScriptGroundItem.
    out = {held->id, held->quantity, held->firstTimer, held->secondTimer, held->kind, held->flag};
    return true;
}

}  // namespace mrth::tarnwick
