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
// its noise table, +1 when set and -1 when clear. 16504 bits are set.
constexpr std::size_t NoiseBitWords = 1024;
extern const std::array<std::uint32_t, NoiseBitWords> NoiseBits;

// Tile-corner heights of a map region, [4][105][105], zeroed before first
// use. The scene code clears it before building each region. Logic thread.
constexpr std::size_t TileCornerEntries = 4 * 105 * 105;
std::vector<std::int32_t>& TileCornerTable();

}  // namespace mrth
