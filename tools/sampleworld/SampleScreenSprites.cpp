/*
 * Paints the screen's small sprites pixel by pixel from formulas and packs each into a
 * palette-indexed, single-image layout. Each public function picks a size and a colour rule; frame
 * pieces pass through FramePiece, tab icons through Tab, and all of them end in Painted, which
 * asks the rule for a colour at every pixel and builds the palette as it goes. Nothing is kept
 * between calls, so the functions can run in any order and the same arguments give the same
 * sprite.
 */
#include "sampleworld/SampleScreenSprites.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

namespace mrth::test {
namespace {

// A pixel the sprite leaves undrawn (palette index 0).
constexpr std::uint32_t Clear = 0xFF000000u;
using ColourAt = std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>;

// One image of the size, its palette the colours the paint uses in the
// order it first uses them.
SpriteArchiveLayout Painted(std::uint32_t width, std::uint32_t height, const ColourAt& paint) {
    SpriteArchiveLayout layout;
    layout.fullWidth = width;
    layout.fullHeight = height;
    SpriteArchiveImageSpec& image = layout.images.emplace_back();
    image.width = width;
    image.height = height;
    std::map<std::uint32_t, std::uint8_t> indices;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t colour = paint(x, y);
            // Clear has its top byte set, so it can't collide with a 24-bit colour; even plain
            // black would still be drawn. It takes index 0 and no palette entry.
            if (colour == Clear) {
                image.indices.push_back(0);
                continue;
            }
            auto found = indices.find(colour);
            if (found == indices.end()) {
                // Indices are bytes and 0 is taken, which leaves 1 to 255. A 256th colour would
                // wrap to index 0 and vanish, so the check comes before the push.
                if (layout.palette.size() == 255) {
                    std::fprintf(stderr, "sampleworld: a screen sprite has over 255 colours\n");
                    std::abort();
                }
                layout.palette.push_back(colour);
                // The size is read after the push, so indices start at 1: the first colour sits at
                // palette[0] and is written as index 1.
                found =
                    indices.emplace(colour, static_cast<std::uint8_t>(layout.palette.size())).first;
            }
            image.indices.push_back(found->second);
        }
    }
    return layout;
}

// The frame's rings from its outer edge in.
constexpr std::uint32_t FrameRings[ScreenFrameSize::Edge] = {0x1A140E, 0x9A8058, 0x735D3E, 0x4A3B28,
                                                             0x231C14};

// Bits to be combined: a side left out gets no rings, so the piece runs open there and can meet
// its neighbour.
enum Edge : std::uint32_t { Left = 1, Top = 2, Right = 4, Bottom = 8 };

// A piece of frame with the given outer edges: rings along them, clear
// inside (where the panel's background shows).
SpriteArchiveLayout FramePiece(std::uint32_t width, std::uint32_t height, std::uint32_t edges) {
    return Painted(width, height, [=](std::uint32_t x, std::uint32_t y) {
        // Starts at the ring count, which means clear, and shrinks to the distance from the
        // nearest framed side. With Left and Top set, pixel (7, 2) gets min(5, 7, 2) = 2, the
        // third ring; taking the minimum is also what mitres the corners.
        std::uint32_t distance = std::size(FrameRings);
        if (edges & Left) distance = std::min(distance, x);
        if (edges & Top) distance = std::min(distance, y);
        if (edges & Right) distance = std::min(distance, width - 1 - x);
        if (edges & Bottom) distance = std::min(distance, height - 1 - y);
        return distance < std::size(FrameRings) ? FrameRings[distance] : Clear;
    });
}

bool Inside(std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t top, std::int32_t right,
            std::int32_t bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}

