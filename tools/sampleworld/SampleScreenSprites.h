#pragma once
// The game screen's sprites, painted in code: the frames of the chat box
// and the side panel (a bevelled wooden edge; the panels' filled
// backgrounds show inside), the inventory's slot background and the two tab
// icons (a bag, a bar chart). Frame edges that stretch are tiles: the chat
// box's top and bottom tile across, the side panel's sides down.

#include <cstdint>

#include "cachebuilder/SpriteArchiveWriter.h"

namespace mrth::test {

struct ScreenFrameSize {
    // How thick the frame is: the ends of the chat box, the top and bottom of
    // the side panel and the edge tiles between them.
    static constexpr std::uint32_t Edge = 5;
    // The length of the edge tiles.
    static constexpr std::uint32_t Tile = 32;
    // A slot's cell in the inventory grid and the icon-sized inset in it.
    static constexpr std::uint32_t SlotCellWidth = 42;
    static constexpr std::uint32_t SlotCellHeight = 36;
    static constexpr std::uint32_t SlotInsetX = 3;
    static constexpr std::uint32_t SlotInsetY = 2;
    static constexpr std::uint32_t TabWidth = 42;
    static constexpr std::uint32_t TabHeight = 34;
};

// The inside of the frames, the panels' filled backgrounds.
inline constexpr std::int32_t ScreenPanelColour = 0x2C261D;

// The chat box's left end (with its corners), its top and bottom edge tiles
// and its right end, the ends height tall.
[[nodiscard]] SpriteArchiveLayout ChatLeftFrameSprite(std::uint32_t height);
[[nodiscard]] SpriteArchiveLayout ChatTopFrameSprite();
[[nodiscard]] SpriteArchiveLayout ChatBottomFrameSprite();
[[nodiscard]] SpriteArchiveLayout ChatRightFrameSprite(std::uint32_t height);
// The side panel's top (with its corners), its left and right edge tiles
// and its bottom, top and bottom width wide.
[[nodiscard]] SpriteArchiveLayout SideTopFrameSprite(std::uint32_t width);
[[nodiscard]] SpriteArchiveLayout SideLeftFrameSprite();
[[nodiscard]] SpriteArchiveLayout SideRightFrameSprite();
[[nodiscard]] SpriteArchiveLayout SideBottomFrameSprite(std::uint32_t width);
// One cell of the inventory grid: the inset slot, transparent around it.
[[nodiscard]] SpriteArchiveLayout InventorySlotSprite();
[[nodiscard]] SpriteArchiveLayout InventoryTabSprite();
[[nodiscard]] SpriteArchiveLayout StatsTabSprite();
// The panels' tab (friends, trading post, hiscores): two figures.
[[nodiscard]] SpriteArchiveLayout PanelsTabSprite();

}  // namespace mrth::test
