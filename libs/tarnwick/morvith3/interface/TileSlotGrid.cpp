/*
 * Keeps script-made root components by tile, layer and key, storing only slot numbers while the
 * slot table holds the components. Attaching creates a tile's block on demand and replaces what
 * the key held; removing and clearing free the slots and then drop a block whose maps are all
 * empty. The block count follows every creation and drop, so it equals the number of tiles with a
 * block.
 */
#include "tarnwick/morvith3/interface/TileSlotGrid.h"

#include "tarnwick/morvith3/interface/Component.h"

namespace mrth::tarnwick {

// The component starts with id -1 because its slot is known only once the table has taken it; the
// reference stays valid since moving the shared pointer does not move the component.
std::int32_t TileSlotGrid::allocateEntry() {
    auto root = std::make_shared<Component>(-1);
    Component& component = *root;
    const std::int32_t slot = m_slots.add(std::move(root));
    component.id = slot;
    component.type = Component::TypeLayer;
    component.newFormat = true;
    component.detached = true;
    component.parentId = -1;
    return slot;
}

TileSlotGrid::LayerMap* TileSlotGrid::layerMap(std::int32_t level, std::int32_t x, std::int32_t y,
                                               std::int32_t layer) {
    // Checked before the index is computed, since a bad coordinate could land on another tile:
    // level 0, x 0, y 104 gives index 104, which is x 1, y 0.
    if (!inRegion(level, x, y) || layer < 0 || layer >= Layers) return nullptr;
    Block* const block = m_tiles[tileIndex(level, x, y)].get();
    return block ? &(*block)[static_cast<std::size_t>(layer)] : nullptr;
}

std::int32_t TileSlotGrid::attach(std::int32_t key, std::int32_t level, std::int32_t x,
                                  std::int32_t y, std::int32_t layer) {
    if (!inRegion(level, x, y) || layer < 0 || layer >= Layers) return -1;
    std::unique_ptr<Block>& block = m_tiles[tileIndex(level, x, y)];
    if (!block) {
        block = std::make_unique<Block>();
        ++m_blockCount;
    }
    LayerMap& map = (*block)[static_cast<std::size_t>(layer)];
    // The slot the key held is released here, so a number obtained earlier for this key must no
    // longer be used.
    if (const auto it = map.find(key); it != map.end()) freeEntry(it->second);
    const std::int32_t slot = allocateEntry();
    map[key] = slot;
    return slot;
}

std::int32_t TileSlotGrid::find(std::int32_t key, std::int32_t level, std::int32_t x,
                                std::int32_t y, std::int32_t layer) const {
    // The cast only shares the lookup, which changes nothing; the result is held as const.
    const LayerMap* const map = const_cast<TileSlotGrid*>(this)->layerMap(level, x, y, layer);
    if (!map) return -1;
    const auto it = map->find(key);
    return it == map->end() ? -1 : it->second;
}

void TileSlotGrid::remove(std::int32_t key, std::int32_t level, std::int32_t x, std::int32_t y,
                          std::int32_t layer) {
    LayerMap* const map = layerMap(level, x, y, layer);
    if (!map) return;
    if (const auto it = map->find(key); it != map->end()) {
        freeEntry(it->second);
        map->erase(it);
    }
    // Comes last because it may destroy the block that map points into.
    dropIfEmpty(tileIndex(level, x, y));
}

void TileSlotGrid::clearLayer(std::int32_t level, std::int32_t x, std::int32_t y,
                              std::int32_t layer) {
    LayerMap* const map = layerMap(level, x, y, layer);
    if (!map) return;
    freeLayer(*map);
    dropIfEmpty(tileIndex(level, x, y));
}

void TileSlotGrid::clearAll() {
    // Saves walking all 43264 tiles (4 x 104 x 104) when none has a block.
    if (m_blockCount == 0) return;
    for (std::unique_ptr<Block>& block : m_tiles) {
        if (!block) continue;
        for (LayerMap& map : *block) freeLayer(map);
        block.reset();
    }
    m_blockCount = 0;
}

// Returns a copy, so the caller can remove entries while going through it.
std::vector<std::int32_t> TileSlotGrid::slotsOf(std::int32_t level, std::int32_t x, std::int32_t y,
                                                std::int32_t layer) const {
    std::vector<std::int32_t> out;
    const LayerMap* const map = const_cast<TileSlotGrid*>(this)->layerMap(level, x, y, layer);
    if (!map) return out;
    out.reserve(map->size());
    for (const auto& [key, slot] : *map) out.push_back(slot);
    return out;
}

void TileSlotGrid::freeLayer(LayerMap& map) {
    for (const auto& [key, slot] : map) freeEntry(slot);
    map.clear();
}

// Keeps hasAny and empty right: both judge by blocks, not by entries, so an empty block must not
// stay.
void TileSlotGrid::dropIfEmpty(std::size_t tile) {
    std::unique_ptr<Block>& block = m_tiles[tile];
    if (!block) return;
    for (const LayerMap& map : *block)
        if (!map.empty()) return;
    block.reset();
    --m_blockCount;
}

}  // namespace mrth::tarnwick
