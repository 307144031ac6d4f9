#pragma once
// The value of a highlighted NPC type, location id, item id or group: its
// slot mask and what it covers, so that a style change refreshes exactly
// those things. References may outlive what they name; the refresh drops
// them when it walks them.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace mrth::tarnwick {

// A placed location or ground item an entry covers: its packed world
// coordinate, its id and a weak handle that expires when it goes.
struct HighlightInstanceRef {
    std::int32_t coord = 0;
    std::int32_t id = 0;
    std::weak_ptr<const void> object;
};

enum class HighlightLayer : std::int32_t {
    Walls = 0,
    WallDecorations = 1,
    GroundDecorations = 2,
    GameObjects = 3,
    GroundItems = 4,
};

struct HighlightEntry {
    static constexpr std::size_t LayerCount = 5;

    std::uint32_t mask = 0;
    // NPC type id in the low 16 bits, NPC slot index in the high 16 bits.
    std::vector<std::uint32_t> npcs;
    std::array<std::vector<HighlightInstanceRef>, LayerCount> layers;

    std::vector<HighlightInstanceRef>& layer(HighlightLayer which) {
        return layers[static_cast<std::size_t>(which)];
    }
    static std::uint32_t npcRef(std::int32_t typeId, std::int32_t slot) {
        return (static_cast<std::uint32_t>(typeId) & 0xFFFF) |
               (static_cast<std::uint32_t>(slot) & 0xFFFF) << 16;
    }
};

}  // namespace mrth::tarnwick
