#include <gtest/gtest.h>

#include <bit>

#include "core/StartupTables.h"

namespace mrth {
namespace {

TEST(StartupTables, NoiseBits) {
    const std::uint32_t first[] = {0xE4965DFC, 0x5E4C26B3, 0x87DF5306, 0x09AEAFED,
                                   0x83B9F978, 0xA6BBE17B, 0x55410507, 0x42B45E08};
    for (std::size_t i = 0; i < std::size(first); ++i) EXPECT_EQ(NoiseBits[i], first[i]) << i;
    EXPECT_EQ(NoiseBits.back(), 0xD6D64036u);
    int setBits = 0;
    for (const std::uint32_t word : NoiseBits) setBits += std::popcount(word);
    EXPECT_EQ(setBits, 16504);
}

TEST(StartupTables, ListsAndTileCorners) {
    EXPECT_EQ(HiscoreTableNames.front(), "hiscore_vethra");
    EXPECT_EQ(HiscoreTableNames[7], "vethra_group_hiscores");
    EXPECT_EQ(HiscoreTableNames.back(), "hiscore_vethra_fresh_start");
    EXPECT_EQ(ReservedNameChars, "|#*%");
    EXPECT_EQ(SharedButtonText, "Ok");
    EXPECT_EQ(OptionalTitleSprites[0], "logo_speedrunning");
    const auto& corners = TileCornerTable();
    ASSERT_EQ(corners.size(), 44100u);
    for (const auto value : corners) ASSERT_EQ(value, 0);
}

}  // namespace
}  // namespace mrth
