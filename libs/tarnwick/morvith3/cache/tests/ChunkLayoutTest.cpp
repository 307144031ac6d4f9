/*
 * Tests how a group split into chunks becomes one joined layout: groupToChunkLayout puts a file's
 * chunks next to each other behind a table of offsets, and chunkLayoutFileRange reads a file's
 * bounds back from that table.
 */
#include <gtest/gtest.h>

#include "cachebuilder/GroupBuilder.h"
#include "tarnwick/morvith3/cache/ChunkLayout.h"
#include "tarnwick/morvith3/cache/tests/CacheTestUtil.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ChunkLayout, TwoFilesInTwoChunksLayOutByOffsets) {
    // File 0: "ab" + "c"; file 1: "XY" + "Z".
    const Bytes data = test::LayoutGroup({{{'a', 'b'}, {'X', 'Y'}}, {{'c'}, {'Z'}}});
    std::shared_ptr<Buffer> layout;
    ASSERT_TRUE(groupToChunkLayout(data, 2, layout));
    // The leading byte and three big-endian offsets take 1 + 3 * 4 = 13 bytes, so file 0 spans 13
    // to 16 and file 1 spans 16 to 19. The last offset only ends file 1, so asking for file 2
    // fails.
    const Bytes expected = {1, 0, 0, 0, 13, 0, 0, 0, 16, 0, 0, 0, 19, 'a', 'b', 'c', 'X', 'Y', 'Z'};
    EXPECT_EQ(BytesFrom(layout), expected);

    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    ASSERT_TRUE(chunkLayoutFileRange(expected, 1, begin, end));
    EXPECT_EQ(begin, 16u);
    EXPECT_EQ(end, 19u);
    EXPECT_FALSE(chunkLayoutFileRange(expected, 2, begin, end));
}

TEST(ChunkLayout, MalformedInputAndLayoutsAreRefused) {
    std::shared_ptr<Buffer> layout;
    EXPECT_FALSE(groupToChunkLayout(test::LayoutGroupRaw(Bytes(4, 'x'), {{5, 0}}), 2, layout));
    EXPECT_FALSE(layout);
    EXPECT_FALSE(groupToChunkLayout(Bytes{}, 2, layout));

    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    // File 0 would run from 12 back to 9.
    const Bytes backwards = {1, 0, 0, 0, 12, 0, 0, 0, 9, 0, 0, 0, 13, 'a'};
    EXPECT_FALSE(chunkLayoutFileRange(backwards, 0, begin, end));
    // The end, 40, lies beyond the 9 bytes given.
    const Bytes pastEnd = {1, 0, 0, 0, 9, 0, 0, 0, 40};
    EXPECT_FALSE(chunkLayoutFileRange(pastEnd, 0, begin, end));
}

}  // namespace
}  // namespace mrth::tarnwick
