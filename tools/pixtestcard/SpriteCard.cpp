/*
 * Paints eight 32-row bands of sprite drawing, which fill the 256-row card exactly, and returns
 * them as pixels or PNG bytes. SpriteCardPng gets its pixels from SpriteCardPixels, which binds a
 * software toolkit to a new raster and runs DrawSpriteCard on it. Each band's lambda runs once per
 * half through Twice, so its positions must all come from the x and y it is given. The ground is
 * laid first because later draws blend with what is already there.
 */
#include "pixtestcard/SpriteCard.h"

#include <array>

#include "core/SharedArray.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::test {
namespace {

using tarnwick::PixToolkit;
using tarnwick::Sprite;

constexpr std::int32_t Band = 32;
constexpr std::int32_t Half = SpriteCardWidth / 2;

// 12 x 10 stored pixels at (3, 2) of an 18 x 14 image: a colour ramp with
// a transparent diagonal, a half-transparent column and a grey row.
Sprite Ramp() {
    Sprite sprite(12, 10);
    for (std::int32_t y = 0; y < 10; ++y) {
        for (std::int32_t x = 0; x < 12; ++x) {
            std::uint32_t p = 0xFF000000u | static_cast<std::uint32_t>(x * 20) << 16 |
                              static_cast<std::uint32_t>(y * 25) << 8 | 0x40;
            // The three overrides run in order and the later one wins. At (9, 9) the diagonal
            // clears the pixel and the column then makes it 0x80000000, black at half alpha; at
            // (7, 7) and (9, 7) the grey row puts opaque pixels back.
            if (x == y) p = 0;
            if (x == 9) p = (p & 0xFFFFFF) | 0x80000000u;
            // Multiplying by 0x10101 copies one value into red, green and blue. The largest is 40
            // + 11 * 16 = 216, which fits a byte, so no channel carries into the next.
            if (y == 7) p = 0xFF000000u | 0x10101u * static_cast<std::uint32_t>(40 + x * 16);
            sprite.m_pixels[static_cast<std::size_t>(y) * 12 + x] = p;
        }
    }
    sprite.m_xOffset = 3;
    sprite.m_yOffset = 2;
    sprite.m_fullWidth = 18;
    sprite.m_fullHeight = 14;
    return sprite;
}

Sprite Solid(std::int32_t width, std::int32_t height, std::uint32_t argb) {
    Sprite sprite(width, height);
    for (std::uint32_t& p : sprite.m_pixels) p = argb;
    return sprite;
}

// Each band drawn twice: over the opaque left half and the empty right.
template <typename Draw>
void Twice(PixToolkit& t, std::int32_t band, const Draw& draw) {
    // The one-pixel margin keeps draws that honour the clip off the neighbouring bands and halves.
    // Band 2 has top 64 and draws in rows 65 to 94, in columns 1 to 126 and then 129 to 254.
    const std::int32_t top = band * Band;
    t.SetClip(1, top + 1, Half - 1, top + Band - 1);
    draw(0, top);
    t.SetClip(Half + 1, top + 1, SpriteCardWidth - 1, top + Band - 1);
    draw(Half, top);
}

}  // namespace

