/*
 * Checks that SharedArray handles share one counted block: assigning and slicing add owners
 * instead of copying elements, and dropping handles, on one thread or several, brings the count
 * back down.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "core/SharedArray.h"

namespace mrth {
namespace {

TEST(SharedArray, MadeZeroedAndSharedByAssignment) {
    auto a = SharedArray<std::uint32_t>::Make(5);
    ASSERT_EQ(a.size(), 5u);
    for (const std::uint32_t v : a) EXPECT_EQ(v, 0u);
    EXPECT_EQ(a.UseCount(), 1);

    SharedArray<std::uint32_t> b;
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.data(), nullptr);
    b = a;  // shares, never copies
    b[2] = 7;
    EXPECT_EQ(a[2], 7u);
    EXPECT_EQ(a.UseCount(), 2);
    // Reassigning b gives up its share of the first block, so a's count falls from 2 to 1.
    b = SharedArray<std::uint32_t>::Make(1, 9u);
    EXPECT_EQ(a.UseCount(), 1);
    EXPECT_EQ(b[0], 9u);

    EXPECT_TRUE(SharedArray<std::uint32_t>::Make(0).empty());
}

TEST(SharedArray, SliceKeepsTheWholeArrayAlive) {
    SharedArray<std::uint32_t> slice;
    {
        auto whole = SharedArray<std::uint32_t>::Make(6, 1u);
        slice = whole.Slice(2, 3);
        whole[2] = 42;
    }
    ASSERT_EQ(slice.size(), 3u);
    // Slice(2, 3) covers elements 2 to 4, so slice[0] is whole[2], written after the slice was
    // taken.
    EXPECT_EQ(slice[0], 42u);
    EXPECT_EQ(slice[2], 1u);
    EXPECT_EQ(slice.UseCount(), 1);
}

TEST(SharedArray, HandlesDroppedOnManyThreads) {
    const auto array = SharedArray<std::uint32_t>::Make(16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Capturing by value gives each thread its own handle; a count that was not atomic could
        // drift under these concurrent copies.
        threads.emplace_back([array] {
            for (int i = 0; i < 1000; ++i) {
                SharedArray<std::uint32_t> copy = array;
                (void)copy;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(array.UseCount(), 1);
}

}  // namespace
}  // namespace mrth
