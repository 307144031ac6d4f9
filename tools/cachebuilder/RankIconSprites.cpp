/*
 * Paints the rank icons from pictures written as text and returns them as one sprite layout with a
 * shared palette. PaletteKeys and Palette run in parallel: the position of a character in the
 * first, plus one, is its pixel value, and 0 is kept for clear. Row widths are checked at compile
 * time, characters only when a picture is painted.
 */
#include "cachebuilder/RankIconSprites.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace mrth::test {
namespace rankicons {
namespace {

// One character a pixel: '.' clear, the others the palette's entries.
constexpr std::string_view PaletteKeys = "kSsGgrbBeE";
// The order must follow PaletteKeys: 'G' is at position 3 in both and is painted as 4. A new
// colour needs an entry in each.
constexpr std::array<std::uint32_t, 10> Palette{
    0x1C140C,  // k outline
    0xF4F6FA,  // S silver, lit
    0xB4BAC6,  // s silver
    0xFFE27A,  // G gold, lit
    0xD8A020,  // g gold
    0xC82828,  // r ruby
    0x2E5CE0,  // b blue
    0x9CC0FF,  // B blue, lit
    0x2C9A3C,  // e green
    0x98E49C,  // E green, lit
};

using Picture = std::array<std::string_view, RankIconSide>;

constexpr Picture SilverCrown{
    "...........",  //
    ".k...k...k.",  //
    "kSk.kSk.kSk",  //
    "ksk.ksk.ksk",  //
    "ksskssskssk",  //
    "ksssssssssk",  //
    "ksrssbssrsk",  //
    "ksssssssssk",  //
    "kSSSSSSSSSk",  //
    "kkkkkkkkkkk",  //
    "...........",
};
constexpr Picture GoldCrown{
    "...........",  //
    ".k...k...k.",  //
    "kGk.kGk.kGk",  //
    "kgk.kgk.kgk",  //
    "kggkgggkggk",  //
    "kgggggggggk",  //
    "kgrggbggrgk",  //
    "kgggggggggk",  //
    "kGGGGGGGGGk",  //
    "kkkkkkkkkkk",  //
    "...........",
};
constexpr Picture BlueStar{
    ".....k.....",  //
    "....kBk....",  //
    "....kbk....",  //
    "kkkkkbkkkkk",  //
    "kBbbbbbbbbk",  //
    ".kbbbbbbbk.",  //
    "..kbbbbbk..",  //
    "..kbbbbbk..",  //
    ".kbbbkbbbk.",  //
    ".kbbk.kbbk.",  //
    "kkk.....kkk",
};
constexpr Picture GreenShield{
    "kkkkkkkkkkk",  //
    "kEEEEkeeeek",  //
    "kEEEEkeeeek",  //
    "kEEEEkeeeek",  //
    "kkkkkkkkkkk",  //
    "keeeekEEEEk",  //
    ".keeekEEEk.",  //
    ".keeekEEEk.",  //
    "..keekEEk..",  //
    "...kekEk...",  //
    "....kkk....",
};

// The array type fixes the number of rows but not their width. A picture with too few rows fails
// as well, since the rows left out are empty views.
constexpr bool Square(const Picture& picture) {
    for (const std::string_view row : picture) {
        if (row.size() != RankIconSide) return false;
    }
    return true;
}
static_assert(Square(SilverCrown) && Square(GoldCrown) && Square(BlueStar) && Square(GreenShield));

SpriteArchiveImageSpec Painted(const Picture& picture) {
    return ShadedImage(RankIconSide, RankIconSide, [&](std::uint32_t x, std::uint32_t y) {
        const char key = picture[y][x];
        if (key == '.') return std::uint8_t{0};
        const std::size_t entry = PaletteKeys.find(key);
        // Without this stop, npos + 1 would wrap to 0 and a mistyped character would pass as a
        // clear pixel.
        if (entry == std::string_view::npos) {
            std::fprintf(stderr, "cachebuilder: rank icon pixel '%c' has no colour\n", key);
            std::abort();
        }
        return static_cast<std::uint8_t>(entry + 1);
    });
}

}  // namespace
}  // namespace rankicons

SpriteArchiveLayout RankIconSprites() {
    SpriteArchiveLayout layout;
    layout.fullWidth = RankIconFullWidth;
    layout.fullHeight = RankIconSide;
    layout.palette.assign(rankicons::Palette.begin(), rankicons::Palette.end());
    // The order here is the icon number, so inserting a picture anywhere but at the end renumbers
    // those after it.
    for (const rankicons::Picture* picture : {&rankicons::SilverCrown, &rankicons::GoldCrown,
                                              &rankicons::BlueStar, &rankicons::GreenShield})
        layout.images.push_back(rankicons::Painted(*picture));
    return layout;
}

}  // namespace mrth::test
