/*
 * Pins start-up tables by their first and last entries and a total, then checks that the tile
 * corner table can be reset after use and that two 8000-byte comparisons agree with each other.
 */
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
    // The sum over all words also covers those between the checked ends: one flipped bit changes
    // it.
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
    initTileCornerTable();
    // A reference to the shared table, so the reset below shows through it.
    auto& corners = TileCornerTable();
    ASSERT_EQ(corners.size(), 44100u);
    // Dirtied and then shrunk, so the reset has to restore both size and zeros.
    corners[44099] = {1.0F, 2.0F, 3.0F, 1.0F};
    corners.resize(10);
    resetTileCornerTable();
    ASSERT_EQ(corners.size(), 44100u);
    for (const auto& entry : corners) ASSERT_EQ(entry, (TileCornerEntry{0, 0, 0, 0}));

    std::array<std::uint8_t, 8000> a{};
    std::array<std::uint8_t, 8000> b{};
    EXPECT_TRUE(blocksEqual8000(a.data(), b.data()));
    // A comparison that stops short of 8000 bytes would miss this one.
    b[7999] = 1;
    EXPECT_TRUE(blocksDiffer8000(a.data(), b.data()));
    EXPECT_FALSE(blocksEqual8000(a.data(), b.data()));
}

}  // namespace
}  // namespace mrth
