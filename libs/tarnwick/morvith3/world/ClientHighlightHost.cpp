/*
 * Lets the highlight store read the loaded region and write highlights onto the NPCs, players and
 * ground items in it. Lookups go through the client's tables on every call, and a missing actor or
 * a tile outside the region gives an empty result or no change. Setting a highlight stores a
 * record made from the style, not a link to the style, so a changed style must be set again to
 * show. A null style passes through the same setters and puts an empty highlight in place of the
 * old one.
 */
#include "tarnwick/morvith3/world/ClientHighlightHost.h"

#include <memory>

#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/social/HighlightStyle.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/world/GroundItem.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick {
namespace {

// A null style gives a default-built record; assigning that is how an NPC or player loses its
// highlight.
SceneHighlight recordOf(const HighlightStyle* style) {
    return style != nullptr ? style->record() : SceneHighlight{};
}

// Guards the ground item lookups. Lower bounds are inclusive and upper ones exclusive, so x equal
// to RegionTiles is already outside.
bool onRegionTile(std::int32_t plane, std::int32_t x, std::int32_t y) {
    return plane >= 0 && plane < Client::PlaneCount && x >= 0 && x < RegionTiles && y >= 0 &&
           y < RegionTiles;
}

}  // namespace

std::shared_ptr<const GroundItemHighlight> ClientHighlightHost::itemHighlight(
    const HighlightStyle* style) {
    // Items hold a pointer, so no highlight is null here rather than the default record that
    // actors get.
    if (style == nullptr) return nullptr;
    return std::make_shared<const GroundItemHighlight>(
        GroundItemHighlight{style->record(), style->priority});
}

Scene* ClientHighlightHost::scene() {
    return m_client.scene();
}

std::int32_t ClientHighlightHost::regionBaseX() const {
    return m_client.regionBaseX();
}

std::int32_t ClientHighlightHost::regionBaseY() const {
    return m_client.regionBaseY();
}

bool ClientHighlightHost::isInstanced() const {
    return m_client.region().instanced;
}

HighlightZone ClientHighlightHost::instanceZone(std::int32_t plane, std::int32_t zoneX,
                                                std::int32_t zoneY) const {
    // The three values index nested arrays below, so each is checked first; outside the table the
    // caller gets a default-built zone.
    if (plane < 0 || plane >= Client::PlaneCount || zoneX < 0 || zoneX >= ZonesPerSide ||
        zoneY < 0 || zoneY >= ZonesPerSide)
        return {};
    const InstanceZone& zone = m_client.region().instanceZones[static_cast<std::size_t>(
        plane)][static_cast<std::size_t>(zoneX)][static_cast<std::size_t>(zoneY)];
    return {zone.templateZoneX, zone.templateZoneY, zone.templatePlane, zone.rotation};
}

std::int32_t ClientHighlightHost::instanceToTemplateCoord(std::int32_t coord) const {
    const Coord in = Coord::fromPacked(coord);
    const Coord out = m_client.instanceToTemplateCoord(in);
    // Unchanged coordinates keep their bits as given: they are the key.
    return out == in ? coord : out.packed();
}

std::int32_t ClientHighlightHost::bridgeAdjustedLevel(std::int32_t plane, std::int32_t x,
                                                      std::int32_t y) const {
    return getBridgeAdjustedLevel(plane, x, y);
}

std::int32_t ClientHighlightHost::npcCount() const {
    return m_client.npcCount();
}

std::int32_t ClientHighlightHost::npcIndex(std::int32_t i) const {
    return m_client.getNpcIndex(i);
}

std::optional<HighlightNpc> ClientHighlightHost::npc(std::int32_t slot) const {
    const std::shared_ptr<Npc> npc = m_client.getNpc(slot);
    // An NPC without a type counts as absent, since the id is read from the type. That id is the
    // base type's, even where npcGroup would show a transformed one.
    if (!npc || !npc->m_type) return std::nullopt;
    return HighlightNpc{npc->m_type->m_id, static_cast<std::uint32_t>(npc->m_extraId)};
}

HighlightGroup ClientHighlightHost::npcGroup(std::int32_t slot) const {
    const std::shared_ptr<Npc> npc = m_client.getNpc(slot);
    if (!npc || !npc->m_type) return {};
    std::shared_ptr<const NpcType> shown = npc->m_type;
    // A type with transforms stands for another type, and resolving it may yield null. The name
    // then falls back to the base type, but fromNpc below still receives the null, so the two
    // arguments can describe different things.
    if (!shown->m_transforms.empty()) shown = shown->resolveMultiNpc();
    // The menu's name without colour: the level is the shown type's.
    const std::string name = Client::getNpcMenuName(*npc, shown ? *shown : *npc->m_type, -1);
    return HighlightGroup::fromNpc(name, shown.get());
}

void ClientHighlightHost::setNpcHighlight(std::int32_t slot, const HighlightStyle* style) {
    if (const std::shared_ptr<Npc> npc = m_client.getNpc(slot)) npc->m_highlight = recordOf(style);
}

// Matches on display text and does not stop at the first hit, so every player in the table with
// that text gets the record. A local player who is also in the table is written twice with the
// same value.
void ClientHighlightHost::setPlayerHighlight(std::string_view name, const HighlightStyle* style) {
    const SceneHighlight record = recordOf(style);
    for (std::int32_t index = 0; index < Client::MaxPlayers; ++index) {
        const std::shared_ptr<Player> player = m_client.getPlayer(index);
        if (player && player->m_name.displayText() == name) player->m_highlight = record;
    }
    // The local player may live outside the table.
    const std::shared_ptr<Player> local = m_client.localPlayer();
    if (local && local->m_name.displayText() == name) local->m_highlight = record;
}

void ClientHighlightHost::forEachGroundItem(std::int32_t plane, std::int32_t x, std::int32_t y,
                                            const GroundItemVisitor& visit) {
    if (!onRegionTile(plane, x, y)) return;
    for (const std::shared_ptr<GroundItem>& item : m_client.groundItems(plane, x, y))
        visit(item->id, item);
}

// Marks every item on the tile with this id and tells whether there was one: with ids 5, 7, 5 and
// id 5, the first and third change and the result is true. A tile off the region gives false. The
// pile is not refreshed here; updateGroundItemPile is a separate call.
bool ClientHighlightHost::setGroundItemHighlight(std::int32_t plane, std::int32_t x, std::int32_t y,
                                                 std::int32_t id, const HighlightStyle* style) {
    if (!onRegionTile(plane, x, y)) return false;
    bool any = false;
    for (const std::shared_ptr<GroundItem>& item : m_client.groundItems(plane, x, y)) {
        if (item->id != id) continue;
        item->highlight = itemHighlight(style);
        any = true;
    }
    return any;
}

void ClientHighlightHost::updateGroundItemPile(std::int32_t x, std::int32_t y) {
    m_client.updateGroundItemPile(x, y);
}

}  // namespace mrth::tarnwick
