#pragma once
// Components scripts hang on the tiles of the loaded region: for each tile
// of 4 levels x 104 x 104, a block of five key-ordered maps (location
// layers 0..3 and the tile itself, 4) from a script key to a slot of the
// slot table. A tile has a block only while one of its maps holds an entry.
// Logic thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/interface/SlotTable.h"

namespace mrth::tarnwick {

class TileSlotGrid {
public:
    static constexpr std::int32_t Levels = 4;
    static constexpr std::int32_t Size = 104;
    static constexpr std::int32_t Layers = 5;
    static constexpr std::int32_t TileLayer = 4;

    explicit TileSlotGrid(SlotTable& slots) : m_slots(slots), m_tiles(TileCount) {}

    // A slot holding a new root layer component: id = the slot, new format,
    // detached, no parent.
    std::int32_t allocateEntry();
    void freeEntry(std::int32_t slot) { ReleaseIfLive{m_slots}(slot); }
    SlotTable& slots() { return m_slots; }
    const SlotTable& slots() const { return m_slots; }

    // The slot now attached under key (a slot the key held before is
    // freed); -1 for a tile outside the region or a layer outside 0..4.
    std::int32_t attach(std::int32_t key, std::int32_t level, std::int32_t x, std::int32_t y,
                        std::int32_t layer);
    // The key's slot or -1.
    std::int32_t find(std::int32_t key, std::int32_t level, std::int32_t x, std::int32_t y,
                      std::int32_t layer) const;
    void remove(std::int32_t key, std::int32_t level, std::int32_t x, std::int32_t y,
                std::int32_t layer);
    void clearLayer(std::int32_t level, std::int32_t x, std::int32_t y, std::int32_t layer);
    void clearAll();
    bool hasAny(std::int32_t level, std::int32_t x, std::int32_t y) const {
        return inRegion(level, x, y) && m_tiles[tileIndex(level, x, y)] != nullptr;
    }
    // The slots of one layer of a tile in key order.
    std::vector<std::int32_t> slotsOf(std::int32_t level, std::int32_t x, std::int32_t y,
                                      std::int32_t layer) const;
    // Whether any tile has a block.
    bool empty() const { return m_blockCount == 0; }

    static bool inRegion(std::int32_t level, std::int32_t x, std::int32_t y) {
        return level >= 0 && level < Levels && x >= 0 && x < Size && y >= 0 && y < Size;
    }

private:
    static constexpr std::size_t TileCount = static_cast<std::size_t>(Levels) * Size * Size;
    using LayerMap = std::map<std::int32_t, std::int32_t>;
    using Block = std::array<LayerMap, Layers>;

    static std::size_t tileIndex(std::int32_t level, std::int32_t x, std::int32_t y) {
        return (static_cast<std::size_t>(level) * Size + static_cast<std::size_t>(x)) * Size +
               static_cast<std::size_t>(y);
    }
    // The layer's map of a tile with a block, else null.
    LayerMap* layerMap(std::int32_t level, std::int32_t x, std::int32_t y, std::int32_t layer);
    void freeLayer(LayerMap& map);
    void dropIfEmpty(std::size_t tile);

    SlotTable& m_slots;
    std::vector<std::unique_ptr<Block>> m_tiles;
    std::size_t m_blockCount = 0;
};

}  // namespace mrth::tarnwick
