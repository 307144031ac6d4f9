// The direction tables of the tile drawing: the index from the camera's
// tile, and the rules the data must keep (a typo in a table shows up here
// as a wall drawn twice or never).
#include <gtest/gtest.h>

#include "tarnwick/morvith3/scene/TileDirections.h"

namespace mrth::tarnwick {
namespace {

TEST(TileDirections, IndexFromTheCameraTile) {
    struct Case {
        std::int32_t x, y, index;
    };
    const Case cases[] = {
        {9, 21, 0},  {10, 21, 1}, {11, 21, 2},  // y above the camera's
        {9, 20, 3},  {10, 20, 4}, {11, 20, 5},  // same row
        {9, 19, 6},  {10, 19, 7}, {11, 19, 8},  // y below
        {0, 103, 0}, {103, 0, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TileDirections::index(c.x, c.y, 10, 20), c.index) << c.x << ", " << c.y;
    }
}

TEST(TileDirections, EveryWallOrientationIsDrawnInExactlyOnePhase) {
    constexpr std::int32_t Diagonals = 16 | 32 | 64 | 128;
    for (std::size_t d = 0; d < 9; ++d) {
        const std::int32_t near = TileDirections::NearWallFlags[d];
        const std::int32_t final = TileDirections::FinalWallFlags[d];
        const std::int32_t cull = TileDirections::CullMask[d];
        if (d == 4) {  // the camera's own tile: everything at once
            EXPECT_EQ(near, 255);
            EXPECT_EQ(final, 0);
            EXPECT_EQ(cull, 0);
            continue;
        }
        EXPECT_EQ(near & final, 0) << d;
        EXPECT_EQ(near & cull, 0) << d;
        EXPECT_EQ(final & cull, 0) << d;
        EXPECT_EQ(near | final | cull, 255) << d;
        EXPECT_EQ(cull & ~Diagonals, 0) << d;
    }
}

TEST(TileDirections, UncullOnlyWhereTheDiagonalIsCulled) {
    for (const std::int32_t diagonal : {16, 32, 64, 128}) {
        const std::int32_t cull = TileDirections::diagonalCull(diagonal);
        EXPECT_NE(cull, 0);
        for (std::int32_t d = 0; d < 9; ++d) {
            const std::int32_t uncull = TileDirections::uncull(diagonal, d);
            const bool culled =
                (TileDirections::CullMask[static_cast<std::size_t>(d)] & diagonal) != 0;
            EXPECT_EQ(uncull != 0, culled) << diagonal << " at " << d;
            // One of the two edges the diagonal cuts, never both.
            EXPECT_EQ(uncull & ~cull, 0) << diagonal << " at " << d;
            EXPECT_NE(uncull, cull) << diagonal << " at " << d;
        }
    }
    EXPECT_EQ(TileDirections::diagonalCull(1), 0);
    EXPECT_EQ(TileDirections::uncull(8, 0), 0);
}

}  // namespace
}  // namespace mrth::tarnwick