// A tab: a bevelled plate with its top corners cut, the icon painted over
// it (Clear where the icon leaves the plate).
SpriteArchiveLayout Tab(const ColourAt& icon) {
    // Signed, unlike the painter's coordinates, so that icon rules can subtract a centre without
    // wrapping.
    constexpr auto W = static_cast<std::int32_t>(ScreenFrameSize::TabWidth);
    constexpr auto H = static_cast<std::int32_t>(ScreenFrameSize::TabHeight);
    return Painted(W, H, [&](std::uint32_t ux, std::uint32_t uy) {
        const auto x = static_cast<std::int32_t>(ux);
        const auto y = static_cast<std::int32_t>(uy);
        // The cut corners: a diagonal of four pixels.
        if (y < 4 && (x + y < 4 || (W - 1 - x) + y < 4)) return Clear;
        // The icon is asked after the corner cut and before the bevel, so it can cover the plate's
        // edge but never fill a cut corner.
        const std::uint32_t drawn = icon(ux, uy);
        if (drawn != Clear) return drawn;
        // The sums equal to 4 are the diagonals just inside the cuts, which carry the dark outline
        // round the corners.
        if (x == 0 || y == 0 || x == W - 1 || y == H - 1 || x + y == 4 || (W - 1 - x) + y == 4)
            return 0x1A140Eu;
        if (y == 1 || x == 1) return 0x9A8058u;
        if (y == H - 2 || x == W - 2) return 0x3A2E20u;
        return 0x4E3F2Bu;
    });
}

}  // namespace

SpriteArchiveLayout ChatLeftFrameSprite(std::uint32_t height) {
    // No Right bit: the rings of the top and bottom run straight off that side into the edge
    // tiles.
    return FramePiece(ScreenFrameSize::Edge, height, Left | Top | Bottom);
}

SpriteArchiveLayout ChatTopFrameSprite() {
    // With a single side set the colour depends on y alone, so all columns are alike and the tile
    // repeats without a seam.
    return FramePiece(ScreenFrameSize::Tile, ScreenFrameSize::Edge, Top);
}

SpriteArchiveLayout ChatBottomFrameSprite() {
    return FramePiece(ScreenFrameSize::Tile, ScreenFrameSize::Edge, Bottom);
}

SpriteArchiveLayout ChatRightFrameSprite(std::uint32_t height) {
    return FramePiece(ScreenFrameSize::Edge, height, Right | Top | Bottom);
}

SpriteArchiveLayout SideTopFrameSprite(std::uint32_t width) {
    return FramePiece(width, ScreenFrameSize::Edge, Left | Top | Right);
}

SpriteArchiveLayout SideLeftFrameSprite() {
    return FramePiece(ScreenFrameSize::Edge, ScreenFrameSize::Tile, Left);
}

SpriteArchiveLayout SideRightFrameSprite() {
    return FramePiece(ScreenFrameSize::Edge, ScreenFrameSize::Tile, Right);
}

SpriteArchiveLayout SideBottomFrameSprite(std::uint32_t width) {
    return FramePiece(width, ScreenFrameSize::Edge, Left | Right | Bottom);
}

SpriteArchiveLayout InventorySlotSprite() {
    constexpr auto Left = static_cast<std::int32_t>(ScreenFrameSize::SlotInsetX);
    constexpr auto Top = static_cast<std::int32_t>(ScreenFrameSize::SlotInsetY);
    // Right and Bottom are exclusive: the slot covers x 3 to 38 and y 2 to 33, leaving equal
    // margins on opposite sides of the 42 by 36 cell. These locals hide the edge bits of the same
    // names.
    constexpr std::int32_t Right = Left + 36;
    constexpr std::int32_t Bottom = Top + 32;
    return Painted(ScreenFrameSize::SlotCellWidth, ScreenFrameSize::SlotCellHeight,
                   [](std::uint32_t ux, std::uint32_t uy) {
                       const auto x = static_cast<std::int32_t>(ux);
                       const auto y = static_cast<std::int32_t>(uy);
                       if (!Inside(x, y, Left, Top, Right, Bottom)) return Clear;
                       // Sunk into the panel: shadowed above and left, lit below
                       // and right.
                       if (x == Left || y == Top) return 0x14100Bu;
                       if (x == Right - 1 || y == Bottom - 1) return 0x54452Fu;
                       return 0x1F1A13u;
                   });
}

