#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "heap/AllocatorStack.h"
#include "heap/BlockPool.h"
#include "testsupport/CountingAllocator.h"

namespace mrth {
namespace {

TEST(BlockPool, FullPoolOverflowsToTheHeapAndFreesOverflowAtOnce) {
    test::CountingAllocator counting;
    ScopedAllocator scope(counting);
    BlockPool pool;
    pool.Init(64, 32, 16, 0);
    std::vector<void*> storage;
    for (std::uint64_t i = 0; i < 32; ++i) {
        const BlockHandle handle = pool.Allocate();
        ASSERT_EQ(handle.kind, BlockKind::Storage);
        EXPECT_EQ(handle.index, i);
        storage.push_back(handle.block);
    }
    const std::uint64_t heapBefore = counting.Allocations();
    const BlockHandle first = pool.Allocate();
    const BlockHandle second = pool.Allocate();
    EXPECT_EQ(first.kind, BlockKind::Overflow);
    EXPECT_EQ(first.index, 32u);
    EXPECT_EQ(second.index, 33u);
    // The blocks and the overflow set's nodes.
    EXPECT_GE(counting.Allocations(), heapBefore + 2);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first.block) % 16, 0u);
    EXPECT_EQ(pool.HighWaterMark(), 34u);
    EXPECT_EQ(pool.Classify(first.block).kind, BlockKind::Overflow);

    const std::uint64_t freesBefore = counting.Frees();
    EXPECT_TRUE(pool.Free(first.block));
    EXPECT_GT(counting.Frees(), freesBefore);
    EXPECT_EQ(pool.OverflowHeld(), 1u);
    EXPECT_EQ(pool.OverflowCount(), 2u);  // handed out, never decremented
    EXPECT_EQ(pool.UsedCount(), 32u);
    // Held overflow blocks count towards the next index.
    const BlockHandle third = pool.Allocate();
    EXPECT_EQ(third.index, 33u);
    EXPECT_TRUE(pool.Free(second.block));
    EXPECT_TRUE(pool.Free(third.block));
    for (void* block : storage) EXPECT_TRUE(pool.Free(block));
    EXPECT_EQ(pool.UsedCount(), 0u);
}

TEST(BlockPool, FreedStorageBlockIsReusedFirst) {
    BlockPool pool;
    pool.Init(16, 64, 16, 0);
    const BlockHandle a = pool.Allocate();
    const BlockHandle b = pool.Allocate();
    const BlockHandle c = pool.Allocate();
    EXPECT_EQ(c.index, 2u);
    EXPECT_TRUE(pool.Free(b.block));
    EXPECT_EQ(pool.UsedCount(), 2u);
    const BlockHandle again = pool.Allocate();
    EXPECT_EQ(again.block, b.block);
    EXPECT_EQ(again.index, 1u);
    EXPECT_EQ(pool.UsedCount(), 3u);
    // Its bit is set again: the scan moves on past it.
    EXPECT_EQ(pool.Allocate().index, 3u);
    static_cast<void>(a);
}

TEST(BlockPool, PartialWordUsesOnlyTheBitsBelowTheCount) {
    BlockPool pool;
    pool.Init(8, 4, 8, 0);
    for (std::uint64_t i = 0; i < 4; ++i) {
        const BlockHandle handle = pool.Allocate();
        EXPECT_EQ(handle.kind, BlockKind::Storage);
        EXPECT_EQ(handle.index, i);
    }
    const BlockHandle overflow = pool.Allocate();
    EXPECT_EQ(overflow.kind, BlockKind::Overflow);
    EXPECT_EQ(overflow.index, 4u);
    EXPECT_TRUE(pool.Free(overflow.block));
}

TEST(BlockPool, ScanWrapsToFreedBlocksBeforeTheCursor) {
    BlockPool pool;
    pool.Init(4, 70, 4, 0);  // two full words and a partial one
    std::vector<void*> blocks;
    for (int i = 0; i < 70; ++i) blocks.push_back(pool.Allocate().block);
    // Freed blocks go to the reuse list first...
    EXPECT_TRUE(pool.Free(blocks[5]));
    EXPECT_EQ(pool.Allocate().block, blocks[5]);
    EXPECT_EQ(pool.Classify(blocks[69]).index, 69u);
    EXPECT_EQ(pool.Classify(&pool).kind, BlockKind::Unknown);
    EXPECT_FALSE(pool.Free(&pool));
}

TEST(BlockPool, ClassifiesEveryBlockAndInteriorPointers) {
    const std::uint64_t sizes[] = {4, 48, 96, 352, 4608, 64};
    for (const std::uint64_t size : sizes) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        BlockPool pool;
        pool.Init(size, 70, 16, 0);
        for (std::uint64_t i = 0; i < 70; ++i) {
            const auto* block =
                reinterpret_cast<const unsigned char*>(pool.RangeStart() + i * size);
            ASSERT_EQ(pool.Classify(block).index, i);
            ASSERT_EQ(pool.Classify(block + size - 1).index, i);
            if (size > 4) {
                ASSERT_EQ(pool.Classify(block + 4).index, i);
            }
        }
    }
}

TEST(BlockPool, StorageIsAlignedAndSharedPoolsWork) {
    struct Case {
        std::uint64_t size, count, alignment, expected;
        std::uint32_t flags;
    };
    const Case cases[] = {{4, 16, 4, 16, 0},
                          {64, 8, 64, 64, 0},
                          {48, 8, 16, 16, BlockPool::FlagShared},
                          {32, 0, 32, 32, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " alignment " << c.alignment);
        BlockPool pool;
        pool.Init(c.size, c.count, c.alignment, c.flags);
        EXPECT_EQ(pool.RangeStart() % c.expected, 0u);
        EXPECT_EQ(pool.SlotAlignment(), c.alignment);
        EXPECT_EQ(pool.SlotFlags(), c.flags);
        const BlockHandle handle = pool.Allocate();
        std::memset(handle.block, 0x5A, c.size);
        EXPECT_EQ(handle.kind, c.count == 0 ? BlockKind::Overflow : BlockKind::Storage);
        EXPECT_TRUE(pool.Free(handle.block));
    }
}

}  // namespace
}  // namespace mrth
