// The store's lifetime, the slot styles, and adding, removing and testing
// keys of every kind with their change counting.
#include "tarnwick/morvith3/social/HighlightStore.h"

#include <bit>

#include "core/Fnv1.h"
#include "tarnwick/morvith3/social/HighlightHost.h"

namespace mrth::tarnwick {
namespace {

// Starting capacity of each changed-square list. It only saves early reallocations, and a list may
// grow past it.
constexpr std::size_t ChangedSquaresReserved = 20;

}  // namespace

// Ranks the styles by how specific their key is. Kinds outside the first two cases keep the plain
// slot number, NPC types, location ids and item ids are moved up by one whole slot count, and
// groups share 255. Slot 3 of Tile therefore gives 3, while slot 3 of Npc gives HighlightSlotCount
// + 3, so the two ranges stay apart for valid slots.
std::uint8_t HighlightStyle::priorityOf(HighlightKind kind, std::int32_t slot) {
    switch (kind) {
        case HighlightKind::Npc:
        case HighlightKind::Loc:
        case HighlightKind::Obj:
            return static_cast<std::uint8_t>(HighlightSlotCount + slot);
        case HighlightKind::Group:
            return 255;
        default:
            return static_cast<std::uint8_t>(slot);
    }
}

std::size_t HighlightStore::NameHash::operator()(const std::string& name) const {
    return Fnv1Hash32(name);
}

// Operations nest: clearSlot opens one and then calls remove methods that open their own. Only the
// outermost one brings m_depth to 0, so the queued piles are rebuilt once after a bulk change and
// not once for each key.
HighlightStore::Operation::~Operation() {
    if (--m_store.m_depth == 0) m_store.rebuildQueuedPiles();
}

// Gives null for a square outside the grid, for a grid not yet allocated and for a square that
// never got a key. The grid is stored row by row, so the index is y times the column count plus x.
// The map stays owned by the grid.
HighlightStore::MaskMap* HighlightStore::CoordMaps::square(std::int32_t squareX,
                                                           std::int32_t squareY) const {
    if (squareX < 0 || squareX >= SquareColumns || squareY < 0 || squareY >= SquareRows ||
        squares.empty())
        return nullptr;
    return squares[static_cast<std::size_t>(squareY * SquareColumns + squareX)].get();
}

// Lookup that never allocates. Coordinates from InstanceAreaX on share the single instance map,
// which always exists, so null can come only from the square grid.
HighlightStore::MaskMap* HighlightStore::CoordMaps::find(std::int32_t coord) {
    const std::int32_t x = coordX(coord);
    if (x >= InstanceAreaX) return &instance;
    return square(x / SquareTiles, coordY(coord) / SquareTiles);
}

const HighlightStore::MaskMap* HighlightStore::CoordMaps::find(std::int32_t coord) const {
    // The non-const overload changes nothing itself, so the cast only lets both overloads share
    // one lookup.
    return const_cast<CoordMaps*>(this)->find(coord);
}

// The creating counterpart of find. The index is computed without the range test of square(), so
// the caller must pass a coordinate whose square lies in the grid or in the instance area.
HighlightStore::MaskMap& HighlightStore::CoordMaps::get(std::int32_t coord) {
    const std::int32_t x = coordX(coord);
    if (x >= InstanceAreaX) return instance;
    // The whole grid is allocated with the first key and starts as null pointers. Each square's
    // map follows only when that square gets a key, so an unused kind costs almost nothing.
    if (squares.empty()) squares.resize(SquareCount);
    std::unique_ptr<MaskMap>& map = squares[static_cast<std::size_t>(
        coordY(coord) / SquareTiles * SquareColumns + x / SquareTiles)];
    if (!map) map = std::make_unique<MaskMap>();
    return *map;
}

void HighlightStore::CoordMaps::clear() {
    squares.clear();
    instance.clear();
}

HighlightStore::HighlightStore(HighlightHost& host) : m_host(host) {
    // Priorities depend only on kind and slot, so they are set once here. setSlotStyle writes the
    // other fields and leaves the priority alone.
    for (std::int32_t kind = 0; kind < HighlightKindCount; ++kind) {
        for (std::int32_t slot = 0; slot < HighlightSlotCount; ++slot) {
            m_styles[static_cast<std::size_t>(kind)][static_cast<std::size_t>(slot)].priority =
                HighlightStyle::priorityOf(static_cast<HighlightKind>(kind), slot);
        }
    }
    for (std::vector<Square>& squares : m_changedSquares) squares.reserve(ChangedSquaresReserved);
}

HighlightStore::~HighlightStore() {
    // The destructor body runs before the members are destroyed, so the maps are still whole when
    // they are saved.
    save();
}

void HighlightStore::useUserFolder(const FilePath& userFolder) {
    m_folder = FilePath::Combine(userFolder, FolderName);
}

// The pointer leads into the store's own style table, so a later setSlotStyle on the same kind and
// slot shows through it. An invalid slot gives null.
const HighlightStyle* HighlightStore::getStyle(std::int32_t slot, HighlightKind kind) const {
    return validSlot(slot) ? &style(kind, slot) : nullptr;
}

// The lowest visible slot wins. With mask 0b10110 the slots tried are 1, 2 and 4; if slot 1 is
// invisible and slot 2 visible, the result is 2 and slot 4 is not looked at. An empty mask, or one
// with only invisible slots, gives -1.
std::int32_t HighlightStore::effectiveSlot(std::uint32_t mask, HighlightKind kind) const {
    while (mask != 0) {
        const std::int32_t slot = std::countr_zero(mask);
        if (style(kind, slot).isVisible()) return slot;
        // Drops the lowest set bit: 0b10110 & 0b10101 leaves 0b10100.
        mask &= mask - 1;
    }
    return -1;
}

const HighlightStyle* HighlightStore::effectiveStyle(std::uint32_t mask, HighlightKind kind) const {
    const std::int32_t slot = effectiveSlot(mask, kind);
    return slot < 0 ? nullptr : &style(kind, slot);
}

// Called after the style of the slot was overwritten, so effectiveSlot already sees the new
// visibility and wasVisible carries the old one. It answers whether a key with this mask could now
// look different.
bool HighlightStore::isAffected(std::uint32_t mask, HighlightKind kind, std::int32_t slot,
                                bool wasVisible) const {
    const std::int32_t shown = effectiveSlot(mask, kind);
    if (shown == slot) return true;
    // The slot is not shown now, but it was if it used to be visible and no lower slot covers it.
    // With slots 2 and 5 in the mask, hiding slot 2 makes 5 the shown one, and 5 > 2 means the key
    // must be refreshed. Changing slot 5 under a visible slot 2 gives shown 2, and nothing is due.
    return (mask & slotBit(slot)) != 0 && wasVisible && (shown == -1 || shown > slot);
}

HighlightStore::EntryMap& HighlightStore::entries(HighlightKind kind) {
    // Any kind other than Npc and Loc ends up at the item map, so callers must have narrowed the
    // kind to the three id kinds first.
    return kind == HighlightKind::Npc ? m_npcs : kind == HighlightKind::Loc ? m_locs : m_objs;
}

const HighlightStore::EntryMap& HighlightStore::entries(HighlightKind kind) const {
    return const_cast<HighlightStore*>(this)->entries(kind);
}

HighlightStore::CoordMaps& HighlightStore::coordMaps(HighlightKind kind) {
    // Kinds other than LocAt and ObjAt fall through to the tile maps, so this is meant for the
    // three coordinate kinds only.
    return kind == HighlightKind::LocAt   ? m_locAts
           : kind == HighlightKind::ObjAt ? m_objAts
                                          : m_tiles;
}

const HighlightStore::CoordMaps& HighlightStore::coordMaps(HighlightKind kind) const {
    return const_cast<HighlightStore*>(this)->coordMaps(kind);
}

// Index of a coordinate kind in both m_deferred and m_changedSquares. The two arrays must keep
// this same order.
std::int32_t HighlightStore::deferredIndex(HighlightKind kind) const {
    return kind == HighlightKind::LocAt ? 0 : kind == HighlightKind::ObjAt ? 1 : 2;
}

const std::vector<HighlightStore::Square>& HighlightStore::changedSquares(
    HighlightKind kind) const {
    return m_changedSquares[static_cast<std::size_t>(deferredIndex(kind))];
}

// Replaces the slot's style and then refreshes just the keys whose displayed style may have
// changed because of it. Returns false, with nothing changed, for an invalid slot.
bool HighlightStore::setSlotStyle(HighlightKind kind, std::int32_t slot, std::uint16_t colour,
                                  std::uint16_t width, std::uint8_t alpha, std::uint16_t flags) {
    if (!validSlot(slot)) return false;
    const Operation operation(*this);
    HighlightStyle& target = style(kind, slot);
    // Must be read before the fields are overwritten, since isAffected needs the old visibility to
    // find the keys that lose this style.
    const bool wasVisible = target.isVisible();
    target.colour = colour;
    target.width = width;
    target.alpha = alpha;
    target.flags = flags;

    // Refreshing may erase stale NPC keys: the keys are gathered first.
    const auto affected = [&](std::uint32_t mask) {
        return isAffected(mask, kind, slot, wasVisible);
    };
    switch (kind) {
        case HighlightKind::NpcInstance: {
            std::vector<std::uint64_t> keys;
            for (const auto& [key, mask] : m_npcInstances)
                if (affected(mask)) keys.push_back(key);
            for (const std::uint64_t key : keys) refreshNpc(key);
            break;
        }
        case HighlightKind::Npc:
        case HighlightKind::Loc:
        case HighlightKind::Obj:
            // The entries are refreshed in place here, without gathering, because refreshing an
            // entry changes what is shown and not which ids are stored.
            for (auto& [id, entry] : entries(kind))
                if (affected(entry.mask)) refreshEntry(entry);
            break;
        case HighlightKind::Group:
            for (auto& [group, entry] : m_groups)
                if (affected(entry.mask)) refreshEntry(entry);
            break;
        case HighlightKind::Player: {
            std::vector<std::string> names;
            for (const auto& [name, mask] : m_players)
                if (affected(mask)) names.push_back(name);
            for (const std::string& name : names) refreshPlayer(name);
            break;
        }
        case HighlightKind::LocAt:
        case HighlightKind::ObjAt:
        case HighlightKind::Tile: {
            CoordMaps& maps = coordMaps(kind);
            std::vector<std::uint64_t> keys;
            const auto gather = [&](const MaskMap& map) {
                for (const auto& [key, mask] : map)
                    if (affected(mask)) keys.push_back(key);
            };
            // Outside an instance only the squares that the loaded region touches are visited.
            // m_region holds inclusive bounds, and square() gives null for a position off the grid
            // or without keys.
            if (!m_host.isInstanced()) {
                for (std::int32_t x = m_region.firstX; x <= m_region.lastX; ++x) {
                    for (std::int32_t y = m_region.firstY; y <= m_region.lastY; ++y) {
                        if (const MaskMap* map = maps.square(x, y)) gather(*map);
                    }
                }
            } else {
                gather(maps.instance);
                // Keys kept by template coordinate are not refreshed here in an instance. The kind
                // is marked instead, and the next hasCoordKey for a slot without NoBulkReapply
                // does the work. A style that carries the flag leaves the mark as it was.
                if ((flags & HighlightStyle::NoBulkReapply) == 0)
                    m_deferred[static_cast<std::size_t>(deferredIndex(kind))] = true;
            }
            for (const std::uint64_t key : keys) refreshCoordKey(kind, key);
            break;
        }
    }
    return true;
}

// Takes the slot off every key of the kind by way of the ordinary remove methods, so refreshing
// and change counting happen as for single removals. Each case copies its keys first, because a
// removal can erase the very element the loop stands on.
void HighlightStore::clearSlot(HighlightKind kind, std::int32_t slot) {
    if (!validSlot(slot)) return;
    const Operation operation(*this);
    const std::uint32_t bit = slotBit(slot);
    switch (kind) {
        case HighlightKind::NpcInstance: {
            std::vector<std::uint64_t> keys;
            for (const auto& [key, mask] : m_npcInstances)
                if ((mask & bit) != 0) keys.push_back(key);
            for (const std::uint64_t key : keys) {
                // Splits the key the way addNpcInstanceHighlight joined it: low half first, then
                // high half.
                removeNpcInstanceHighlight(static_cast<std::uint32_t>(key),
                                           static_cast<std::uint32_t>(key >> 32), slot);
            }
            break;
        }
        case HighlightKind::Npc:
        case HighlightKind::Loc:
        case HighlightKind::Obj: {
            std::vector<std::int32_t> ids;
            for (const auto& [id, entry] : entries(kind))
                if ((entry.mask & bit) != 0) ids.push_back(id);
            for (const std::int32_t id : ids) removeFromEntry(kind, entries(kind), id, slot, false);
            break;
        }
        case HighlightKind::Group: {
            std::vector<HighlightGroup> groups;
            for (const auto& [group, entry] : m_groups)
                if ((entry.mask & bit) != 0) groups.push_back(group);
            // The groups are full copies, since a reference to the key inside m_groups would
            // dangle once removeFromEntry erases that element.
            for (const HighlightGroup& group : groups) removeGroupHighlight(group, slot);
            break;
        }
        case HighlightKind::Player: {
            std::vector<std::string> names;
            for (const auto& [name, mask] : m_players)
                if ((mask & bit) != 0) names.push_back(name);
            for (const std::string& name : names) removePlayerHighlight(name, slot);
            break;
        }
        case HighlightKind::LocAt:
        case HighlightKind::ObjAt:
        case HighlightKind::Tile: {
            CoordMaps& maps = coordMaps(kind);
            std::vector<std::uint64_t> keys;
            const auto gather = [&](const MaskMap& map) {
                for (const auto& [key, mask] : map)
                    if ((mask & bit) != 0) keys.push_back(key);
            };
            // Unlike setSlotStyle this goes through every square, not just those of the loaded
            // region, because keys far away must lose the slot too.
            for (const std::unique_ptr<MaskMap>& map : maps.squares)
                if (map) gather(*map);
            gather(maps.instance);
            for (const std::uint64_t key : keys)
                removeCoordKey(kind, keyId(key), keyCoord(key), slot, false);
            break;
        }
    }
}

// Counts a change that saving has to know about. Single NPCs are left out, as are keys that come
// from loading and slots that are not saved. The coordinate kinds do not come through here;
// recordSquare counts for them.
void HighlightStore::countChange(HighlightKind kind, std::int32_t slot, bool loading) {
    if (kind == HighlightKind::NpcInstance || loading || !isSaved(kind, slot)) return;
    ++m_changeCounts[static_cast<std::size_t>(kindIndex(kind))];
}

// Notes which square a coordinate change touched and counts it. With 64 tiles to a square, x 3222
// and y 3218 give square 50, 50. Instance coordinates and unsaved slots are skipped. The same
// square may be listed several times, as nothing here filters repeats.
void HighlightStore::recordSquare(HighlightKind kind, std::int32_t slot, std::int32_t coord) {
    const std::int32_t x = coordX(coord);
    if (x >= InstanceAreaX || !isSaved(kind, slot)) return;
    m_changedSquares[static_cast<std::size_t>(deferredIndex(kind))].push_back(
        {static_cast<std::int16_t>(x / SquareTiles),
         static_cast<std::int16_t>(coordY(coord) / SquareTiles)});
    ++m_changeCounts[static_cast<std::size_t>(kindIndex(kind))];
}

// Sets the slot's bit and tells whether the shown slot changed, so that callers refresh only when
// needed. If slot 2 is visible and set, adding 5 returns false, while adding a visible slot 1
// returns true. Setting a bit that is already there returns false.
bool HighlightStore::addToMask(std::uint32_t& mask, HighlightKind kind, std::int32_t slot) const {
    if (mask == 0) {
        mask = slotBit(slot);
        return style(kind, slot).isVisible();
    }
    const std::int32_t before = effectiveSlot(mask, kind);
    mask |= slotBit(slot);
    return effectiveSlot(mask, kind) != before;
}

// Removes the slot's bit and tells whether the shown slot changed. A slot that is not in the mask
// leaves it as it was and returns false with erase false.
bool HighlightStore::removeFromMask(std::uint32_t& mask, HighlightKind kind, std::int32_t slot,
                                    bool& erase) const {
    const std::int32_t before = effectiveSlot(mask, kind);
    erase = mask == slotBit(slot);
    // When this was the last bit the mask is left untouched and erase tells the caller to drop the
    // key. The result is then true only if the slot was visible.
    if (erase) return before >= 0;
    mask &= ~slotBit(slot);
    return effectiveSlot(mask, kind) != before;
}

void HighlightStore::addToEntry(HighlightKind kind, HighlightEntry& entry, bool created,
                                std::int32_t slot, bool loading,
                                const std::function<void(HighlightEntry&)>& fill) {
    // An entry whose last slot went was erased, so an entry of mask 0 is new.
    const bool first = created || entry.mask == 0;
    const bool changed = addToMask(entry.mask, kind, slot);
    // The entry is filled after its mask is set and before the refresh, so the refresh already
    // finds a new entry's contents. An existing entry keeps what it was filled with.
    if (first) fill(entry);
    if (changed) refreshEntry(entry);
    // Counted even when the displayed style stays the same, because a hidden slot in the mask is
    // still something to save.
    countChange(kind, slot, loading);
}

// Shared by the id maps and the group map, which differ only in their key type. A key that is not
// stored returns early, without a refresh or a counted change.
template <class Map, class Key>
void HighlightStore::removeFromEntry(HighlightKind kind, Map& map, const Key& key,
                                     std::int32_t slot, bool loading) {
    const auto found = map.find(key);
    if (found == map.end()) return;
    HighlightEntry& entry = found->second;
    bool erase = false;
    const bool changed = removeFromMask(entry.mask, kind, slot, erase);
    if (erase) {
        // The things covered lose the style before the entry goes.
        if (changed) {
            // removeFromMask leaves the last bit set when it asks for erasure, so the mask is
            // zeroed here; otherwise the refresh would still find the old style.
            entry.mask = 0;
            refreshEntry(entry);
        }
        map.erase(key);
    } else if (changed) {
        refreshEntry(entry);
    }
    countChange(kind, slot, loading);
}

// --- Kind 0: single NPCs ---

void HighlightStore::addNpcInstanceHighlight(std::uint32_t low, std::uint32_t high,
                                             std::int32_t slot) {
    if (!validSlot(slot)) return;
    const Operation operation(*this);
    // The high half is widened to 64 bits before the shift, which would otherwise push it out of a
    // 32-bit value. High 1 and low 5 give 0x100000005.
    const std::uint64_t key = std::uint64_t{high} << 32 | low;
    // The subscript creates a missing key with mask 0, which addToMask takes as a new one. No
    // countChange follows, as it ignores this kind anyway.
    if (addToMask(m_npcInstances[key], HighlightKind::NpcInstance, slot)) refreshNpc(key);
}

void HighlightStore::removeNpcInstanceHighlight(std::uint32_t low, std::uint32_t high,
                                                std::int32_t slot) {
    if (!validSlot(slot)) return;
    const Operation operation(*this);
    const std::uint64_t key = std::uint64_t{high} << 32 | low;
    const auto found = m_npcInstances.find(key);
    if (found == m_npcInstances.end()) return;
    bool erase = false;
    const bool changed = removeFromMask(found->second, HighlightKind::NpcInstance, slot, erase);
    // Erased before the refresh, so refreshNpc no longer finds the key. The refresh may itself
    // erase stale keys, so the iterator must not be used after it.
    if (erase) m_npcInstances.erase(found);
    if (changed) refreshNpc(key);
}

bool HighlightStore::hasNpcInstanceHighlight(std::uint32_t low, std::uint32_t high,
                                             std::int32_t slot) const {
    if (!validSlot(slot)) return false;
    const auto found = m_npcInstances.find(std::uint64_t{high} << 32 | low);
    return found != m_npcInstances.end() && (found->second & slotBit(slot)) != 0;
}

// --- Kinds 1, 3 and 5: NPC types, location ids, item ids ---

void HighlightStore::setIdHighlight(HighlightKind kind, std::int32_t id, std::int32_t slot,
                                    bool loading) {
    if (!validSlot(slot)) return;
    const Operation operation(*this);
    // try_emplace leaves an existing entry alone and reports whether it made a new one, which
    // decides if the fill callback runs.
    const auto [found, created] = entries(kind).try_emplace(id);
    addToEntry(kind, found->second, created, slot, loading, [&](HighlightEntry& entry) {
        if (kind == HighlightKind::Npc) fillNpcEntry(entry, id);
        if (kind == HighlightKind::Loc) fillLocEntry(entry, id);
        if (kind == HighlightKind::Obj) fillObjEntry(entry, id);
    });
}

void HighlightStore::removeIdHighlight(HighlightKind kind, std::int32_t id, std::int32_t slot,
                                       bool loading) {
    if (!validSlot(slot)) return;
    const Operation operation(*this);
    removeFromEntry(kind, entries(kind), id, slot, loading);
}

bool HighlightStore::hasIdHighlight(HighlightKind kind, std::int32_t id, std::int32_t slot) const {
    const HighlightEntry* entry = findEntry(kind, id);
    // The tests run left to right, so slotBit is reached only with a valid slot and an existing
    // entry.
    return validSlot(slot) && entry != nullptr && (entry->mask & slotBit(slot)) != 0;
}

void HighlightStore::setNpcHighlight(std::int32_t typeId, std::int32_t slot, bool loading) {
    setIdHighlight(HighlightKind::Npc, typeId, slot, loading);
}

void HighlightStore::removeNpcHighlight(std::int32_t typeId, std::int32_t slot, bool loading) {
    removeIdHighlight(HighlightKind::Npc, typeId, slot, loading);
}

bool HighlightStore::hasNpcHighlight(std::int32_t typeId, std::int32_t slot) const {
    return hasIdHighlight(HighlightKind::Npc, typeId, slot);
}

void HighlightStore::setLocHighlight(std::int32_t id, std::int32_t slot, bool loading) {
    setIdHighlight(HighlightKind::Loc, id, slot, loading);
}

void HighlightStore::removeLocHighlight(std::int32_t id, std::int32_t slot, bool loading) {
    removeIdHighlight(HighlightKind::Loc, id, slot, loading);
}

bool HighlightStore::hasLocHighlight(std::int32_t id, std::int32_t slot) const {
    return hasIdHighlight(HighlightKind::Loc, id, slot);
}

void HighlightStore::setObjHighlight(std::int32_t id, std::int32_t slot, bool loading) {
    setIdHighlight(HighlightKind::Obj, id, slot, loading);
}

void HighlightStore::removeObjHighlight(std::int32_t id, std::int32_t slot, bool loading) {
    removeIdHighlight(HighlightKind::Obj, id, slot, loading);
}

bool HighlightStore::hasObjHighlight(std::int32_t id, std::int32_t slot) const {
    return hasIdHighlight(HighlightKind::Obj, id, slot);
}

const HighlightEntry* HighlightStore::findEntry(HighlightKind kind, std::int32_t id) const {
    // Needed because entries() would answer any other kind with the item map, and an unrelated
    // item's entry could then be returned.
    if (kind != HighlightKind::Npc && kind != HighlightKind::Loc && kind != HighlightKind::Obj)
        return nullptr;
    const EntryMap& map = entries(kind);
    const auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}

std::size_t HighlightStore::keyCount(HighlightKind kind) const {
    switch (kind) {
        case HighlightKind::NpcInstance:
            return m_npcInstances.size();
        case HighlightKind::Npc:
        case HighlightKind::Loc:
        case HighlightKind::Obj:
            return entries(kind).size();
        case HighlightKind::Player:
            return m_players.size();
        case HighlightKind::Group:
            return m_groups.size();
        default: {
            // The remaining kinds are the coordinate ones. Their keys are spread over the instance
            // map and the squares, so the sizes are added up and squares without a map are
            // skipped.
            const CoordMaps& maps = coordMaps(kind);
            std::size_t count = maps.instance.size();
            for (const std::unique_ptr<MaskMap>& map : maps.squares)
                if (map) count += map->size();
            return count;
        }
    }
}

// --- Kind 6: players ---

void HighlightStore::setPlayerHighlight(std::string_view name, std::int32_t slot, bool loading) {
    if (!validSlot(slot)) return;
    const Operation operation(*this);
    if (addToMask(m_players[std::string(name)], HighlightKind::Player, slot)) refreshPlayer(name);
    countChange(HighlightKind::Player, slot, loading);
}

void HighlightStore::removePlayerHighlight(std::string_view name, std::int32_t slot, bool loading) {
    if (!validSlot(slot)) return;
    const Operation operation(*this);
    const auto found = m_players.find(std::string(name));
    if (found == m_players.end()) return;
    bool erase = false;
    const bool changed = removeFromMask(found->second, HighlightKind::Player, slot, erase);
    if (erase) m_players.erase(found);
    // The name is used after its element is gone, so it must not be a view of the key inside
    // m_players. clearSlot passes copies for this reason.
    if (changed) refreshPlayer(name);
    countChange(HighlightKind::Player, slot, loading);
}

bool HighlightStore::hasPlayerHighlight(std::string_view name, std::int32_t slot) const {
    if (!validSlot(slot)) return false;
    const auto found = m_players.find(std::string(name));
    return found != m_players.end() && (found->second & slotBit(slot)) != 0;
}

// --- Kind 8: groups ---

void HighlightStore::setGroupHighlight(const HighlightGroup& group, std::int32_t slot,
                                       bool loading) {
    if (!validSlot(slot)) return;
    const Operation operation(*this);
    // The group is looked up by equality of kind, name and all options. Wildcards in it are stored
    // as plain text here and play no part in finding the key.
    const auto [found, created] = m_groups.try_emplace(group);
    addToEntry(HighlightKind::Group, found->second, created, slot, loading,
               [&](HighlightEntry& entry) { fillGroupEntry(entry, group); });
}

void HighlightStore::removeGroupHighlight(const HighlightGroup& group, std::int32_t slot,
                                          bool loading) {
    if (!validSlot(slot)) return;
    const Operation operation(*this);
    removeFromEntry(HighlightKind::Group, m_groups, group, slot, loading);
}

// Asks for a stored group equal to this one, not for a stored pattern that matches it.
bool HighlightStore::hasGroupHighlight(const HighlightGroup& group, std::int32_t slot) const {
    const HighlightEntry* entry = findGroupEntry(group);
    return validSlot(slot) && entry != nullptr && (entry->mask & slotBit(slot)) != 0;
}

const HighlightEntry* HighlightStore::findGroupEntry(const HighlightGroup& group) const {
    const auto found = m_groups.find(group);
    return found == m_groups.end() ? nullptr : &found->second;
}

// --- Kinds 2, 4 and 7: a location or items of an id on a tile, tiles ---

void HighlightStore::addCoordKey(HighlightKind kind, std::int32_t id, std::int32_t coord,
                                 std::int32_t slot, bool templateCoord) {
    if (!validSlot(slot)) return;
    const Operation operation(*this);
    // An instance coordinate is turned into the world coordinate it was copied from, so the key
    // belongs to the template tile. From here on the converted value is used for the key, the
    // choice of map and the recorded square alike.
    if (templateCoord) coord = m_host.instanceToTemplateCoord(coord);
    const std::uint64_t key = coordKey(kind, id, coord);
    if (addToMask(coordMaps(kind).get(coord)[key], kind, slot)) refreshCoordKey(kind, key);
    recordSquare(kind, slot, coord);
}

void HighlightStore::removeCoordKey(HighlightKind kind, std::int32_t id, std::int32_t coord,
                                    std::int32_t slot, bool templateCoord) {
    if (!validSlot(slot)) return;
    const Operation operation(*this);
    if (templateCoord) coord = m_host.instanceToTemplateCoord(coord);
    MaskMap* map = coordMaps(kind).find(coord);
    // No map means that no key was ever added in this square, so there is nothing to remove or
    // record.
    if (map == nullptr) return;
    const std::uint64_t key = coordKey(kind, id, coord);
    const auto found = map->find(key);
    if (found == map->end()) return;
    bool erase = false;
    const bool changed = removeFromMask(found->second, kind, slot, erase);
    // The key goes before the refresh, so that refreshCoordKey looks it up and finds no style
    // left. The key value was computed earlier and stays usable.
    if (erase) map->erase(found);
    if (changed) refreshCoordKey(kind, key);
    recordSquare(kind, slot, coord);
}

// Not const, because the first query after a deferred style change in an instance also reapplies
// the templates of this kind.
bool HighlightStore::hasCoordKey(HighlightKind kind, std::int32_t id, std::int32_t coord,
                                 std::int32_t slot, bool templateCoord) {
    if (!validSlot(slot)) return false;
    if (templateCoord) coord = m_host.instanceToTemplateCoord(coord);
    const std::size_t deferred = static_cast<std::size_t>(deferredIndex(kind));
    if (m_deferred[deferred] && (style(kind, slot).flags & HighlightStyle::NoBulkReapply) == 0) {
        const Operation operation(*this);
        // If the instance was left in the meantime there is nothing to reapply, but the mark is
        // still cleared below. Exactly one of the three flags is true, so the other coordinate
        // kinds keep their own marks and wait for their own query.
        if (m_host.isInstanced()) {
            reapplyTemplates(kind == HighlightKind::Tile, kind == HighlightKind::LocAt,
                             kind == HighlightKind::ObjAt);
        }
        m_deferred[deferred] = false;
    }
    const MaskMap* map = coordMaps(kind).find(coord);
    if (map == nullptr) return false;
    const auto found = map->find(coordKey(kind, id, coord));
    return found != map->end() && (found->second & slotBit(slot)) != 0;
}

void HighlightStore::refreshCoordKey(HighlightKind kind, std::uint64_t key) {
    switch (kind) {
        case HighlightKind::LocAt:
            refreshLocAt(keyCoord(key), keyId(key));
            break;
        case HighlightKind::ObjAt:
            refreshObjAt(keyCoord(key), keyId(key));
            break;
        default:
            // A tile key has no id of its own, so the coordinate alone is enough.
            refreshTileAt(keyCoord(key));
            break;
    }
}

void HighlightStore::addLocAtHighlight(std::int32_t id, std::int32_t coord, std::int32_t slot,
                                       bool templateCoord) {
    addCoordKey(HighlightKind::LocAt, id, coord, slot, templateCoord);
}

void HighlightStore::removeLocAtHighlight(std::int32_t id, std::int32_t coord, std::int32_t slot,
                                          bool templateCoord) {
    removeCoordKey(HighlightKind::LocAt, id, coord, slot, templateCoord);
}

bool HighlightStore::hasLocAtHighlight(std::int32_t id, std::int32_t coord, std::int32_t slot,
                                       bool templateCoord) {
    return hasCoordKey(HighlightKind::LocAt, id, coord, slot, templateCoord);
}

void HighlightStore::addObjAtHighlight(std::int32_t id, std::int32_t coord, std::int32_t slot,
                                       bool templateCoord) {
    addCoordKey(HighlightKind::ObjAt, id, coord, slot, templateCoord);
}

void HighlightStore::removeObjAtHighlight(std::int32_t id, std::int32_t coord, std::int32_t slot,
                                          bool templateCoord) {
    removeCoordKey(HighlightKind::ObjAt, id, coord, slot, templateCoord);
}

bool HighlightStore::hasObjAtHighlight(std::int32_t id, std::int32_t coord, std::int32_t slot,
                                       bool templateCoord) {
    return hasCoordKey(HighlightKind::ObjAt, id, coord, slot, templateCoord);
}

void HighlightStore::addTileHighlight(std::int32_t coord, std::int32_t slot, bool templateCoord) {
    // Tiles pass id 0 throughout, so adding, removing and testing build the same key for a
    // coordinate.
    addCoordKey(HighlightKind::Tile, 0, coord, slot, templateCoord);
}

void HighlightStore::removeTileHighlight(std::int32_t coord, std::int32_t slot,
                                         bool templateCoord) {
    removeCoordKey(HighlightKind::Tile, 0, coord, slot, templateCoord);
}

bool HighlightStore::hasTileHighlight(std::int32_t coord, std::int32_t slot, bool templateCoord) {
    return hasCoordKey(HighlightKind::Tile, 0, coord, slot, templateCoord);
}

// --- Region and lifecycle ---

void HighlightStore::setRegion(std::int32_t baseX, std::int32_t baseY) {
    m_region.firstX = baseX >> 6;
    // The last tile is base + RegionTiles - 1, which makes the bounds inclusive. For a region 104
    // tiles wide at base 3200 the last tile is 3303, so the squares run from 50 to 51.
    m_region.lastX = (baseX + RegionTiles - 1) >> 6;
    m_region.firstY = baseY >> 6;
    m_region.lastY = (baseY + RegionTiles - 1) >> 6;
    // The region ends within the normal square columns, so keys by instance coordinate no longer
    // refer to anything loaded and are dropped. The keys in the squares stay.
    if (m_region.lastX < SquareColumns) {
        m_locAts.instance.clear();
        m_objAts.instance.clear();
        m_tiles.instance.clear();
    }
}

// Empties the keys of every kind, template and instance ones alike. Slot styles, change counts,
// changed squares and deferred marks keep their values, and nothing is refreshed or counted here.
void HighlightStore::reset() {
    m_npcInstances.clear();
    m_npcs.clear();
    m_locs.clear();
    m_objs.clear();
    m_players.clear();
    m_groups.clear();
    m_locAts.clear();
    m_objAts.clear();
    m_tiles.clear();
}

}  // namespace mrth::tarnwick
