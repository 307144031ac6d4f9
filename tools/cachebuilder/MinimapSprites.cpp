#include "cachebuilder/MinimapSprites.h"

#include <cstdlib>

namespace mrth::test {
namespace {

// Whether pixel (x, y)'s centre lies in the ellipse inscribed in a
// width x height box, in whole numbers (doubled coordinates), so the shape
// is the same on every machine.
bool InsideEllipse(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    const std::int64_t dx = 2 * std::int64_t{x} + 1 - width;
    const std::int64_t dy = 2 * std::int64_t{y} + 1 - height;
    const std::int64_t w = width;
    const std::int64_t h = height;
    return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

}  // namespace

SpriteArchiveLayout MinimapCompassSprite() {
    constexpr std::uint32_t Side = 51;
    constexpr std::int32_t Centre = 25;
    // 1 rim, 2 face, 3 north needle, 4 south needle.
    return ShadedSprite(Side, Side, {0x4A3A20, 0x1E1A14, 0xD02010, 0xE8E8E8},
                    [](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
                        if (!InsideEllipse(x, y, Side, Side)) return 0;
                        const std::int32_t dx = static_cast<std::int32_t>(x) - Centre;
                        const std::int32_t dy = static_cast<std::int32_t>(y) - Centre;
                        const std::int64_t r2 = std::int64_t{dx} * dx + std::int64_t{dy} * dy;
                        if (r2 >= 23 * 23) return 1;
                        // Needles: a diamond narrowing to the north and south tips.
                        constexpr std::int32_t Reach = 20;
                        if (std::abs(dy) <= Reach &&
                            std::abs(dx) * Reach <= 4 * (Reach - std::abs(dy))) {
                            return dy < 0 ? 3 : 4;
                        }
                        return 2;
                    });
}

SpriteArchiveLayout MinimapHintArrowSprite() {
    constexpr std::uint32_t Side = 30;
    // An arrow from (15, 5) down to (15, 25): a head rows 5..14, a shaft
    // below it. 1 outline-dark, 2 yellow.
    return ShadedSprite(Side, Side, {0x302000, 0xF0D020},
                    [](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
                        const std::int32_t dx = std::abs(static_cast<std::int32_t>(x) - 15);
                        const std::int32_t row = static_cast<std::int32_t>(y);
                        if (row >= 5 && row < 15 && dx <= row - 5) return dx == row - 5 ? 1 : 2;
                        if (row >= 15 && row < 25 && dx <= 2) return dx == 2 ? 1 : 2;
                        return 0;
                    });
}

SpriteArchiveLayout MinimapMarkerSprites() {
    SpriteArchiveLayout layout;
    layout.fullWidth = 10;
    layout.fullHeight = 12;
    // 1 pole, 2 red cloth, 3 yellow, 4 dark edge.
    layout.palette = {0x6A4A2A, 0xE02020, 0xF8E030, 0x402000};
    // The walk flag: a pole on the left, the cloth at its top.
    layout.images.push_back(ShadedImage(10, 12, [](std::uint32_t x, std::uint32_t y) {
        if (x == 1) return std::uint8_t{1};
        if (x >= 2 && x <= 8 && y <= 5) return std::uint8_t{2};
        return std::uint8_t{0};
    }));
    // The hint marker: a yellow triangle pointing down, trimmed to 9 x 8
    // at (0, 2) of the full image.
    SpriteArchiveImageSpec hint = ShadedImage(9, 8, [](std::uint32_t x, std::uint32_t y) {
        const std::int32_t dx = std::abs(static_cast<std::int32_t>(x) - 4);
        const std::int32_t room = 4 - static_cast<std::int32_t>(y) / 2;
        if (dx > room) return std::uint8_t{0};
        return dx == room ? std::uint8_t{4} : std::uint8_t{3};
    });
    hint.yOffset = 2;
    layout.images.push_back(std::move(hint));
    return layout;
}

SpriteArchiveLayout MinimapDotBaseSprites() {
    SpriteArchiveLayout layout;
    layout.fullWidth = 4;
    layout.fullHeight = 4;
    // 1 white, 2 grey shade.
    layout.palette = {0xFFFFFF, 0xB0B0B0};
    // Two smaller marks the minimap does not use, then the dot: a round
    // 4 x 4 spot, shaded at its lower right.
    layout.images.push_back(ShadedImage(4, 4, [](std::uint32_t x, std::uint32_t y) {
        return static_cast<std::uint8_t>(x == y ? 1 : 0);
    }));
    layout.images.push_back(ShadedImage(4, 4, [](std::uint32_t x, std::uint32_t y) {
        return static_cast<std::uint8_t>(x + y == 3 ? 1 : 0);
    }));
    layout.images.push_back(ShadedImage(4, 4, [](std::uint32_t x, std::uint32_t y) {
        const bool corner = (x == 0 || x == 3) && (y == 0 || y == 3);
        if (corner) return std::uint8_t{0};
        return static_cast<std::uint8_t>(x + y >= 4 ? 2 : 1);
    }));
    return layout;
}

SpriteArchiveLayout MinimapShapeMaskSprite(std::uint32_t width, std::uint32_t height) {
    // The frame's colour; the disc stays transparent.
    return ShadedSprite(width, height, {0x2A2418}, [width, height](std::uint32_t x, std::uint32_t y) {
        return static_cast<std::uint8_t>(InsideEllipse(x, y, width, height) ? 0 : 1);
    });
}

}  // namespace mrth::test
