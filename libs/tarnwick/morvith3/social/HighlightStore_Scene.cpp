// How the chosen styles reach what is drawn: the refreshes, the hooks of
// things entering the scene, the scans that fill a new entry, and the zone
// copies of instanced regions.
#include <algorithm>

#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/social/HighlightHost.h"
#include "tarnwick/morvith3/social/HighlightStore.h"

namespace mrth::tarnwick {
namespace {

// Both ids are compared as unsigned 32-bit values, so a difference in sign or width between the
// tag's id and the int32 id cannot break a match. A tag that is not a location never matches, even
// if its id bits are equal.
bool tagNames(std::uint64_t tag, std::int32_t id) {
    return SceneObjectTag::isLocation(tag) &&
           static_cast<std::uint32_t>(SceneObjectTag::getId(tag)) == static_cast<std::uint32_t>(id);
}

// An id without a location type yields a default-built group, so callers can use the result
// without a null check.
HighlightGroup locGroup(std::int32_t id) {
    const std::shared_ptr<const LocType> type = getLocType(id);
    return type ? HighlightGroup::fromLocType(*type) : HighlightGroup{};
}

// A null style becomes a default SceneHighlight. The refreshes write that record over the old one,
// which is how a highlight is taken away again.
SceneHighlight recordOf(const HighlightStyle* style) {
    return style != nullptr ? style->record() : SceneHighlight{};
}

// The four location layers of a scene tile, by the entry's layer lists.
template <class Visit>
void forEachLocation(const Scene& scene, std::int32_t plane, std::int32_t x, std::int32_t y,
                     Visit&& visit) {
    // The visitor gets the object's highlight by reference, so a refresh can write straight into
    // the scene object. It also gets the shared pointer itself, so the fill scans can store a
    // reference to it. The four pointer types differ, hence visitors take the last argument as
    // const auto&.
    if (auto wall = scene.getWallObject(plane, x, y))
        visit(HighlightLayer::Walls, wall->tag, wall->highlight, wall);
    if (auto decoration = scene.getWallDecoration(plane, x, y))
        visit(HighlightLayer::WallDecorations, decoration->tag, decoration->highlight, decoration);
    if (auto object = scene.getGameObject(plane, x, y))
        visit(HighlightLayer::GameObjects, object->tag, object->highlight, object);
    if (auto ground = scene.getGroundDecoration(plane, x, y))
        visit(HighlightLayer::GroundDecorations, ground->tag, ground->highlight, ground);
}

}  // namespace

// Turns one stored coordinate into the scene-local positions it stands for and calls visit for
// each. That may be no position at all, one, or, for a template coordinate in an instanced region,
// several. Callers therefore must not count on exactly one call.
void HighlightStore::nextLocalCoord(
    std::int32_t coord,
    const std::function<void(std::int32_t, std::int32_t, std::int32_t)>& visit) const {
    // Positions outside the loaded region are dropped here, so visitors can index the scene with
    // plane, x and y without a range check of their own.
    const auto emit = [&visit](std::int32_t plane, std::int32_t x, std::int32_t y) {
        if (plane >= 0 && plane < 4 && x >= 0 && x < RegionTiles && y >= 0 && y < RegionTiles)
            visit(plane, x, y);
    };
    const std::int32_t plane = coordPlane(coord);
    const std::int32_t x = coordX(coord);
    const std::int32_t y = coordY(coord);
    // Outside an instance, or for a coordinate that already lies in the instance area, world and
    // scene differ only by the region base. With base 3200, world x 3210 becomes local x 10.
    if (!m_host.isInstanced() || x >= InstanceAreaX) {
        emit(plane, x - m_host.regionBaseX(), y - m_host.regionBaseY());
        return;
    }
    // A template coordinate: every copy of its zone, turned with the copy.
    const std::int32_t ox = x & 7;
    const std::int32_t oy = y & 7;
    // Every zone slot on all four planes is searched, because a template zone can be copied more
    // than once. The coordinate's own plane takes no part in the match; the refreshes choose the
    // style afresh for each position visited.
    for (std::int32_t p = 0; p < 4; ++p) {
        for (std::int32_t zx = 0; zx < HighlightHost::ZonesPerSide; ++zx) {
            for (std::int32_t zy = 0; zy < HighlightHost::ZonesPerSide; ++zy) {
                const HighlightZone zone = m_host.instanceZone(p, zx, zy);
                if (zone.empty() || zone.templateZoneX != x >> 3 || zone.templateZoneY != y >> 3)
                    continue;
                std::int32_t rx = ox;
                std::int32_t ry = oy;
                // The offset within the 8 by 8 zone turns with the copy. Offset (1, 5) becomes (5,
                // 6) for rotation 1, (6, 2) for rotation 2 and (2, 1) for rotation 3; rotation 0
                // keeps it.
                switch (zone.rotation & 3) {
                    case 1:
                        rx = oy;
                        ry = 7 - ox;
                        break;
                    case 2:
                        rx = 7 - ox;
                        ry = 7 - oy;
                        break;
                    case 3:
                        rx = 7 - oy;
                        ry = ox;
                        break;
                    default:
                        break;
                }
                // The position follows from the zone's place in the scene, not from the template:
                // zone 3 with a turned offset of 5 gives local 3 * 8 + 5 = 29.
                emit(p, zx * 8 + rx, zy * 8 + ry);
            }
        }
    }
}

// Finds the slot of the style to show for an id at a world coordinate, or a negative number if
// there is none. In the instance area both the coordinate itself and the template coordinate
// behind it can carry a style, so both are looked up.
std::int32_t HighlightStore::shownSlot(HighlightKind kind, std::int32_t id,
                                       std::int32_t world) const {
    const CoordMaps& maps = coordMaps(kind);
    const auto slotIn = [&](const MaskMap* map, std::int32_t coord) {
        // No map for the coordinate and no key in the map both count as "no slot", so the
        // comparisons further down need only test for a negative value.
        if (map == nullptr) return -1;
        const auto found = map->find(coordKey(kind, id, coord));
        return found == map->end() ? -1 : effectiveSlot(found->second, kind);
    };
    // An ordinary world coordinate has no template behind it, so a single lookup settles it.
    if (coordX(world) < InstanceAreaX) return slotIn(maps.find(world), world);
    const std::int32_t own = slotIn(&maps.instance, world);
    const std::int32_t templateCoord = m_host.instanceToTemplateCoord(world);
    // The template lookup is made only if the conversion leads out of the instance area. Otherwise
    // only the coordinate's own slot can count.
    const std::int32_t shared = coordX(templateCoord) < InstanceAreaX
                                    ? slotIn(maps.find(templateCoord), templateCoord)
                                    : -1;
    // The negative cases must be sorted out before the minimum is taken, or "none" would beat a
    // real slot. With both present the lower slot wins: own 3 and shared 1 give 1.
    if (own < 0) return shared;
    if (shared < 0) return own;
    return std::min(own, shared);
}

// Looks up the world coordinate as given and, unlike shownSlot, does not convert it to a template
// coordinate. The entry hooks use this; styles set on a template reach its copies through
// reapplyTemplates.
const HighlightStyle* HighlightStore::ownStyle(HighlightKind kind, std::int32_t id,
                                               std::int32_t world) const {
    const MaskMap* map = coordMaps(kind).find(world);
    if (map == nullptr) return nullptr;
    const auto found = map->find(coordKey(kind, id, world));
    return found == map->end() ? nullptr : effectiveStyle(found->second, kind);
}

// Null means either that the id has no entry or that the entry's mask yields no style. Callers
// treat both alike and go on to the groups.
const HighlightStyle* HighlightStore::entryStyle(HighlightKind kind, std::int32_t id) const {
    const HighlightEntry* entry = findEntry(kind, id);
    return entry != nullptr ? effectiveStyle(entry->mask, kind) : nullptr;
}

const HighlightStyle* HighlightStore::groupStyle(const HighlightGroup& group) const {
    const HighlightEntry* entry = findGroupEntry(group);
    return entry != nullptr ? effectiveStyle(entry->mask, HighlightKind::Group) : nullptr;
}

// Picks the style among all groups that a thing belongs to, either because the group equals its
// own or because the entry lists it by reference. The lowest slot wins, so the iteration order of
// m_groups does not affect the result: slots 4, 2 and 6 give 2.
const HighlightStyle* HighlightStore::memberGroupStyle(
    const HighlightGroup& own, const std::function<bool(const HighlightEntry&)>& references) const {
    std::int32_t lowest = -1;
    for (const auto& [group, entry] : m_groups) {
        // The cheap comparison comes first, so an entry's reference lists are searched only when
        // the group is not the thing's own.
        if (!(group == own) && !references(entry)) continue;
        const std::int32_t slot = effectiveSlot(entry.mask, HighlightKind::Group);
        if (slot >= 0 && (lowest < 0 || slot < lowest)) lowest = slot;
    }
    return lowest >= 0 ? &style(HighlightKind::Group, lowest) : nullptr;
}

// The membership test for placed things: an entry counts if one of its layers from firstLayer to
// lastLayer, both included, lists this id at this world coordinate. The range follows the numeric
// order of HighlightLayer, so reordering that enum changes what is searched.
const HighlightStyle* HighlightStore::placedGroupStyle(const HighlightGroup& own,
                                                       HighlightLayer firstLayer,
                                                       HighlightLayer lastLayer, std::int32_t world,
                                                       std::int32_t id) const {
    return memberGroupStyle(own, [&](const HighlightEntry& entry) {
        for (auto layer = static_cast<std::size_t>(firstLayer);
             layer <= static_cast<std::size_t>(lastLayer); ++layer) {
            for (const HighlightInstanceRef& reference : entry.layers[layer]) {
                if (reference.coord == world && reference.id == id) return true;
            }
        }
        return false;
    });
}

// --- Refreshes ---

void HighlightStore::refreshNpc(std::uint64_t key) {
    const auto low = static_cast<std::uint32_t>(key);
    // The key holds the spawn tag in its upper 32 bits and type * 65536 + slot in the lower 32.
    // Type 50 in slot 12 gives a lower half of 3276812, whose low 16 bits are the 12 read here.
    const std::int32_t slot = static_cast<std::int32_t>(low & 0xFFFF);
    const std::optional<HighlightNpc> npc = m_host.npc(slot);
    if (!npc) return;
    // The spawn tag tells two NPCs apart that held the same slot one after the other. On a
    // mismatch the new occupant's highlight is left alone and only the old key goes. As this
    // erases from m_npcInstances, a caller must not stand on that element in a loop over the map.
    if (npc->spawnTag != static_cast<std::uint32_t>(key >> 32)) {
        // Another NPC holds the slot now.
        m_npcInstances.erase(key);
        return;
    }
    const HighlightStyle* shown = nullptr;
    const auto found = m_npcInstances.find(key);
    if (found != m_npcInstances.end())
        shown = effectiveStyle(found->second, HighlightKind::NpcInstance);
    // The most specific choice wins: first the style of this one NPC, then that of its type, then
    // that of a group. A later step runs only while shown is still null.
    if (shown == nullptr) shown = entryStyle(HighlightKind::Npc, npc->typeId);
    if (shown == nullptr && !m_groups.empty()) {
        const std::uint32_t reference = HighlightEntry::npcRef(npc->typeId, slot);
        shown = memberGroupStyle(m_host.npcGroup(slot), [reference](const HighlightEntry& entry) {
            return std::find(entry.npcs.begin(), entry.npcs.end(), reference) != entry.npcs.end();
        });
    }
    // The host is told even when no style was found, so shown may be null here.
    m_host.setNpcHighlight(slot, shown);
}

// Chooses the style of one location id at a coordinate and writes it into the matching scene
// objects at every local position of that coordinate. Without a scene there is nothing to write
// to.
void HighlightStore::refreshLocAt(std::int32_t coord, std::int32_t id) {
    Scene* const scene = m_host.scene();
    if (scene == nullptr) return;
    // The id's own style and group hold at every position: looked up once.
    const HighlightStyle* const idStyle = entryStyle(HighlightKind::Loc, id);
    // The own group matters only if the id has no style of its own and groups exist. In the other
    // cases the type lookup in locGroup is saved and a default group stands in unused.
    const HighlightGroup own =
        idStyle == nullptr && !m_groups.empty() ? locGroup(id) : HighlightGroup{};
    nextLocalCoord(coord, [&](std::int32_t plane, std::int32_t x, std::int32_t y) {
        // World is worked out again for each position, because copies of a template zone have
        // world coordinates other than coord and may carry styles of their own.
        const std::int32_t world =
            packCoord(plane, x + m_host.regionBaseX(), y + m_host.regionBaseY());
        const std::int32_t slot = shownSlot(HighlightKind::LocAt, id, world);
        // A style set for this position goes before the one set for the id everywhere; groups come
        // last.
        const HighlightStyle* shown = slot >= 0 ? &style(HighlightKind::LocAt, slot) : idStyle;
        if (shown == nullptr && !m_groups.empty()) {
            shown = placedGroupStyle(own, HighlightLayer::Walls, HighlightLayer::GameObjects, world,
                                     id);
        }
        const SceneHighlight record = recordOf(shown);
        forEachLocation(
            *scene, plane, x, y,
            [&](HighlightLayer, std::uint64_t tag, SceneHighlight& highlight, const auto&) {
                // Only objects with this id are written, so another location on the same tile
                // keeps its highlight. The assignment also happens with an empty record, which
                // clears the former style.
                if (tagNames(tag, id)) highlight = record;
            });
    });
}

// Works like refreshLocAt, but for ground items: position first, then item id, then group. The
// items are reached through the host instead of the scene, so no scene is needed here.
void HighlightStore::refreshObjAt(std::int32_t coord, std::int32_t itemId) {
    const HighlightStyle* const idStyle = entryStyle(HighlightKind::Obj, itemId);
    const HighlightGroup own = idStyle == nullptr && !m_groups.empty()
                                   ? HighlightGroup::fromGroundItem(itemId)
                                   : HighlightGroup{};
    nextLocalCoord(coord, [&](std::int32_t plane, std::int32_t x, std::int32_t y) {
        const std::int32_t world =
            packCoord(plane, x + m_host.regionBaseX(), y + m_host.regionBaseY());
        const std::int32_t slot = shownSlot(HighlightKind::ObjAt, itemId, world);
        const HighlightStyle* shown = slot >= 0 ? &style(HighlightKind::ObjAt, slot) : idStyle;
        if (shown == nullptr && !m_groups.empty()) {
            shown = placedGroupStyle(own, HighlightLayer::GroundItems, HighlightLayer::GroundItems,
                                     world, itemId);
        }
        // The rebuild is only queued, and only if the host returns true. Running it here could
        // start scripts that change highlights while a caller is still walking its lists.
        if (m_host.setGroundItemHighlight(plane, x, y, itemId, shown)) queuePileRebuild(x, y);
    });
}

// Players have neither an id style nor a group to fall back on, so the name's own mask decides
// alone. The string_view is copied into a std::string to serve as the map key.
void HighlightStore::refreshPlayer(std::string_view name) {
    const auto found = m_players.find(std::string(name));
    const HighlightStyle* shown =
        found != m_players.end() ? effectiveStyle(found->second, HighlightKind::Player) : nullptr;
    m_host.setPlayerHighlight(name, shown);
}

void HighlightStore::refreshTileAt(std::int32_t coord) {
    Scene* const scene = m_host.scene();
    if (scene == nullptr) return;
    nextLocalCoord(coord, [&](std::int32_t plane, std::int32_t x, std::int32_t y) {
        const std::int32_t world =
            packCoord(plane, x + m_host.regionBaseX(), y + m_host.regionBaseY());
        // Tiles have no id, so 0 is used in the key. The same 0 must be used wherever tile keys
        // are built or looked up.
        const std::int32_t slot = shownSlot(HighlightKind::Tile, 0, world);
        const HighlightStyle* shown = slot >= 0 ? &style(HighlightKind::Tile, slot) : nullptr;
        // The style is looked up by the tile's own plane, but written on the level the host gives
        // for bridges. Without a style an empty record is written, which clears the tile.
        scene->setTileHighlight(m_host.bridgeAdjustedLevel(plane, x, y), x, y, recordOf(shown));
    });
}

// Refreshes everything an entry lists and, in the same pass, drops references whose NPC or object
// is gone. The lists are thus tidied on use, not when a thing leaves the scene.
void HighlightStore::refreshEntry(HighlightEntry& entry) {
    // The predicate does the refresh as a side effect while the removal is still running over the
    // list. A refresh called from here must therefore not add to or remove from that same list.
    std::erase_if(entry.npcs, [this](std::uint32_t reference) {
        const std::int32_t slot = static_cast<std::int32_t>(reference >> 16);
        const std::optional<HighlightNpc> npc = m_host.npc(slot);
        // An NPC reference has the slot in the upper 16 bits and the type in the lower 16, the
        // reverse of the lower half of an instance key. Type 50 in slot 12 is 12 * 65536 + 50 =
        // 786482. A slot now empty or held by another type makes the reference stale.
        if (!npc || (static_cast<std::uint32_t>(npc->typeId) & 0xFFFF) != (reference & 0xFFFF))
            return true;
        const std::uint32_t low =
            static_cast<std::uint32_t>(npc->typeId) * 65536u + static_cast<std::uint32_t>(slot);
        // The key is built with the spawn tag the NPC has now, so refreshNpc finds a match and
        // does not take its branch for a former occupant.
        refreshNpc(std::uint64_t{npc->spawnTag} << 32 | low);
        return false;
    });
    for (std::size_t layer = 0; layer < HighlightEntry::LayerCount; ++layer) {
        const bool items = layer == static_cast<std::size_t>(HighlightLayer::GroundItems);
        std::erase_if(entry.layers[layer], [&](const HighlightInstanceRef& reference) {
            // The entry does not keep objects alive. Once the object has expired, its coordinate
            // is not refreshed on its behalf and the reference is removed.
            if (reference.object.expired()) return true;
            if (items) {
                refreshObjAt(reference.coord, reference.id);
            } else {
                refreshLocAt(reference.coord, reference.id);
            }
            return false;
        });
    }
}

void HighlightStore::queuePileRebuild(std::int32_t x, std::int32_t y) {
    const std::pair<std::int32_t, std::int32_t> tile{x, y};
    // A tile is queued once, however many of its items changed, so its pile is rebuilt once per
    // round.
    if (std::find(m_pendingPiles.begin(), m_pendingPiles.end(), tile) == m_pendingPiles.end())
        m_pendingPiles.push_back(tile);
}

void HighlightStore::rebuildQueuedPiles() {
    // A rebuild runs the pile's trigger script, which may change highlights
    // again: each such change starts and ends an operation of its own.
    while (!m_pendingPiles.empty()) {
        // The list is moved out and emptied before the first rebuild. Tiles queued by a script
        // during the loop then land in a fresh list, leave this iteration undisturbed, and are
        // picked up by the next round of the while loop.
        const std::vector<std::pair<std::int32_t, std::int32_t>> piles = std::move(m_pendingPiles);
        m_pendingPiles.clear();
        for (const auto& [x, y] : piles) m_host.updateGroundItemPile(x, y);
    }
}

// --- Filling a new entry ---

void HighlightStore::fillNpcEntry(HighlightEntry& entry, std::int32_t typeId) {
    // npcIndex turns a position in the host's list into a slot. The slot is what gets stored,
    // since list positions say nothing to npc() or refreshNpc.
    for (std::int32_t i = 0; i < m_host.npcCount(); ++i) {
        const std::int32_t slot = m_host.npcIndex(i);
        const std::optional<HighlightNpc> npc = m_host.npc(slot);
        if (npc && npc->typeId == typeId)
            entry.npcs.push_back(HighlightEntry::npcRef(typeId, slot));
    }
}

void HighlightStore::fillLocEntry(HighlightEntry& entry, std::int32_t id) {
    const Scene* const scene = m_host.scene();
    // Without a scene the entry stays empty. Locations that enter later are added by
    // applyToLocation.
    if (scene == nullptr) return;
    for (std::int32_t plane = 0; plane < 4; ++plane) {
        for (std::int32_t x = 0; x < ScanTiles; ++x) {
            for (std::int32_t y = 0; y < ScanTiles; ++y) {
                const std::int32_t world =
                    packCoord(plane, x + m_host.regionBaseX(), y + m_host.regionBaseY());
                forEachLocation(*scene, plane, x, y,
                                [&](HighlightLayer layer, std::uint64_t tag, SceneHighlight&,
                                    const auto& object) {
                                    // The world coordinate is stored rather than the local one,
                                    // since refreshLocAt takes world coordinates and turns them
                                    // into local positions itself.
                                    if (tagNames(tag, id))
                                        entry.layer(layer).push_back({world, id, object});
                                });
            }
        }
    }
}

void HighlightStore::fillObjEntry(HighlightEntry& entry, std::int32_t itemId) {
    // One visitor for the whole scan: made per tile, it allocated 42 000
    // times for each new id.
    std::int32_t world = 0;
    const HighlightHost::GroundItemVisitor collect =
        [&](std::int32_t id, const std::shared_ptr<const void>& item) {
            if (id == itemId) entry.layer(HighlightLayer::GroundItems).push_back({world, id, item});
        };
    for (std::int32_t plane = 0; plane < 4; ++plane) {
        for (std::int32_t x = 0; x < ScanTiles; ++x) {
            for (std::int32_t y = 0; y < ScanTiles; ++y) {
                // The visitor captured world by reference, so it must be set before each
                // forEachGroundItem call; otherwise items would be filed under the previous tile.
                world = packCoord(plane, x + m_host.regionBaseX(), y + m_host.regionBaseY());
                m_host.forEachGroundItem(plane, x, y, collect);
            }
        }
    }
}

// Collects the things in the scene that belong to a new group, by the rule of
// HighlightGroup::matches. The hooks instead look a group up by its exact key, which is why
// memberGroupStyle tests both equality and the stored references.
void HighlightStore::fillGroupEntry(HighlightEntry& entry, const HighlightGroup& group) {
    switch (group.kind) {
        case HighlightGroup::KindNpc:
            for (std::int32_t i = 0; i < m_host.npcCount(); ++i) {
                const std::int32_t slot = m_host.npcIndex(i);
                const std::optional<HighlightNpc> npc = m_host.npc(slot);
                if (npc && HighlightGroup::matches(group, m_host.npcGroup(slot)))
                    entry.npcs.push_back(HighlightEntry::npcRef(npc->typeId, slot));
            }
            return;
        case HighlightGroup::KindLoc: {
            const Scene* const scene = m_host.scene();
            if (scene == nullptr) return;
            // Each id is matched once, however often it is placed.
            std::unordered_map<std::uint32_t, bool> matched;
            for (std::int32_t plane = 0; plane < 4; ++plane) {
                for (std::int32_t x = 0; x < ScanTiles; ++x) {
                    for (std::int32_t y = 0; y < ScanTiles; ++y) {
                        const std::int32_t world =
                            packCoord(plane, x + m_host.regionBaseX(), y + m_host.regionBaseY());
                        forEachLocation(*scene, plane, x, y,
                                        [&](HighlightLayer layer, std::uint64_t tag,
                                            SceneHighlight&, const auto& object) {
                                            // The id is read only after this check, as an id from
                                            // another kind of tag could coincide with a location
                                            // id.
                                            if (!SceneObjectTag::isLocation(tag)) return;
                                            const auto id = static_cast<std::uint32_t>(
                                                SceneObjectTag::getId(tag));
                                            // try_emplace reports whether the id is new. Only then
                                            // is the group built and compared; for an id placed 40
                                            // times that happens once, and the other 39 placements
                                            // reuse the stored answer.
                                            auto [known, inserted] = matched.try_emplace(id, false);
                                            if (inserted)
                                                known->second = HighlightGroup::matches(
                                                    group, locGroup(static_cast<std::int32_t>(id)));
                                            if (known->second) {
                                                entry.layer(layer).push_back(
                                                    {world, static_cast<std::int32_t>(id), object});
                                            }
                                        });
                    }
                }
            }
            return;
        }
        case HighlightGroup::KindObj: {
            // The answers are kept per item id for the whole scan, as in the location case, so a
            // common item is compared with the group only once.
            std::unordered_map<std::int32_t, bool> matched;
            for (std::int32_t plane = 0; plane < 4; ++plane) {
                for (std::int32_t x = 0; x < ScanTiles; ++x) {
                    for (std::int32_t y = 0; y < ScanTiles; ++y) {
                        const std::int32_t world =
                            packCoord(plane, x + m_host.regionBaseX(), y + m_host.regionBaseY());
                        m_host.forEachGroundItem(
                            plane, x, y,
                            [&](std::int32_t id, const std::shared_ptr<const void>& item) {
                                auto [known, inserted] = matched.try_emplace(id, false);
                                if (inserted)
                                    known->second = HighlightGroup::matches(
                                        group, HighlightGroup::fromGroundItem(id));
                                if (known->second) {
                                    entry.layer(HighlightLayer::GroundItems)
                                        .push_back({world, id, item});
                                }
                            });
                    }
                }
            }
            return;
        }
        default:
            return;
    }
}

// --- Hooks ---

void HighlightStore::applyToNpc(std::int32_t slot) {
    const std::optional<HighlightNpc> npc = m_host.npc(slot);
    if (!npc) return;
    const Operation operation(*this);
    const std::uint32_t low =
        static_cast<std::uint32_t>(npc->typeId) * 65536u + static_cast<std::uint32_t>(slot);
    // Keys of a former occupant of the slot with this type are stale.
    std::erase_if(m_npcInstances, [&](const auto& item) {
        // The lower half must be equal and the spawn tag different, so the present NPC's own key
        // survives.
        return static_cast<std::uint32_t>(item.first) == low &&
               static_cast<std::uint32_t>(item.first >> 32) != npc->spawnTag;
    });
    const HighlightStyle* shown = nullptr;
    const auto own = m_npcInstances.find(std::uint64_t{npc->spawnTag} << 32 | low);
    if (own != m_npcInstances.end())
        shown = effectiveStyle(own->second, HighlightKind::NpcInstance);
    const std::uint32_t reference = HighlightEntry::npcRef(npc->typeId, slot);
    const auto type = m_npcs.find(npc->typeId);
    if (type != m_npcs.end()) {
        // The reference is added even if an instance style already won, because refreshEntry later
        // finds NPCs through this list. Nothing checks for duplicates, so a second call for the
        // same NPC lists it twice.
        type->second.npcs.push_back(reference);
        if (shown == nullptr) shown = effectiveStyle(type->second.mask, HighlightKind::Npc);
    }
    if (!m_groups.empty()) {
        // Only the exact group is looked up here, which avoids the walk over all groups that
        // memberGroupStyle makes.
        const auto group = m_groups.find(m_host.npcGroup(slot));
        if (group != m_groups.end()) {
            group->second.npcs.push_back(reference);
            if (shown == nullptr) shown = effectiveStyle(group->second.mask, HighlightKind::Group);
        }
    }
    m_host.setNpcHighlight(slot, shown);
}

// Shared body of the four location hooks below. It enters the object in the entries of its id and
// group and writes a style into it, with the position's own style first, then the id's, then the
// group's.
template <class Object>
void HighlightStore::applyToLocation(const std::shared_ptr<Object>& object, HighlightLayer layer,
                                     std::int32_t id, std::int32_t plane, std::int32_t x,
                                     std::int32_t y) {
    // A null object must be turned away before the lists are touched, or an already expired
    // reference would be entered.
    if (!object) return;
    const std::int32_t world = packCoord(plane, x + m_host.regionBaseX(), y + m_host.regionBaseY());
    const HighlightStyle* shown = ownStyle(HighlightKind::LocAt, id, world);
    const auto loc = m_locs.find(id);
    if (loc != m_locs.end()) {
        // Entered whether or not a position style was found. If that style is removed later, the
        // id's entry still knows the object.
        loc->second.layer(layer).push_back({world, id, object});
        if (shown == nullptr) shown = effectiveStyle(loc->second.mask, HighlightKind::Loc);
    }
    // The test for groups comes before locGroup, so no location type is looked up for each
    // arriving object while no group is highlighted.
    if (!m_groups.empty()) {
        const auto group = m_groups.find(locGroup(id));
        if (group != m_groups.end()) {
            group->second.layer(layer).push_back({world, id, object});
            if (shown == nullptr) shown = effectiveStyle(group->second.mask, HighlightKind::Group);
        }
    }
    // Without a style the object keeps what it has.
    if (shown != nullptr) object->highlight = shown->record();
}

// This and the next three hooks differ only in the layer they pass. The id comes from the caller
// and is not read from the object's tag.
void HighlightStore::applyToWall(const std::shared_ptr<WallObject>& wall, std::int32_t id,
                                 std::int32_t plane, std::int32_t x, std::int32_t y) {
    applyToLocation(wall, HighlightLayer::Walls, id, plane, x, y);
}

void HighlightStore::applyToWallDecoration(const std::shared_ptr<WallDecoration>& decoration,
                                           std::int32_t id, std::int32_t plane, std::int32_t x,
                                           std::int32_t y) {
    applyToLocation(decoration, HighlightLayer::WallDecorations, id, plane, x, y);
}

void HighlightStore::applyToGroundDecoration(const std::shared_ptr<GroundDecoration>& decoration,
                                             std::int32_t id, std::int32_t plane, std::int32_t x,
                                             std::int32_t y) {
    applyToLocation(decoration, HighlightLayer::GroundDecorations, id, plane, x, y);
}

void HighlightStore::applyToScenery(const std::shared_ptr<SceneGameObject>& object, std::int32_t id,
                                    std::int32_t plane, std::int32_t x, std::int32_t y) {
    applyToLocation(object, HighlightLayer::GameObjects, id, plane, x, y);
}

// Ground items arrive as pointers to const void, so no highlight can be written here. The item is
// entered in its lists and the chosen style is returned for the caller to apply; null means no
// style was found.
const HighlightStyle* HighlightStore::applyToGroundItem(const std::shared_ptr<const void>& item,
                                                        std::int32_t itemId, std::int32_t plane,
                                                        std::int32_t x, std::int32_t y) {
    const std::int32_t world = packCoord(plane, x + m_host.regionBaseX(), y + m_host.regionBaseY());
    const HighlightStyle* shown = ownStyle(HighlightKind::ObjAt, itemId, world);
    const auto obj = m_objs.find(itemId);
    if (obj != m_objs.end()) {
        obj->second.layer(HighlightLayer::GroundItems).push_back({world, itemId, item});
        if (shown == nullptr) shown = effectiveStyle(obj->second.mask, HighlightKind::Obj);
    }
    if (!m_groups.empty()) {
        const auto group = m_groups.find(HighlightGroup::fromGroundItem(itemId));
        if (group != m_groups.end()) {
            group->second.layer(HighlightLayer::GroundItems).push_back({world, itemId, item});
            if (shown == nullptr) shown = effectiveStyle(group->second.mask, HighlightKind::Group);
        }
    }
    return shown;
}

// Only the tile's own world coordinate is looked up, so a style set on a template tile is not
// found here; it arrives through reapplyTemplates.
void HighlightStore::applyToTile(std::int32_t plane, std::int32_t x, std::int32_t y) {
    Scene* const scene = m_host.scene();
    if (scene == nullptr) return;
    const std::int32_t world = packCoord(plane, x + m_host.regionBaseX(), y + m_host.regionBaseY());
    // Unlike a refresh: the own plane, and nothing without a style.
    if (const HighlightStyle* shown = ownStyle(HighlightKind::Tile, 0, world))
        scene->setTileHighlight(plane, x, y, shown->record());
}

// --- Instanced regions ---

void HighlightStore::reapplyInstanced() {
    reapplyTemplates(true, true, true);
}

// Goes through the zones of the instance, finds the map square each was copied from and refreshes
// the coordinate styles stored for that square. The three flags pick the kinds, so a deferred
// refresh need not redo all of them.
void HighlightStore::reapplyTemplates(bool tiles, bool locations, bool items) {
    const Operation operation(*this);
    const auto reapply = [this](HighlightKind kind, std::int32_t squareX, std::int32_t squareY) {
        const MaskMap* map = coordMaps(kind).square(squareX, squareY);
        if (map == nullptr) return;
        std::vector<std::uint64_t> keys;
        for (const auto& [key, mask] : *map) {
            const HighlightStyle* shown = effectiveStyle(mask, kind);
            // Keys that yield no style are skipped, so this pass puts highlights on but does not
            // clear any. Styles flagged NoBulkReapply are left out as well.
            if (shown != nullptr && (shown->flags & HighlightStyle::NoBulkReapply) == 0)
                keys.push_back(key);
        }
        // The keys are gathered first and refreshed afterwards, so nothing done in refreshCoordKey
        // can disturb the iteration over the map.
        for (const std::uint64_t key : keys) refreshCoordKey(kind, key);
    };
    for (std::int32_t plane = 0; plane < 4; ++plane) {
        for (std::int32_t zx = 0; zx < HighlightHost::ZonesPerSide; ++zx) {
            for (std::int32_t zy = 0; zy < HighlightHost::ZonesPerSide; ++zy) {
                const HighlightZone zone = m_host.instanceZone(plane, zx, zy);
                if (zone.empty()) continue;
                // Zones are 8 tiles wide and squares 64, so another shift by 3 leads from zone to
                // square: template x 3205 lies in zone 400 and square 50.
                const std::int32_t squareX = zone.templateZoneX >> 3;
                const std::int32_t squareY = zone.templateZoneY >> 3;
                if (tiles) reapply(HighlightKind::Tile, squareX, squareY);
                if (locations) reapply(HighlightKind::LocAt, squareX, squareY);
                if (items) reapply(HighlightKind::ObjAt, squareX, squareY);
            }
        }
    }
}

bool HighlightStore::hasDeferredRefresh() const {
    return m_deferred[0] || m_deferred[1] || m_deferred[2];
}

// Carries out the refreshes noted in m_deferred in one pass. Mind the order: index 0 stands for
// locations, 1 for items and 2 for tiles, while reapplyTemplates takes tiles first.
void HighlightStore::flushDeferredRefresh() {
    if (m_host.isInstanced() && hasDeferredRefresh())
        reapplyTemplates(m_deferred[2], m_deferred[0], m_deferred[1]);
    // The flags are cleared even when the region is not instanced, so a request noted there does
    // not carry over into a later instance.
    m_deferred.fill(false);
}

}  // namespace mrth::tarnwick