SpriteArchiveLayout InventoryTabSprite() {
    // A tied sack: a round body, a narrower neck and a golden cord.
    return Tab([](std::uint32_t ux, std::uint32_t uy) {
        const auto x = static_cast<std::int32_t>(ux);
        const auto y = static_cast<std::int32_t>(uy);
        const std::int32_t dx = x - 21;
        const std::int32_t dy = y - 21;
        const std::int32_t d2 = dx * dx + dy * dy;
        // A disc of radius 8 with a dark rim from radius 7 outwards. The upper left is lighter: at
        // (17, 17) both offsets are -4, so d2 is 32 and the sum -8 is below -4. Being tested
        // first, the disc covers the neck where they meet at (21, 13).
        if (d2 <= 64) return d2 >= 49 ? 0x5A3E1Eu : (dx + dy < -4 ? 0xC89A5Cu : 0xA87A44u);
        if (Inside(x, y, 17, 7, 26, 14)) {
            // Tested before the outline, so the cord crosses the neck's full width.
            if (y == 11 || y == 12) return 0xD8B060u;
            return x == 17 || x == 25 || y == 7 ? 0x5A3E1Eu : 0x8C6234u;
        }
        return Clear;
    });
}

SpriteArchiveLayout StatsTabSprite() {
    // Three bars on a baseline.
    struct Bar {
        std::int32_t left;
        std::int32_t height;
        std::uint32_t colour;
    };
    constexpr Bar Bars[] = {{11, 9, 0x5FA040}, {19, 16, 0xD0A030}, {27, 12, 0xB04A30}};
    constexpr std::int32_t Baseline = 27;
    return Tab([&](std::uint32_t ux, std::uint32_t uy) {
        const auto x = static_cast<std::int32_t>(ux);
        const auto y = static_cast<std::int32_t>(uy);
        if (y == Baseline && x >= 8 && x < 34) return 0xE0D0A0u;
        for (const Bar& bar : Bars) {
            // Bars stand on the baseline without covering it, as the bottom bound is exclusive:
            // the first spans x 11 to 16 and y 18 to 26. Each is 6 wide, with 2 pixels of plate
            // between them.
            if (!Inside(x, y, bar.left, Baseline - bar.height, bar.left + 6, Baseline)) continue;
            return x == bar.left || y == Baseline - bar.height ? 0x1A140Eu : bar.colour;
        }
        return Clear;
    });
}

SpriteArchiveLayout PanelsTabSprite() {
    // Two heads over their shoulders, the nearer one lower and lighter.
    struct Figure {
        std::int32_t x;
        std::int32_t y;
        std::uint32_t colour;
    };
    constexpr Figure Figures[] = {{15, 10, 0x8C6A44}, {25, 13, 0xC89A5C}};
    return Tab([&](std::uint32_t ux, std::uint32_t uy) {
        const auto x = static_cast<std::int32_t>(ux);
        const auto y = static_cast<std::int32_t>(uy);
        // Kept in a variable instead of returned at once, so the later figure in the list paints
        // over the earlier one where they overlap.
        std::uint32_t shown = Clear;
        for (const Figure& figure : Figures) {
            const std::int32_t dx = x - figure.x;
            const std::int32_t head = dx * dx + (y - figure.y) * (y - figure.y);
            // The shoulders are a disc of radius 8 centred 14 below the head's centre, of which
            // only rows 7 to 15 below the head's centre are kept. For the first figure that is y
            // 17 to 25; its head ends at y 14, so two rows of plate show as a gap.
            const std::int32_t body = dx * dx + (y - figure.y - 14) * (y - figure.y - 14);
            if (head <= 16)
                shown = head >= 10 ? 0x3A2814u : figure.colour;
            else if (body <= 64 && y >= figure.y + 7 && y <= figure.y + 15)
                shown = body >= 49 || y == figure.y + 7 ? 0x3A2814u : figure.colour;
        }
        return shown;
    });
}

}  // namespace mrth::test
