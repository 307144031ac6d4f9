#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/worldmap/SquareImageCache.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int64_t MiB = 1024 * 1024;

// An image costing side x side x 4 bytes.
std::shared_ptr<const Sprite> Image(std::int32_t side) {
    return std::make_shared<Sprite>(side, side);
}

// Square x of each entry, least recently used first (y and size are 0).
std::vector<std::int32_t> Order(const SquareImageCache& cache) {
    std::vector<std::int32_t> out;
    cache.forEachKey([&out](std::uint64_t key) {
        out.push_back(static_cast<std::int32_t>(key >> 16 & 0xFFFF));
    });
    return out;
}

TEST(SquareImageCache, GetMovesAnImageToTheMostRecentEnd) {
    SquareImageCache cache;
    for (std::int32_t x = 1; x <= 3; ++x) cache.put(x, 0, 0, Image(4));
    EXPECT_EQ(Order(cache), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(cache.get(1, 0, 0));
    EXPECT_EQ(Order(cache), (std::vector<std::int32_t>{2, 3, 1}));
    EXPECT_FALSE(cache.get(4, 0, 0));
    EXPECT_EQ(Order(cache), (std::vector<std::int32_t>{2, 3, 1}));
    // A second put under a key replaces the image and its cost.
    const auto replacement = Image(8);
    cache.put(2, 0, 0, replacement);
    EXPECT_EQ(Order(cache), (std::vector<std::int32_t>{3, 1, 2}));
    EXPECT_EQ(cache.get(2, 0, 0), replacement);
    EXPECT_EQ(cache.remainingBudget(), SquareImageCache::BudgetBytes - (2 * 16 + 64) * 4);
}

// The budget goes down by the new image first; then the least recently
// used images go until it is no longer negative.
TEST(SquareImageCache, AnImageOverTheBudgetDropsTheOldestUntilItFits) {
    SquareImageCache cache;
    cache.put(1, 0, 0, Image(2048));  // 16 MiB
    cache.put(2, 0, 0, Image(2048));  // 16 MiB
    cache.put(3, 0, 0, Image(1024));  // 4 MiB: the budget is spent exactly
    EXPECT_EQ(cache.remainingBudget(), 0);
    EXPECT_EQ(cache.entries(), 3u);
    EXPECT_TRUE(cache.get(1, 0, 0));

    cache.put(4, 0, 0, Image(1448));  // 8 MiB less a little: 2 goes, 3 stays
    EXPECT_EQ(Order(cache), (std::vector<std::int32_t>{3, 1, 4}));
    EXPECT_EQ(cache.remainingBudget(), 16 * MiB - std::int64_t{1448} * 1448 * 4);

    cache.put(5, 0, 0, Image(2560));  // 25 MiB: 3, then 1
    EXPECT_EQ(Order(cache), (std::vector<std::int32_t>{4, 5}));
    EXPECT_GE(cache.remainingBudget(), 0);
    EXPECT_EQ(cache.statistics().evicted, 3u);
}

// Ageing drops an image once the counter has moved 5 past its last use,
// unless something besides the cache still holds it.
TEST(SquareImageCache, AnImageNotUsedForFiveFramesGoesUnlessHeld) {
    SquareImageCache cache;
    cache.put(1, 0, 0, Image(4));
    auto held = Image(4);
    cache.put(2, 0, 0, held);
    for (int frame = 0; frame < 4; ++frame) cache.age();
    EXPECT_EQ(cache.entries(), 2u);
    cache.put(3, 0, 0, Image(4));  // used at counter 4
    cache.age();                    // counter 5: 1 and 2 are 5 behind
    EXPECT_EQ(Order(cache), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(cache.get(2, 0, 0), held);  // a use renews it
    for (int frame = 0; frame < 5; ++frame) cache.age();
    EXPECT_EQ(Order(cache), (std::vector<std::int32_t>{2}));
    held.reset();
    cache.age();
    EXPECT_EQ(cache.entries(), 0u);
    EXPECT_EQ(cache.statistics().agedOut, 3u);
}

TEST(SquareImageCache, ClearRestoresTheBudgetAndKeepsTheCounter) {
    SquareImageCache cache;
    cache.put(1, 0, 0, Image(64));
    cache.age();
    cache.age();
    cache.clear();
    EXPECT_EQ(cache.entries(), 0u);
    EXPECT_EQ(cache.remainingBudget(), SquareImageCache::BudgetBytes);
    EXPECT_EQ(cache.counter(), 2u);
    EXPECT_FALSE(cache.get(1, 0, 0));
}

// Display squares are 16-bit: squares 256 apart, and sizes, keep images
// of their own.
TEST(SquareImageCache, SquaresAndSizesKeepTheirOwnImages) {
    SquareImageCache cache;
    const auto near = Image(4);
    const auto far = Image(4);
    const auto larger = Image(8);
    cache.put(1, 1, 4, near);
    cache.put(257, 1, 4, far);
    cache.put(1, 1, 8, larger);
    cache.put(1, 257, 4, Image(4));
    EXPECT_EQ(cache.entries(), 4u);
    EXPECT_EQ(cache.get(1, 1, 4), near);
    EXPECT_EQ(cache.get(257, 1, 4), far);
    EXPECT_EQ(cache.get(1, 1, 8), larger);
    EXPECT_NE(SquareImageCache::keyOf(65535, 0, 1), SquareImageCache::keyOf(0, 65535, 1));
}

}  // namespace
}  // namespace mrth::tarnwick
