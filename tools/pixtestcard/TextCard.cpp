/*
 * Paints a card of styled, aligned, waving and masked text in three fonts and returns it as pixels
 * or a PNG. CardFont encodes sample glyphs as a sprite archive and decodes them again, so the card
 * depends on both of those steps. The icons for img tags come from ModIconTable, which is shared
 * state: DrawTextCard fills it before drawing text and empties it at the end. TextCardPng reaches
 * DrawTextCard through TextCardPixels.
 */
#include "pixtestcard/TextCard.h"

#include <memory>

#include "cachebuilder/FontWriter.h"
#include "core/SharedArray.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/SpriteData.h"

namespace mrth::test {
namespace {

using tarnwick::Font;
using tarnwick::PixToolkit;

std::shared_ptr<Font> CardFont(std::int32_t id) {
    const SampleFontFiles files = SampleFont(id);
    return tarnwick::decodeFont(EncodeSpriteArchive(files.glyphs), files.metrics);
}

// A 5 x 5 diamond in a 6 x 6 full image, and a 4 x 4 checker.
std::vector<std::shared_ptr<const tarnwick::IndexedSprite>> CardIcons() {
    auto palette = SharedArray<std::uint32_t>::Make(3);
    palette[1] = 0xFFFF8000u;
    palette[2] = 0xFF0080FFu;
    auto diamond = std::make_shared<tarnwick::IndexedSprite>();
    diamond->m_width = diamond->m_height = 5;
    diamond->m_xOffset = diamond->m_yOffset = 1;
    diamond->m_fullWidth = diamond->m_fullHeight = 6;
    diamond->m_indices = {0, 0, 1, 0, 0, 0, 1, 2, 1, 0, 1, 2, 2, 2, 1,
                          0, 1, 2, 1, 0, 0, 0, 1, 0, 0};
    diamond->m_palette = palette;
    auto checker = std::make_shared<tarnwick::IndexedSprite>();
    checker->m_width = checker->m_height = checker->m_fullWidth = checker->m_fullHeight = 4;
    // Adding the row number i / 4 shifts the pattern by one on each row: row 0 is 1 2 1 2 and row
    // 1 is 2 1 2 1. Index 0 is not used, so every pixel has a colour set above.
    for (int i = 0; i < 16; ++i)
        checker->m_indices.push_back(static_cast<std::uint8_t>(1 + (i + i / 4) % 2));
    checker->m_palette = palette;
    return {diamond, checker};
}

void DrawBoxes(const Font& font, PixToolkit& toolkit, std::int32_t top) {
    constexpr std::int32_t BoxWidth = 60;
    constexpr std::int32_t BoxHeight = 26;
    for (std::int32_t alignY = 0; alignY < 4; ++alignY) {
        for (std::int32_t alignX = 0; alignX < 4; ++alignX) {
            // Steps of 63 and 28 leave room for the one-pixel outline: the box at x = 2 is
            // outlined from column 1 to 62, and the next outline starts at 64.
            const Rect box(2 + alignX * 63, top + alignY * 28, BoxWidth, BoxHeight);
            toolkit.DrawRect(box.x - 1, box.y - 1, box.width + 2, box.height + 2, 0x404040);
            font.drawLines("one two three<col=ffff00> four</col> five<br>six", box, 0xFFFFFF,
                           alignX == 3 ? 0 : -1, alignX, alignY, 0, toolkit);
        }
    }
}

}  // namespace

void DrawTextCard(PixToolkit& toolkit) {
    const auto plain = CardFont(0);
    const auto kerned = CardFont(1);
    const auto large = CardFont(3);
    tarnwick::ModIconTable::set(CardIcons());
    // A dark ground, but empty pixels beside the alpha text on the right.
    toolkit.FillRect(0, 0, TextCardWidth, TextCardHeight, 0x101010);
    toolkit.ClearRect(128, 21, TextCardWidth - 128, 10);

    plain->drawLeft("x<col=ff0000>red</col><col=00ff00>grn</col>x<col=zz>x", 2, 8, 0xFFFFFF, -1,
                    toolkit);
    plain->drawLeft("shadow<shad=ff0000>red</shad>", 130, 8, 0xFFFFFF, 0, toolkit);
    plain->drawLeft("<str>strike</str> <u=ff00ff>under</u> <u>black</u>", 2, 18, 0x80FF80, -1,
                    toolkit);
    // The table holds two icons, 0 and 1, so img=2 asks for one that is not there.
    plain->drawLeft("a<img=0>b<img=1>c<img=2>d <lt>tag<gt>", 130, 18, 0xFFFFFF, -1, toolkit);

    toolkit.FillRect(0, 21, 128, 10, 0x204080);  // opaque under the left one
    plain->drawLeftAlpha("alpha over", 2, 28, 0xFFC000, 128, toolkit);
    plain->drawLeftAlpha("alpha over", 130, 28, 0xFFC000, 128, toolkit);

    DrawBoxes(*plain, toolkit, 34);

    plain->drawRight("right yellow", 253, 152, toolkit);
    kerned->drawLeft("AVA Ty. kerned", 2, 152, 0xC0C0FF, -1, toolkit);

    large->drawWave("wave", 40, 172, 0x00FFFF, 3, toolkit);
    large->drawWave2("wave2", 128, 172, 0xFF00FF, 5, toolkit);
    large->drawShake("shake", 210, 172, 0xFFFF00, 7, 8, toolkit);

    std::vector<std::int32_t> starts;
    std::vector<std::int32_t> lengths;
    for (std::int32_t row = 0; row < 24; ++row) {
        // Half-widths rise from 0 to 44 at row 11, then fall from 44 at row 12 back to 0, a
        // diamond round column 48. Row 11 gives start 4 and length 88; rows 0 and 23 are spans of
        // length 0.
        const std::int32_t half = row < 12 ? row * 4 : (23 - row) * 4;
        starts.push_back(48 - half);
        lengths.push_back(2 * half);
    }
    const tarnwick::GlyphMask mask{80, 186, 24, starts, lengths};
    large->drawCenteredMasked("MASKED TEXT", 48, 16, 0xFFFFFF, toolkit, mask);

    plain->drawCentered("centred<br>reset", 200, 200, 0x80FFFF, 0, toolkit);
    plain->drawLines("<col=ff8080>carried across a wrapped box", Rect(2, 214, 70, 40), 0xFFFFFF,
                     -1, 0, 0, 0, toolkit);
    // The table outlives this call, so icons left in it could show in text drawn later.
    tarnwick::ModIconTable::set({});
}

std::vector<std::uint32_t> TextCardPixels() {
    auto raster = SharedArray<std::uint32_t>::Make(std::size_t{TextCardWidth} * TextCardHeight);
    tarnwick::SoftwarePixToolkit toolkit(raster, TextCardWidth, TextCardHeight);
    DrawTextCard(toolkit);
    return std::vector<std::uint32_t>(raster.begin(), raster.end());
}

std::vector<std::uint8_t> TextCardPng() {
    return ArgbPng(TextCardWidth, TextCardHeight, TextCardPixels());
}

}  // namespace mrth::test
