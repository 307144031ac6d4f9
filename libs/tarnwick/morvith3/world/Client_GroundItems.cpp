// Items lying on the ground, per plane and tile of the region, and the pile
// of up to three the scene shows for a tile.
#include <algorithm>

#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick {

// Keeps the region's ground items in one flat array of lists and turns a tile's list into the pile
// the scene shows. updateGroundItemPile sorts the list in place, picks the shown items and
// highlight from that order, and then runs the pile script, also when the tile has become empty.
Client::GroundItemList& Client::groundItems(std::int32_t plane, std::int32_t x, std::int32_t y) {
    // Only the plane is wrapped. A y equal to RegionTiles would land on the next x, so callers
    // must pass tiles inside the region; at() catches only an index past the whole array.
    const auto index =
        (static_cast<std::size_t>(plane & 3) * RegionTiles + static_cast<std::size_t>(x)) *
            RegionTiles +
        static_cast<std::size_t>(y);
    return m_groundItems.at(index);
}

void Client::clearGroundItems() {
    for (GroundItemList& items : m_groundItems) items.clear();
}

void Client::updateGroundItemPile(std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= RegionTiles || y >= RegionTiles) return;
    const std::int32_t plane = m_plane & 3;
    WorldChangeServices& hooks = *m_worldChangeServices;
    const std::int32_t coord = Coord(plane, m_regionBaseX + x, m_regionBaseY + y).packed();
    GroundItemList& items = groundItems(plane, x, y);
    if (items.empty()) {
        hooks.removeItemPile(plane, x, y);
        hooks.setScriptActiveCoord(coord);
        hooks.runTriggerScript(WorldChangeServices::TriggerGroundItemPile, -1, -1);
        return;
    }
    // Ascending value; equal values keep their order.
    std::vector<GroundItem::Valued> valued;
    valued.reserve(items.size());
    // The handles are moved out, so the list holds emptied entries until the loop below puts them
    // back.
    for (auto& item : items) valued.push_back({GroundItem::value(*item), std::move(item)});
    std::stable_sort(valued.begin(), valued.end(),
                     [](const GroundItem::Valued& a, const GroundItem::Valued& b) {
                         return GroundItem::compareValue(a, b);
                     });
    for (std::size_t i = 0; i < valued.size(); ++i) items[i] = std::move(valued[i].item);

    GroundItemPile pile;
    pile.plane = plane;
    pile.x = x;
    pile.y = y;
    pile.top = items.back();
    for (const auto& item : items) {
        // With ids 5, 5, 7, 9 in ascending value, 9 is the top, 5 the middle and 7 the bottom; the
        // second 5 is passed over.
        if (!pile.middle && item->id != pile.top->id) {
            pile.middle = item;
        } else if (pile.middle && !pile.bottom && item->id != pile.top->id &&
                   item->id != pile.middle->id) {
            pile.bottom = item;
        }
        // The lowest priority number wins, and on a tie the item of lower value keeps it.
        if (item->highlight &&
            (!pile.highlight || item->highlight->priority < pile.highlight->priority)) {
            pile.highlight = item->highlight;
        }
    }
    pile.height = getTileHeightAt(x * 128 + 64, y * 128 + 64, plane);
    hooks.addItemPile(pile);
    hooks.setScriptActiveCoord(coord);
    hooks.runTriggerScript(WorldChangeServices::TriggerGroundItemPile, -1, -1);
}

}  // namespace mrth::tarnwick
