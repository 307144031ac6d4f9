/*
 * Checks that a block holds the requested number of bytes, all zero, and that its count follows
 * the setting with a floor of two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tarnwick/morvith3/cache/ZeroedBlock.h"

namespace mrth::tarnwick {
namespace {

TEST(ZeroedBlock, ZeroedBytesAndACountOfAtLeastTwo) {
    struct Case {
        std::size_t size;
        std::int32_t setting;
        std::int32_t count;
    };
    // The expected count is a tenth of the setting rounded down, and at least 2: 39 gives 3, while
    // 0 and -50 give 2.
    const Case cases[] = {
        {1000, 0, 2}, {4, 29, 2}, {4, 30, 3}, {4, 39, 3}, {0, 100, 10}, {8, -50, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, setting " << c.setting);
        const ZeroedBlock block(c.size, c.setting);
        EXPECT_EQ(block.size(), c.size);
        EXPECT_EQ(block.count(), c.count);
        EXPECT_TRUE(std::all_of(block.data(), block.data() + block.size(),
                                [](std::uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(ZeroedBlock(16).count(), ZeroedBlock::MinCount);
}

}  // namespace
}  // namespace mrth::tarnwick