void DrawSpriteCard(PixToolkit& t) {
    t.ResetClip();
    t.Clear();
    t.FillRect(0, 0, Half, SpriteCardHeight, 0x4060A0);
    const Sprite ramp = Ramp();

    // 0: plain, blit, regions in orientations 0-3 and 7, one of width -1.
    Twice(t, 0, [&](std::int32_t x, std::int32_t y) {
        t.DrawSprite(ramp, x - 4, y);
        t.BlitSprite(ramp, x + 14, y + 4);
        for (std::int32_t o = 0; o < 4; ++o) {
            t.DrawSpriteRegion(ramp, x + 32 + o * 18, y + 2, 4, 3, 8, 9, 255, o);
        }
        t.DrawSpriteRegion(ramp, x + 104, y + 2, 3, 2, -1, 12, 160, 7);
    });
    // 1: additive at full and part alpha (0xFF808080 onto 0xFF909090
    // wraps the alpha), tint, alpha.
    Twice(t, 1, [&](std::int32_t x, std::int32_t y) {
        // The patch reaches one pixel past the 4 x 4 square on every side and gives both halves
        // the same base. 0x80 + 0x90 = 0x110 is more than a byte holds, so each colour channel
        // overflows.
        t.FillRect(x + 2, y + 2, 6, 6, 0x909090);
        t.DrawSpriteAdditive(Solid(4, 4, 0xFF808080u), x + 3, y + 3, 255);
        t.DrawSpriteAdditive(ramp, x + 8, y, 255);
        t.DrawSpriteAdditive(ramp, x + 26, y, 90);
        t.DrawSpriteTinted(ramp, x + 44, y, 128, 0xFFFFFF);
        t.DrawSpriteTinted(ramp, x + 62, y, 40, 0xFF0000);
        t.DrawSpriteAlpha(ramp, x + 80, y, 100);
        t.DrawSpriteAlpha(ramp, x + 100, y + 12, 200);
    });
    // 2: scaled up and down with offsets, alpha scaled, palette scaled.
    tarnwick::IndexedSprite indexed;
    // One index per stored pixel, row by row: 4 x 3 makes 12, and each stays below the palette's 4
    // entries. Entry 0 is given no colour here.
    indexed.m_indices = {0, 1, 2, 3, 1, 0, 3, 2, 2, 3, 0, 1};
    indexed.m_palette = SharedArray<std::uint32_t>::Make(4);
    indexed.m_palette[1] = 0xFFE0C020u;
    indexed.m_palette[2] = 0xFF20C0E0u;
    indexed.m_palette[3] = 0xFF000001u;
    indexed.m_width = 4;
    indexed.m_height = 3;
    indexed.m_xOffset = 1;
    indexed.m_yOffset = 1;
    indexed.m_fullWidth = 6;
    indexed.m_fullHeight = 5;
    Twice(t, 2, [&](std::int32_t x, std::int32_t y) {
        t.DrawSpriteScaled(ramp, x - 5, y + 1, 31, 29);
        t.DrawSpriteScaled(ramp, x + 28, y + 2, 9, 7);
        t.DrawSpriteScaledAlpha(ramp, x + 40, y + 2, 25, 20, 120);
        t.DrawIndexedSprite(indexed, x + 68, y + 2);
        t.DrawIndexedSpriteScaled(indexed, x + 76, y + 2, 27, 21);
        t.DrawSpriteDownscaled(ramp, x + 106, y + 4, 9, 7);
    });
    // 3: recolour (0xFF808080 to 0xFF7F0000; 0xFF808081 kept), downscale
    // coverage (a full 2 x 2 block shows, one pixel of four does not).
    Twice(t, 3, [&](std::int32_t x, std::int32_t y) {
        t.DrawSpriteRecoloured(Solid(4, 4, 0xFF808080u), x + 2, y + 2, 0xFF0000);
        t.DrawSpriteRecoloured(Solid(4, 4, 0xFF808081u), x + 8, y + 2, 0xFF0000);
        // In the ramp the only opaque greys are in row 7: elsewhere blue is 64, which x * 20 never
        // equals.
        t.DrawSpriteRecoloured(ramp, x + 14, y + 2, 0x30C060);
        t.DrawSpriteDownscaled(Solid(2, 2, 0x80FFFF00u), x + 40, y + 4, 1, 1);
        Sprite lone(2, 2);
        lone.m_pixels[0] = 0xFFFFFF00u;
        t.DrawSpriteDownscaled(lone, x + 42, y + 4, 1, 1);
        t.DrawSpriteDownscaled(ramp, x + 46, y + 2, 12, 11);
        t.DrawSpriteDownscaled(ramp, x + 62, y + 2, 5, 4);
    });
    // 4: masked spans, the clip ignored but the raster kept.
    static const std::array<std::int32_t, 12> starts = {4, 3, 2, 1, 0, 0, 0, 1, 2, 3, 4, 5};
    static const std::array<std::int32_t, 12> lengths = {4, 6, 8, 10, 12, 12, 12, 10, 8, 6, 4, 2};
    Twice(t, 4, [&](std::int32_t x, std::int32_t y) {
        t.DrawSpriteMasked(ramp, 0, 0, x + 2, y + 2, 12, 12, starts, lengths);
        t.DrawSpriteMasked(ramp, -3, 2, x + 20, y + 2, 12, 12, starts, lengths);
        t.DrawSpriteRotatedMasked(ramp, x + 40, y + 2, 12, 12, 6, 5, 256, 256, starts, lengths);
        t.DrawSpriteRotatedMasked(ramp, x + 56, y + 2, 12, 12, 6, 5, 100, 400, starts, lengths);
        t.DrawSpriteRotated(ramp, x + 72, y + 2, 20, 20, 6, 5, 0.7, 256);
        t.DrawSpriteRotated(ramp, x + 96, y + 2, 24, 24, 6, 5, 2.5, 180);
    });
    // 5-6: rotate-scale at 0, 45 and 90 degrees with sub-pixel anchors,
    // larger and smaller, and the centred form.
    Twice(t, 5, [&](std::int32_t x, std::int32_t y) {
        // Anchors are in sixteenths of a pixel: (9 * 16, 7 * 16) is the middle of the 18 x 14 full
        // image, and + 5 and + 3 shift the target by 5/16 and 3/16 of a pixel. Angles count 65536
        // to a turn, so 8192 is 45 degrees.
        t.DrawSpriteRotatedScaled(ramp, 9 * 16, 7 * 16, (x + 12) * 16 + 5, (y + 14) * 16 + 3, 0,
                                  4096);
        t.DrawSpriteRotatedScaled(ramp, 9 * 16 + 7, 7 * 16 + 2, (x + 40) * 16, (y + 15) * 16, 8192,
                                  4096);
        t.DrawSpriteRotatedScaled(ramp, 100, 60, (x + 70) * 16 + 11, (y + 14) * 16 + 9, 16384,
                                  4096);
        t.DrawSpriteRotatedScaled(ramp, 9 * 16, 7 * 16, (x + 100) * 16, (y + 15) * 16, 3000, 6000);
    });
    Twice(t, 6, [&](std::int32_t x, std::int32_t y) {
        t.DrawSpriteRotatedScaled(ramp, 9 * 16, 7 * 16, (x + 12) * 16, (y + 15) * 16, 60000, 2500);
        t.DrawSpriteRotatedCentred(ramp, x + 40, y + 15, 12000, 4096);
        t.DrawSpriteRotatedCentred(ramp, x + 75, y + 15, 8192, 8192);
        t.DrawSpriteRotatedCentred(ramp, x + 110, y + 15, 40000, 3000);
    });
    // 7: the clip's edges cut a flipped region and a scaled draw.
    Twice(t, 7, [&](std::int32_t x, std::int32_t y) {
        // For the right half x - 3 is column 125, inside the left half, and only the clip cuts it
        // off there. The scaled draw below runs 40 columns from x + 100, past the half's end at x
        // + 128.
        t.DrawSpriteRegion(ramp, x - 3, y - 2, 3, 2, 12, 10, 255, 3);
        t.DrawSpriteScaled(ramp, x + 100, y + 10, 40, 40);
        t.DrawSpriteRegion(ramp, x + 30, y + 5, 1, 0, -1, -1, 255, 2);
    });
    // The last band's clip would otherwise stay on the caller's toolkit.
    t.ResetClip();
}

std::vector<std::uint32_t> SpriteCardPixels() {
    auto raster = SharedArray<std::uint32_t>::Make(std::size_t{SpriteCardWidth} * SpriteCardHeight);
    tarnwick::SoftwarePixToolkit toolkit(raster, SpriteCardWidth, SpriteCardHeight);
    DrawSpriteCard(toolkit);
    return std::vector<std::uint32_t>(raster.begin(), raster.end());
}

std::vector<std::uint8_t> SpriteCardPng() {
    return ArgbPng(SpriteCardWidth, SpriteCardHeight, SpriteCardPixels());
}

}  // namespace mrth::test
