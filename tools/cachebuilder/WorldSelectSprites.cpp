/*
 * Draws small sprite sets from arithmetic and hands back the layout that belongs to a file name.
 * Each set has a palette and images whose pixels are palette entry numbers counted from 1, with 0
 * for pixels outside a triangle or star. The order of the palette and the order of the images
 * depend on each other, so a colour added in the middle shifts the entries the images use. Layouts
 * are built anew on each lookup.
 */
#include "cachebuilder/WorldSelectSprites.h"

#include <cstdlib>

namespace mrth::test {
namespace {

constexpr std::uint32_t CellWidth = 88;
constexpr std::uint32_t CellHeight = 19;
// Backgrounds 0..13: by type (0 plain, 2 PvP, 4 hazard, 6 beta, 8
// seasonal, 10 speedrunning, 12 bit 27), members one higher.
constexpr std::uint32_t BackgroundCount = 14;
constexpr std::uint32_t LocationCount = 8;
constexpr std::uint32_t FlagWidth = 20;
constexpr std::uint32_t FlagHeight = 14;

// Filled with palette entry fill inside a one-pixel border of entry edge.
SpriteArchiveImageSpec Box(std::uint32_t width, std::uint32_t height, std::uint8_t fill,
                           std::uint8_t edge) {
    return ShadedImage(width, height, [=](std::uint32_t x, std::uint32_t y) {
        const bool border = x == 0 || y == 0 || x + 1 == width || y + 1 == height;
        return border ? edge : fill;
    });
}

// A triangle pointing up or down (w wide, h tall), or left or right.
SpriteArchiveImageSpec Triangle(std::uint32_t w, std::uint32_t h, char points,
                                std::uint8_t colour) {
    return ShadedImage(w, h, [=](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
        // Signed values are needed because the distance from the middle is negative in the first
        // half before llabs; unsigned arithmetic would wrap.
        const auto ix = static_cast<std::int64_t>(x);
        const auto iy = static_cast<std::int64_t>(y);
        const auto iw = static_cast<std::int64_t>(w);
        const auto ih = static_cast<std::int64_t>(h);
        bool inside = false;
        switch (points) {
            case 'u':
                // Tests the pixel's centre, with coordinates doubled and the slope
                // cross-multiplied to stay in whole numbers. For 12 x 14, row 0 allows 12 but the
                // nearest columns need 14, so it is blank; row 1 fills columns 5 and 6, and row 13
                // all twelve.
                inside = std::llabs(2 * ix + 1 - iw) * ih <= (2 * iy + 1) * iw;
                break;
            case 'd':
                // The same test with the row counted from the bottom, so this is the exact mirror
                // of the upward triangle.
                inside = std::llabs(2 * ix + 1 - iw) * ih <= (2 * (ih - iy) - 1) * iw;
                break;
            case 'l':
                inside = std::llabs(2 * iy + 1 - ih) * iw <= (2 * ix + 1) * ih;
                break;
            // Any other character draws the triangle pointing right.
            default:
                inside = std::llabs(2 * iy + 1 - ih) * iw <= (2 * (iw - ix) - 1) * ih;
                break;
        }
        return inside ? colour : 0;
    });
}

SpriteArchiveLayout Backgrounds() {
    SpriteArchiveLayout layout{CellWidth, CellHeight, {}, {}};
    const std::uint32_t typeColours[] = {0x6A8CA8, 0xA84A3A, 0x7A2A8A, 0x3A8A5A,
                                         0xC08A2A, 0x2A9AA8, 0x8A8A8A};
    for (const std::uint32_t colour : typeColours) {
        // Each type adds its colour and a lighter one, so image i fills with entry i + 1: image 2
        // takes entry 3, 0xA84A3A. No channel exceeds 0xDF, so adding 0x20 to each cannot carry
        // into the next.
        layout.palette.push_back(colour);
        layout.palette.push_back(colour + 0x202020);
    }
    layout.palette.push_back(0x101010);
    // The size after the push is the entry number of the colour just added, here 15.
    const auto edge = static_cast<std::uint8_t>(layout.palette.size());
    for (std::uint32_t i = 0; i < BackgroundCount; ++i)
        layout.images.push_back(Box(CellWidth, CellHeight, static_cast<std::uint8_t>(1 + i), edge));
    return layout;
}

SpriteArchiveLayout Flags() {
    SpriteArchiveLayout layout{FlagWidth, FlagHeight, {}, {}};
    for (std::uint32_t i = 0; i < LocationCount; ++i)
        layout.palette.push_back(0x304070 + i * 0x1A0C06);
    layout.palette.push_back(0xFFD200);
    const auto stripe = static_cast<std::uint8_t>(layout.palette.size());
    // Image number is members x 8 + location, so location 3 is image 3, or 11 for members.
    for (std::uint32_t members = 0; members < 2; ++members) {
        for (std::uint32_t location = 0; location < LocationCount; ++location) {
            const auto fill = static_cast<std::uint8_t>(1 + location);
            layout.images.push_back(
                ShadedImage(FlagWidth, FlagHeight, [=](std::uint32_t, std::uint32_t y) {
                    // Members flags have the stripe in rows 11 to 13.
                    return members == 1 && y >= FlagHeight - 3 ? stripe : fill;
                }));
        }
    }
    return layout;
}

SpriteArchiveLayout SortArrows() {
    // 0 down, 1 up, 2 down chosen, 3 up chosen.
    SpriteArchiveLayout layout{12, 14, {0x909090, 0xFFFFFF}, {}};
    layout.images = {Triangle(12, 14, 'd', 1), Triangle(12, 14, 'u', 1), Triangle(12, 14, 'd', 2),
                     Triangle(12, 14, 'u', 2)};
    return layout;
}

SpriteArchiveLayout Stars() {
    // 0 free, 1 members.
    SpriteArchiveLayout layout{10, 10, {0xC0C0C0, 0xFFD200}, {}};
    for (std::uint8_t colour = 1; colour <= 2; ++colour) {
        layout.images.push_back(
            ShadedImage(10, 10, [=](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
                // Doubled distance from the centre at 4.5, so the values are odd, 1 to 9. The sum
                // limit of 10 gives a diamond: two pixels in row 0, all ten in row 4.
                const auto dx = std::llabs(2 * static_cast<std::int64_t>(x) - 9);
                const auto dy = std::llabs(2 * static_cast<std::int64_t>(y) - 9);
                return dx + dy <= 10 ? colour : 0;
            }));
    }
    return layout;
}

SpriteArchiveLayout PagingArrow(char points) {
    SpriteArchiveLayout layout{16, 32, {0xE0C060}, {}};
    layout.images.push_back(Triangle(16, 32, points, 1));
    return layout;
}

}  // namespace

std::optional<SpriteArchiveLayout> WorldSelectSpriteFile(std::string_view name) {
    if (name == "sl_back") return Backgrounds();
    if (name == "sl_flags") return Flags();
    if (name == "sl_arrows") return SortArrows();
    if (name == "sl_stars") return Stars();
    if (name == WorldSelectArrowNames[0]) return PagingArrow('l');
    if (name == WorldSelectArrowNames[1]) return PagingArrow('r');
    // An unknown name yields no layout, which callers must check for.
    return std::nullopt;
}

}  // namespace mrth::test
