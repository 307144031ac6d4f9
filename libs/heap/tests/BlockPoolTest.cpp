#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "heap/AllocatorStack.h"
#include "heap/BlockPool.h"
#include "heap/SlabMap.h"
#include "testsupport/CountingAllocator.h"

namespace mrth {
namespace {

// An owner number no thread heap takes (heaps count up from 1).
constexpr std::uint64_t TestOwner = ~std::uint64_t{0};

// A pool whose first slab is full takes another slab, never a heap block
// per request, and never refuses.
TEST(BlockPool, FullSlabGrowsByASlabAndNeverRefuses) {
    test::CountingAllocator counting;
    ScopedAllocator scope(counting);
    BlockPool pool(TestOwner, 64, 32, 16);
    EXPECT_EQ(pool.SlabCount(), 0u);  // the first slab comes with the first request
    std::vector<void*> blocks;
    blocks.push_back(pool.Allocate());
    ASSERT_EQ(pool.SlabCount(), 1u);
    const SlabInfo* const first = SlabMap::Find(blocks.front());
    ASSERT_NE(first, nullptr);
    // The first slab holds at least the block count (a whole granule).
    EXPECT_GE(first->blocks, 32u);
    while (blocks.size() < first->blocks) blocks.push_back(pool.Allocate());
    EXPECT_EQ(pool.SlabCount(), 1u);
    const std::uint64_t heapBefore = counting.Allocations();
    blocks.push_back(pool.Allocate());
    EXPECT_EQ(pool.SlabCount(), 2u);
    // The slab and its record (and the slab map's table where the slab lies
    // in a new range).
    EXPECT_LE(counting.Allocations(), heapBefore + 3);
    EXPECT_NE(SlabMap::Find(blocks.back()), first);
    EXPECT_EQ(pool.UsedCount(), blocks.size());
    EXPECT_EQ(pool.HighWaterMark(), blocks.size());

    std::vector<void*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (void* block : blocks) pool.Free(block);
    EXPECT_EQ(pool.UsedCount(), 0u);
    EXPECT_EQ(pool.HighWaterMark(), sorted.size());
}

TEST(BlockPool, FreedBlockIsReusedFirst) {
    BlockPool pool(TestOwner, 16, 64, 16);
    void* const a = pool.Allocate();
    void* const b = pool.Allocate();
    void* const c = pool.Allocate();
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    pool.Free(b);
    EXPECT_EQ(pool.UsedCount(), 2u);
    EXPECT_EQ(pool.Allocate(), b);
    EXPECT_EQ(pool.UsedCount(), 3u);
    // With nothing freed the pool moves on to fresh blocks.
    void* const d = pool.Allocate();
    EXPECT_NE(d, a);
    EXPECT_NE(d, b);
    EXPECT_NE(d, c);
    for (void* block : {a, b, c, d}) pool.Free(block);
}

// Every byte of every block, and no byte outside the slabs, is the pool's:
// a block's owner is found from any pointer into it.
TEST(BlockPool, OwnsEveryBlockAndItsInteriorPointers) {
    const std::uint64_t sizes[] = {4, 48, 96, 352, 4608, 64};
    for (const std::uint64_t size : sizes) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        BlockPool pool(TestOwner, size, 70, 16);
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 70; ++i) blocks.push_back(static_cast<unsigned char*>(pool.Allocate()));
        for (unsigned char* block : blocks) {
            ASSERT_TRUE(pool.Owns(block));
            ASSERT_TRUE(pool.Owns(block + size - 1));
            ASSERT_EQ(SlabMap::Find(block + size - 1)->pool, &pool);
        }
        EXPECT_FALSE(pool.Owns(&pool));
        EXPECT_EQ(SlabMap::Find(&pool), nullptr);
        for (unsigned char* block : blocks) pool.Free(block);
    }
}

TEST(BlockPool, BlocksKeepTheirAlignment) {
    struct Case {
        std::uint64_t size, count, alignment, expected;
    };
    // Blocks are at least 16 bytes apart, so 16 is the least alignment.
    const Case cases[] = {
        {4, 16, 4, 16}, {64, 8, 64, 64}, {48, 8, 16, 16}, {32, 0, 32, 32}, {96, 24, 32, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " alignment " << c.alignment);
        BlockPool pool(TestOwner, c.size, c.count, c.alignment);
        EXPECT_EQ(pool.SlotAlignment(), c.alignment);
        EXPECT_EQ(pool.BlockCount(), c.count);
        void* blocks[3];
        for (void*& block : blocks) {
            block = pool.Allocate();
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.expected, 0u);
            std::memset(block, 0x5A, c.size);
        }
        for (void* block : blocks) pool.Free(block);
    }
}

}  // namespace
}  // namespace mrth
