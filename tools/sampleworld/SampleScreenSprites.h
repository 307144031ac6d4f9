#pragma once
// The game screen's sprites, painted in code: the frames of the chat box
// and the side panel (a bevelled wooden edge round a dark fill), the
// inventory's slot background and the two tab icons (a bag, a bar chart).
// Frame pieces that stretch are tiles: the chat box's middle tiles across,
// the side panel's middle down.

#include <cstdint>

#include "cachebuilder/SpriteArchiveWriter.h"

namespace mrth::test {

struct ScreenFrameSize {
    // How wide the frame pieces of the chat box's ends are, and how tall
    // those of the side panel's top and bottom.
    static constexpr std::uint32_t Cap = 8;
    // The tiles of the stretching middles.
    static constexpr std::uint32_t Tile = 32;
    // A slot's cell in the inventory grid and the icon-sized inset in it.
    static constexpr std::uint32_t SlotCellWidth = 42;
    static constexpr std::uint32_t SlotCellHeight = 36;
    static constexpr std::uint32_t SlotInsetX = 3;
    static constexpr std::uint32_t SlotInsetY = 2;
    static constexpr std::uint32_t TabWidth = 42;
    static constexpr std::uint32_t TabHeight = 34;
};

// The chat box's left end, middle tile and right end, height tall.
[[nodiscard]] SpriteArchiveLayout ChatLeftFrameSprite(std::uint32_t height);
[[nodiscard]] SpriteArchiveLayout ChatFrameSprite(std::uint32_t height);
[[nodiscard]] SpriteArchiveLayout ChatRightFrameSprite(std::uint32_t height);
// The side panel's top, middle tile and bottom, width wide.
[[nodiscard]] SpriteArchiveLayout SideTopFrameSprite(std::uint32_t width);
[[nodiscard]] SpriteArchiveLayout SideFrameSprite(std::uint32_t width);
[[nodiscard]] SpriteArchiveLayout SideBottomFrameSprite(std::uint32_t width);
// One cell of the inventory grid: the inset slot, transparent around it.
[[nodiscard]] SpriteArchiveLayout InventorySlotSprite();
[[nodiscard]] SpriteArchiveLayout InventoryTabSprite();
[[nodiscard]] SpriteArchiveLayout StatsTabSprite();

}  // namespace mrth::test
