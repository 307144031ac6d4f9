#pragma once
// Constant tables that several subsystems read, each in one place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mrth {

// Hiscore table of each game mode, by table number 0-9.
inline constexpr std::array<std::string_view, 10> HiscoreTableNames = {
    "hiscore_vethra",
    "hiscore_vethra_solo",
    "hiscore_vethra_solo_hardcore",
    "hiscore_vethra_hazard",
    "hiscore_vethra_seasonal",
    "hiscore_vethra_ultimate",
    "hiscore_vethra_tournament",
    "vethra_group_hiscores",
    "vethra_group_hardcore_hiscores",
    "hiscore_vethra_fresh_start",
};

// Characters a name may not carry, in this order (ReplaceReservedChars).
inline constexpr std::string_view ReservedNameChars = "|#*%";

// The default text of a new interface record and of the login screen's button.
inline constexpr std::string_view SharedButtonText = "Ok";

// Title sprites loaded only when the sprite archive has a group of the name.
inline constexpr std::array<std::string_view, 1> OptionalTitleSprites = {"logo_speedrunning"};

// Noise for the sound-effect synthesiser: bit j of word k is entry 32k + j of
// its noise table, +1 when set and -1 when clear; entry i is bit 1 of the
// i-th output of the 48-bit generator of tools/codegen/make_noise_bits.py.
// 16504 bits are set.
constexpr std::size_t NoiseBitWords = 1024;
extern const std::array<std::uint32_t, NoiseBitWords> NoiseBits;

// The environment colours of a map region's tiles: red, green, blue (0..255)
// and 1. Room for [4][105][105]; the terrain decoder writes the first
// 4 x 104 x 104 entries, indexed ((plane x 104) + x) x 104 + y. Created at
// start-up and zeroed before each region build. Logic thread.
constexpr std::size_t TileCornerEntries = 4 * 105 * 105;
using TileCornerEntry = std::array<float, 4>;
std::vector<TileCornerEntry>& TileCornerTable();
// At start-up: a table of the full size, zeroed.
void initTileCornerTable();
// Before each region build: the full size, zeroed, the storage kept.
void resetTileCornerTable();
void clearTileCornerEntries(std::vector<TileCornerEntry>& entries);
// Whether two 8000-byte blocks are equal, or differ.
bool blocksEqual8000(const void* a, const void* b);
bool blocksDiffer8000(const void* a, const void* b);

}  // namespace mrth
