/*
 * Serves the highlight store from plain containers and a real Scene: a test arranges state through
 * the add, set and place calls, lets the store run, then reads back what it wrote. NPCs live in a
 * map by slot, while a separate list of slots gives the order they are walked in, so adding and
 * removing touch both. Ground items are filed by plane, x and y as shared pointers. Locations and
 * tiles keep their highlights inside the scene, so placing them and reading their records needs
 * m_scene to exist.
 */
#include "highlightfiles/FakeHighlightHost.h"

#include "tarnwick/morvith3/model/Renderable.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"

namespace mrth::test {

using namespace tarnwick;

namespace {

// Gives a placed location a non-null renderable that answers false to the model, model data and
// dynamic object questions and hands out no model.
class StillRenderable final : public Renderable {
public:
    std::shared_ptr<Model> getModel() override { return nullptr; }
    bool isModel() const override { return false; }
    bool isModelData() const override { return false; }
    bool isDynamicObject() const override { return false; }
};

// Planes come first, then zoneX, then zoneY. With S zones a side, plane 1, zone (2, 3) lands at (S
// + 2) * S + 3. Nothing is range checked here, so callers must pass indices inside the table.
std::size_t zoneIndex(std::int32_t plane, std::int32_t zoneX, std::int32_t zoneY) {
    return static_cast<std::size_t>(
        (plane * HighlightHost::ZonesPerSide + zoneX) * HighlightHost::ZonesPerSide + zoneY);
}

}  // namespace

FakeHighlightHost::FakeHighlightHost()
    : m_scene(std::make_unique<Scene>(4, 104, 104, Scene::MinDrawDistance)) {
    for (std::int32_t plane = 0; plane < 4; ++plane) m_scene->initPlane(plane);
}

HighlightZone FakeHighlightHost::instanceZone(std::int32_t plane, std::int32_t zoneX,
                                              std::int32_t zoneY) const {
    // instanceToTemplateCoord subtracts the region base without checking the result, so negative
    // and too large zone indices do arrive here; they read as a default zone instead of indexing
    // outside the array.
    if (plane < 0 || plane > 3 || zoneX < 0 || zoneX >= ZonesPerSide || zoneY < 0 ||
        zoneY >= ZonesPerSide)
        return {};
    return m_zones[zoneIndex(plane, zoneX, zoneY)];
}

void FakeHighlightHost::setZone(std::int32_t plane, std::int32_t zoneX, std::int32_t zoneY,
                                HighlightZone zone) {
    // Unlike the read above, this does no range check: plane must be 0..3 and both zone indices
    // below ZonesPerSide.
    m_zones[zoneIndex(plane, zoneX, zoneY)] = zone;
}

void FakeHighlightHost::clearZones() {
    m_zones.fill(HighlightZone{});
}

std::int32_t FakeHighlightHost::instanceToTemplateCoord(std::int32_t coord) const {
    // A coord packs the plane in bits 28 and 29, x in the 14 bits from bit 14, and y in the low 14
    // bits.
    const std::int32_t x = coord >> 14 & 0x3FFF;
    const std::int32_t y = coord & 0x3FFF;
    const std::int32_t plane = coord >> 28 & 3;
    // Tiles west of x 6400 come back unchanged even when the region is instanced.
    if (!instanced || x < 6400) return coord;
    // Zones are 8 tiles wide and counted from the region base: x 6419 with baseX 6400 gives 802 -
    // 800 = zone 2, and leaves offset 3 inside it.
    const HighlightZone zone =
        instanceZone(plane, (x >> 3) - (baseX >> 3), (y >> 3) - (baseY >> 3));
    if (zone.empty()) return coord;
    // The inverse of the zone's turn.
    const std::int32_t ox = x & 7;
    const std::int32_t oy = y & 7;
    std::int32_t tx = ox;
    std::int32_t ty = oy;
    // For offset (1, 2), rotation 1 gives (5, 1), rotation 2 gives (6, 5) and rotation 3 gives (2,
    // 6). Rotations 1 and 3 undo each other, so swapping them would turn zones the wrong way.
    switch (zone.rotation & 3) {
        case 1:
            tx = 7 - oy;
            ty = ox;
            break;
        case 2:
            tx = 7 - ox;
            ty = 7 - oy;
            break;
        case 3:
            tx = oy;
            ty = 7 - ox;
            break;
        default:
            break;
    }
    // The zone supplies only x and y; the plane is the one passed in. Template zone x 400 with tx
    // 5 gives x 3205.
    return plane << 28 | (zone.templateZoneX * 8 + tx) << 14 | (zone.templateZoneY * 8 + ty);
}

std::int32_t FakeHighlightHost::bridgeAdjustedLevel(std::int32_t plane, std::int32_t x,
                                                    std::int32_t y) const {
    // On a bridge tile each plane above 0 drops by one, not just plane 1; plane 0 stays, so the
    // result never goes negative for a valid plane.
    return plane > 0 && bridges.count({x, y}) != 0 ? plane - 1 : plane;
}

std::int32_t FakeHighlightHost::npcIndex(std::int32_t i) const {
    return i >= 0 && i < npcCount() ? active[static_cast<std::size_t>(i)] : -1;
}

std::optional<HighlightNpc> FakeHighlightHost::npc(std::int32_t slot) const {
    const auto found = npcs.find(slot);
    if (found == npcs.end()) return std::nullopt;
    return HighlightNpc{found->second.typeId, found->second.spawnTag};
}

HighlightGroup FakeHighlightHost::npcGroup(std::int32_t slot) const {
    const auto found = npcs.find(slot);
    return found == npcs.end() ? HighlightGroup{} : found->second.group;
}

void FakeHighlightHost::setNpcHighlight(std::int32_t slot, const HighlightStyle* style) {
    const auto found = npcs.find(slot);
    // An unknown slot is ignored. A null style puts the default record back, which is how a
    // highlight is cleared.
    if (found != npcs.end()) found->second.highlight = style ? style->record() : SceneHighlight{};
}

void FakeHighlightHost::setPlayerHighlight(std::string_view name, const HighlightStyle* style) {
    for (Player& player : players) {
        // The name must match exactly, case included, and the loop goes on after a match, so
        // players sharing a name are all changed.
        if (player.name == name) player.highlight = style ? style->record() : SceneHighlight{};
    }
}

void FakeHighlightHost::forEachGroundItem(std::int32_t plane, std::int32_t x, std::int32_t y,
                                          const GroundItemVisitor& visit) {
    const auto found = items.find({plane, x, y});
    if (found == items.end()) return;
    // The visitor runs while the tile's list is being walked, so it must not add or remove items
    // on this tile.
    for (const std::shared_ptr<Item>& item : found->second) visit(item->id, item);
}

bool FakeHighlightHost::setGroundItemHighlight(std::int32_t plane, std::int32_t x, std::int32_t y,
                                               std::int32_t id, const HighlightStyle* style) {
    const auto found = items.find({plane, x, y});
    if (found == items.end()) return false;
    bool any = false;
    for (const std::shared_ptr<Item>& item : found->second) {
        if (item->id != id) continue;
        // Each matching item gets its own copy of the style, so the caller's may go away after the
        // call. Clearing with null also counts as a match for the return value.
        item->style = style ? std::make_shared<const HighlightStyle>(*style) : nullptr;
        any = true;
    }
    return any;
}

void FakeHighlightHost::updateGroundItemPile(std::int32_t x, std::int32_t y) {
    // Repeated requests for a tile are kept in order, so a test can count rebuilds.
    pileUpdates.emplace_back(x, y);
}

void FakeHighlightHost::addNpc(std::int32_t slot, std::int32_t typeId, std::uint32_t spawnTag,
                               const std::string& menuName) {
    // Built afresh, so its highlight starts at the default and nothing carries over from an NPC
    // that held the slot before.
    Npc npc;
    npc.typeId = typeId;
    npc.spawnTag = spawnTag;
    npc.group = HighlightGroup::fromNpc(menuName, nullptr);
    npcs[slot] = npc;
    active.push_back(slot);
}

void FakeHighlightHost::removeNpc(std::int32_t slot) {
    npcs.erase(slot);
    std::erase(active, slot);
}

std::shared_ptr<FakeHighlightHost::Item> FakeHighlightHost::addItem(std::int32_t plane,
                                                                    std::int32_t x, std::int32_t y,
                                                                    std::int32_t id) {
    // The caller and the table share this object: a test can keep the pointer and read the style
    // the store sets later, even after removeItems.
    auto item = std::make_shared<Item>();
    item->id = id;
    items[{plane, x, y}].push_back(item);
    return item;
}

void FakeHighlightHost::removeItems(std::int32_t plane, std::int32_t x, std::int32_t y) {
    items.erase({plane, x, y});
}

void FakeHighlightHost::placeLocation(std::int32_t plane, std::int32_t x, std::int32_t y,
                                      std::int32_t layer, std::int32_t id) {
    ScenePlacement at;
    at.plane = plane;
    at.x = x;
    at.y = y;
    at.tag =
        SceneObjectTag::makeLocation(x, y, plane, false, static_cast<std::uint32_t>(id), layer);
    at.placement = 10;
    const auto model = std::make_shared<StillRenderable>();
    // Any layer other than 0, 1 or 2 becomes a ground decoration. locationRecord picks its scene
    // getter by the same mapping, so the two switches must change together.
    switch (layer) {
        case 0:
            (void)m_scene->addWallObject(at, model, nullptr, 1, 0);
            break;
        case 1:
            (void)m_scene->addWallDecoration(at, model, nullptr, 1, 0, 0, 0);
            break;
        case 2:
            (void)m_scene->addGameObject(at, 1, 1, model, 0);
            break;
        default:
            (void)m_scene->addGroundDecoration(at, model);
            break;
    }
}

std::optional<SceneHighlight> FakeHighlightHost::locationRecord(std::int32_t plane, std::int32_t x,
                                                                std::int32_t y,
                                                                std::int32_t layer) const {
    switch (layer) {
        case 0:
            if (auto wall = m_scene->getWallObject(plane, x, y)) return wall->highlight;
            break;
        case 1:
            if (auto decoration = m_scene->getWallDecoration(plane, x, y))
                return decoration->highlight;
            break;
        case 2:
            if (auto object = m_scene->getGameObject(plane, x, y)) return object->highlight;
            break;
        default:
            if (auto ground = m_scene->getGroundDecoration(plane, x, y)) return ground->highlight;
            break;
    }
    return std::nullopt;
}

SceneHighlight FakeHighlightHost::tileRecord(std::int32_t plane, std::int32_t x,
                                             std::int32_t y) const {
    const std::shared_ptr<SceneTile> tile = m_scene->getTile(plane, x, y);
    // A position with no tile reads the same as a tile that has the default record.
    return tile ? tile->highlight : SceneHighlight{};
}

}  // namespace mrth::test
